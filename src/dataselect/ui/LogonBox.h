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
    // While the logon runs, キャンセル ends the dialog with cancel once the attempt has returned.
    void reject() override;

private:
    void KindClick();
    void ServerClick();
    // Enables or disables everything the logon reads, so that nothing changes while it runs.
    void SetInputsEnabled(bool enabled);
    bool sbc_ = false;
    bool loggingOn_ = false;
    bool cancelledWhileLoggingOn_ = false;
};

} // namespace shosei
