/*
 * A modal dialog for the data server's settings: the host, which can be typed or picked through
 * TComputerSelectBox, the data folder on the server, and a database user and password that are
 * hidden. The constructor loads the settings with ReadServerSettings and fills the fields from
 * AppSettings. OK validates the input, writes it into AppSettings, saves it with
 * WriteServerSettings(kind_), and accepts only when the save succeeds. kind_ selects the variant:
 * 0 skips the host checks and stores an empty host, and 2 sets goGlobal and changes the wording of
 * the empty-host message.
 */
#include "dataselect/ui/AppIniCreateBox.h"

#include "core/TextRoutines.h"
#include "dataselect/ServerSettings.h"
#include "dataselect/ui/ComputerSelectBox.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shosei {
namespace {

// The product's data folder below the server's root, offered when the settings name none.
std::string DefaultDataFolder() {
    return JoinPath("/", ProductInfo().serverDir);
}

// An absolute folder without ".." parts or control characters: anything else could name a place other
// than the one the user meant once the database names are made from it.
bool IsServerDataFolder(const std::string& folder) {
    // The folder must be rooted at "/" and may contain no C0 control character and no DEL.
    if (folder.empty() || folder.front() != '/') return false;
    for (const char c : folder)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    // Wrapping the folder in slashes lets one search catch ".." anywhere. "/a/.." becomes
    // "//a/../" and is rejected, while "/a/..b" becomes "//a/..b/" and passes.
    return ("/" + folder + "/").find("/../") == std::string::npos;
}

} // namespace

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
    edtHost->setObjectName(QStringLiteral("edtHost"));
    edtHost->setToolTip(QString::fromUtf8("接続先のコンピューター名またはIPアドレスを入力して下さい。"));
    btnBrowse = new QPushButton(QString::fromUtf8("参照"), group);
    btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
    btnBrowse->setToolTip(QString::fromUtf8("ネットワークに接続されているコンピュータを表示します。"));
    auto* computer = new QHBoxLayout;
    computer->addWidget(edtHost);
    computer->addWidget(btnBrowse);
    form->addRow(QString::fromUtf8("コンピュータ名:"), computer);
    // The data folder on the server. There are no drive letters here: the whole path is given, and any
    // folder of the server may hold the data, not only the product's default below the root.
    edtPath = new QLineEdit(group);
    edtPath->setObjectName(QStringLiteral("edtPath"));
    edtPath->setToolTip(
        QString::fromUtf8("サーバー上のデータのフォルダを「/」で始まるパスで入力して下さい。"));
    form->addRow(QString::fromUtf8("データの場所:"), edtPath);
    edtUser = new QLineEdit(group);
    edtPassword = new QLineEdit(group);
    edtPassword->setEchoMode(QLineEdit::Password);
    // The user and password fields are hidden and disabled but still filled from the settings. OK
    // still requires both to be non-empty, so their values come only from what the settings
    // already hold.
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
    connect(btnBrowse, &QPushButton::clicked, this, &TAppIniCreateBox::BrowseBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // A failed read is reported but does not stop the dialog. The fields are then filled from
    // whatever AppSettings currently holds.
    try {
        ReadServerSettings(1);
    } catch (const std::exception&) {
        MessageDlg("iniファイルよりデータベース情報の取得に失敗しました。", TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
    }
    const TAppSettings& s = AppSettings();
    edtHost->setText(QString::fromStdString(s.hostName));
    edtPath->setText(
        QString::fromStdString(TrimWide(s.systemFolder).empty() ? DefaultDataFolder() : s.systemFolder));
    edtUser->setText(QString::fromStdString(s.dbUser));
    edtPassword->setText(QString::fromStdString(s.dbPassword));
}

void TAppIniCreateBox::OKBtnClick() {
    TAppSettings& s = AppSettings();
    // The host and password are lowercased and the user uppercased before the checks, so these are
    // the forms that get stored.
    const std::string host = AsciiLower(edtHost->text().trimmed().toStdString());
    const std::string user = AsciiUpper(edtUser->text().trimmed().toStdString());
    const std::string password = AsciiLower(edtPassword->text().toStdString());
    // With kind_ 0 both host checks are skipped, and the host is then stored as empty whatever was
    // typed.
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
    // The text is trimmed and its trailing delimiter removed before the check, so a surrounding
    // space does not fail the leading-"/" test.
    const std::string folder = ExcludeTrailingDelimiter(edtPath->text().trimmed().toStdString());
    if (!IsServerDataFolder(folder)) {
        MessageDlg("データの場所が正しくありません。\r「/」で始まるサーバー上のフォルダを入力して下さい。",
                   TMsgDlgType::Error, {TMsgDlgBtn::OK});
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
    // AppSettings is changed before the save. If WriteServerSettings throws, the new values stay
    // in memory while the dialog stays open.
    s.hostName = kind_ == 0 ? std::string() : host;
    s.systemFolder = folder;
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
    // The dialog is accepted only after a successful save, so Accepted means the settings were
    // written.
    accept();
}

void TAppIniCreateBox::BrowseBtnClick() {
    TComputerSelectBox box(this);
    // A cancelled selection, or an empty choice, leaves the typed host unchanged.
    if (box.exec() != QDialog::Accepted) return;
    const QString chosen = box.Chosen();
    if (!chosen.isEmpty()) edtHost->setText(chosen);
}

} // namespace shosei
