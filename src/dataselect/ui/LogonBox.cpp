/*
 * Builds and runs the modal logon dialog, with stand-alone or client/server operation, an operator
 * code, a password and, in one mode, a group. The constructor reads the app settings once to fix
 * sbc_ and to decide whether the group field shows, then restores the last connection kind.
 * OKBtnClick collects the entries into a TLogonInput and runs RunLogon through RunInBackground.
 * While it runs, loggingOn_ makes reject() only note the cancel. When the attempt returns,
 * OKBtnClick turns its outcome into accept, reject or a refocus, and takes back an accepted logon
 * if cancel came meanwhile.
 */
#include "dataselect/ui/LogonBox.h"

#include "dataselect/ServerSettings.h"
#include "dataselect/ui/AppIniCreateBox.h"
#include "db/DM.h"
#include "forms/BackgroundWork.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <initializer_list>

namespace shosei {

TLogonBox::TLogonBox(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8("ログイン"));
    setModal(true);
    const TAppSettings& s = AppSettings();
    // sbc_ is set only here. When it is true the kind box is hidden, stand-alone is checked and
    // KindClick does nothing.
    sbc_ = s.connectionKind == kConnectSbc;
    // The group row shows only when both sbc_ and the group setting hold. OKBtnClick still reads
    // the hidden field, which then gives an empty group.
    const bool groupEntry = sbc_ && s.group;

    auto* layout = new QVBoxLayout(this);
    lblTitle = new QLabel(QString::fromStdString(ProductInfo().appTitle + " を利用するには、"), this);
    lblGuide =
        new QLabel(QString::fromUtf8(groupEntry ? "グループ、オペレータコードとパスワードを入力して下さい。"
                                                : "オペレータコードとパスワードを入力して下さい。"),
                   this);
    layout->addWidget(lblTitle);
    layout->addWidget(lblGuide);

    auto* kindBox = new QGroupBox(this);
    auto* kindLayout = new QHBoxLayout(kindBox);
    rbStandalone = new QRadioButton(QString::fromUtf8("スタンドアロン"), kindBox);
    rbClientServer = new QRadioButton(QString::fromUtf8("クライアント(C/S)"), kindBox);
    kindLayout->addWidget(rbStandalone);
    kindLayout->addWidget(rbClientServer);
    layout->addWidget(kindBox);

    auto* form = new QFormLayout;
    edtGroup = new QLineEdit(this);
    edtGroup->setMaxLength(16);
    edtGroup->setEchoMode(QLineEdit::Password);
    lblGroup = new QLabel(QString::fromUtf8("グループ:"), this);
    form->addRow(lblGroup, edtGroup);
    edtCode = new QLineEdit(this);
    edtCode->setObjectName("edtCode");
    edtCode->setMaxLength(9);
    form->addRow(QString::fromUtf8("コード:"), edtCode);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName("edtPassword");
    edtPassword->setMaxLength(16);
    edtPassword->setEchoMode(QLineEdit::Password);
    form->addRow(QString::fromUtf8("パスワード:"), edtPassword);
    layout->addLayout(form);
    lblGroup->setVisible(groupEntry);
    edtGroup->setVisible(groupEntry);

    auto* buttons = new QHBoxLayout;
    btnServer = new QPushButton(QString::fromUtf8("サーバー設定"), this);
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    buttons->addWidget(btnServer);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    btnServer->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    // Only OK is auto-default, so Enter clicks OK but never the server or cancel button.
    btnOK->setAutoDefault(true);

    int lastKind = 0;
    try {
        // Any std::exception while reading the stored kind falls back to 0, the same value as
        // stand-alone.
        lastKind = ReadConnectKind();
    } catch (const std::exception&) {
        lastKind = 0;
    }
    // In sbc mode the stored kind is ignored. Otherwise any nonzero stored kind checks
    // client/server.
    if (sbc_) {
        kindBox->setVisible(false);
        rbStandalone->setChecked(true);
    } else if (lastKind != 0) {
        rbClientServer->setChecked(true);
    } else {
        rbStandalone->setChecked(true);
    }
    // Server settings apply only to client/server. KindClick and SetInputsEnabled keep the same
    // rule.
    btnServer->setEnabled(rbClientServer->isChecked());

