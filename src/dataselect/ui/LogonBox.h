#pragma once
// The logon dialog ("ログイン"): stand-alone or client/server operation, operator code and password.
#include "dataselect/Logon.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace shosei {

class TLogonBox : public QDialog {
    Q_OBJECT
public:
    explicit TLogonBox(QWidget* parent = nullptr);

    QLabel* lblTitle = nullptr;
    QLabel* lblGuide = nullptr;
    QRadioButton* rbStandalone = nullptr;
    QRadioButton* rbClientServer = nullptr;
    QLineEdit* edtGroup = nullptr;
    QLabel* lblGroup = nullptr;
    QLineEdit* edtCode = nullptr;
    QLineEdit* edtPassword = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnServer = nullptr;

    void OKBtnClick();

private:
    void KindClick();
    void ServerClick();
    bool sbc_ = false;
};

} // namespace shosei
