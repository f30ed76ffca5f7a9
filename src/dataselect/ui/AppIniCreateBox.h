#pragma once
// The data server dialog ("データサーバーの設定"): the computer that runs the database server and
// the place of the data on it, written to the section of the connection kind.
#include <QDialog>

class QLineEdit;
class QPushButton;

namespace shosei {

class TAppIniCreateBox : public QDialog {
    Q_OBJECT
public:
    // kind: the section edited (1 SERVER, 2 SBC; 0 LOCAL).
    explicit TAppIniCreateBox(int kind, QWidget* parent = nullptr);

    QLineEdit* edtHost = nullptr;
    QPushButton* btnBrowse = nullptr; // "参照": the computers this one knows
    // The data folder on the server: the one of the settings, the product's default when none is set.
    QLineEdit* edtPath = nullptr;
    QLineEdit* edtUser = nullptr;
    QLineEdit* edtPassword = nullptr;

    void OKBtnClick();
    void BrowseBtnClick();

private:
    int kind_;
};

} // namespace shosei