    connect(rbStandalone, &QRadioButton::clicked, this, &TLogonBox::KindClick);
    connect(rbClientServer, &QRadioButton::clicked, this, &TLogonBox::KindClick);
    connect(btnServer, &QPushButton::clicked, this, &TLogonBox::ServerClick);
    connect(btnOK, &QPushButton::clicked, this, &TLogonBox::OKBtnClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the password field moves to OK; Enter on OK then logs on.
    connect(edtPassword, &QLineEdit::returnPressed, this, [this] { btnOK->setFocus(); });
    edtCode->setFocus();
}

void TLogonBox::KindClick() {
    if (sbc_) return;
    // Each click writes the kind straight into the shared settings object, before OK and even if
    // the logon is later cancelled.
    AppSettings().connectionKind = rbClientServer->isChecked() ? kConnectServer : kConnectLocal;
    btnServer->setEnabled(rbClientServer->isChecked());
}

void TLogonBox::ServerClick() {
    TAppIniCreateBox box(1, this);
    // The box's result is not used, and the dialog stays as it was.
    box.exec();
}

void TLogonBox::OKBtnClick() {
    TLogonInput input;
    input.sbc = sbc_;
    input.clientServer = rbClientServer->isChecked();
    // Code and group are trimmed, but the password is taken as typed, so spaces in it count.
    input.code = edtCode->text().trimmed().toStdString();
    input.password = edtPassword->text().toStdString();
    input.group = edtGroup->text().trimmed().toStdString();
    // The connection runs on a worker thread, so that the dialog keeps repainting and キャンセル can be
    // pressed. A logon that went through although キャンセル was pressed is taken back.
    loggingOn_ = true;
    cancelledWhileLoggingOn_ = false;
    SetInputsEnabled(false);
    TLogonOutcome outcome = TLogonOutcome::StayOpen;
    try {
        outcome = RunInBackground([&input] { return RunLogon(input); });
    } catch (...) {
        loggingOn_ = false;
        SetInputsEnabled(true);
        throw;
    }
    loggingOn_ = false;
    SetInputsEnabled(true);
    if (cancelledWhileLoggingOn_) {
        // The cancel wins over the result: an Accepted logon has its logon info deleted before the
        // dialog closes with cancel.
        if (outcome == TLogonOutcome::Accepted) DM().DeleteLogonInfo();
        QDialog::reject();
        return;
    }
    switch (outcome) {
    case TLogonOutcome::Accepted:
        accept();
        break;
    case TLogonOutcome::Cancelled:
        // loggingOn_ is already false, so the overridden reject() closes the dialog.
        reject();
        break;
    case TLogonOutcome::FocusCode:
        edtCode->setFocus();
        break;
    case TLogonOutcome::StayOpen:
        break;
    }
}

void TLogonBox::reject() {
    // Esc and キャンセル both arrive here. During an attempt they only set the flag, and OKBtnClick
    // closes the dialog once RunLogon has returned.
    if (loggingOn_) {
        cancelledWhileLoggingOn_ = true;
        return;
    }
    QDialog::reject();
}

void TLogonBox::SetInputsEnabled(bool enabled) {
    for (QWidget* input :
         std::initializer_list<QWidget*>{rbStandalone, rbClientServer, edtGroup, edtCode, edtPassword, btnOK})
        input->setEnabled(enabled);
    // The server button follows both the enabled state and the radio choice. With the inputs
    // enabled and stand-alone checked, it stays disabled.
    btnServer->setEnabled(enabled && rbClientServer->isChecked());
}

} // namespace shosei
