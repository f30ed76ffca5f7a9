#include "dataselect/ui/AppIniCreateBox.h"

#include "core/TextRoutines.h"
#include "dataselect/ServerSettings.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shosei {

TAppIniCreateBox::TAppIniCreateBox(int kind, QWidget* parent) : QDialog(parent), kind_(kind) {
    setWindowTitle(QString::fromUtf8("データサーバーの設定"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QString::fromUtf8("データサーバーを利用するための設定をおこないます。"), this));
    layout->addWidget(new QLabel(QString::fromUtf8("データサーバーの情報を入力して下さい。"), this));
    auto* group = new QGroupBox(QString::fromUtf8("データサーバー"), this);
    auto* form = new QFormLayout(group);
    edtHost = new QLineEdit(group);
    edtHost->setToolTip(QString::fromUtf8("接続先のコンピューター名またはIPアドレスを入力して下さい。"));
    form->addRow(QString::fromUtf8("コンピュータ名:"), edtHost);
    // The place of the data on the server: the product's server folder below the server's root.
    cmbDrive = new QComboBox(group);
    cmbDrive->addItem(QStringLiteral("/"));
    edtPath = new QLineEdit(QString::fromStdString(ProductInfo().serverDir), group);
    edtPath->setReadOnly(true);
    auto* place = new QHBoxLayout;
    place->addWidget(cmbDrive);
    place->addWidget(edtPath);
    form->addRow(QString::fromUtf8("データの場所:"), place);
    edtUser = new QLineEdit(group);
    edtPassword = new QLineEdit(group);
    edtPassword->setEchoMode(QLineEdit::Password);
    for (QLineEdit* hidden : {edtUser, edtPassword}) {
        hidden->setVisible(false);
        hidden->setEnabled(false);
    }
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TAppIniCreateBox::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    try {
        ReadServerSettings(1);
    } catch (const std::exception&) {
        MessageDlg("iniファイルよりデータベース情報の取得に失敗しました。", TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
    }
    const TAppSettings& s = AppSettings();
    edtHost->setText(QString::fromStdString(s.hostName));
    edtUser->setText(QString::fromStdString(s.dbUser));
    edtPassword->setText(QString::fromStdString(s.dbPassword));
}

void TAppIniCreateBox::OKBtnClick() {
    TAppSettings& s = AppSettings();
    const std::string host = AsciiLower(edtHost->text().trimmed().toStdString());
    const std::string user = AsciiUpper(edtUser->text().trimmed().toStdString());
    const std::string password = AsciiLower(edtPassword->text().toStdString());
    if (kind_ != 0 && host.empty()) {
        MessageDlg(kind_ == 2 ? "コンピュータ名が指定されていません。\r"
                              : "コンピュータ名が指定されていません。\r入力してください。",
                   TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return;
    }
    if (kind_ != 0 && !IsValidHostName(host)) {
        MessageDlg("コンピュータ名が正しくありません。\r入力してください。", TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
        return;
    }
    if (user.empty()) {
        MessageDlg("データベースのユーザーが指定されていません。\r入力してください。", TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
        return;
    }
    if (password.empty()) {
        MessageDlg("データベースのパスワードが指定されていません。\r入力してください。", TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
        return;
    }
    s.hostName = kind_ == 0 ? std::string() : host;
    s.systemFolder = cmbDrive->currentText().toStdString() + edtPath->text().toStdString();
    s.dbUser = user;
    s.dbPassword = password;
    s.goGlobal = kind_ == 2;
    try {
        WriteServerSettings(kind_);
    } catch (const std::exception& e) {
        MessageDlg(std::string("設定ファイルを保存できませんでした。\r") + e.what(), TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
        return;
    }
    accept();
}

} // namespace shosei
