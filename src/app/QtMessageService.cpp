/*
 * Shows a TMessageBox as a modal QMessageBox over the active window and returns the ResultOf code
 * of the button that answered it. Show takes the icon and title from the box type, adds the box's
 * buttons in their listed order with Japanese texts and dialog roles, and keeps a map from each Qt
 * button back to its TMsgDlgBtn so the click can be translated. InstallGuiMessageService decides
 * at start-up whether boxes go to this dialog service or to the unattended one.
 */
#include "app/QtMessageService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <map>

namespace shosei {
namespace {

QString ButtonText(TMsgDlgBtn button) {
    switch (button) {
    case TMsgDlgBtn::Yes:
        return QString::fromUtf8("はい(&Y)");
    case TMsgDlgBtn::No:
        return QString::fromUtf8("いいえ(&N)");
    case TMsgDlgBtn::OK:
        return QStringLiteral("OK");
    case TMsgDlgBtn::Cancel:
        return QString::fromUtf8("キャンセル");
    case TMsgDlgBtn::Abort:
        return QString::fromUtf8("中止(&A)");
    case TMsgDlgBtn::Retry:
        return QString::fromUtf8("再試行(&R)");
    case TMsgDlgBtn::Ignore:
        return QString::fromUtf8("無視(&I)");
    }
    return QStringLiteral("OK");
}

// The role decides where the style places a button and how the dialog treats it; Abort, Retry and
// Ignore have no matching role and go in as plain action buttons.
QMessageBox::ButtonRole RoleOf(TMsgDlgBtn button) {
    switch (button) {
    case TMsgDlgBtn::Yes:
    case TMsgDlgBtn::OK:
        return QMessageBox::AcceptRole;
    case TMsgDlgBtn::No:
        return QMessageBox::NoRole;
    case TMsgDlgBtn::Cancel:
        return QMessageBox::RejectRole;
    default:
        return QMessageBox::ActionRole;
    }
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::Warning:
        return QMessageBox::Warning;
    case TMsgDlgType::Error:
        return QMessageBox::Critical;
    case TMsgDlgType::Information:
        return QMessageBox::Information;
    case TMsgDlgType::Confirmation:
        return QMessageBox::Question;
    }
    return QMessageBox::Information;
}

QString TitleOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::Warning:
        return QString::fromUtf8("警告");
    case TMsgDlgType::Error:
        return QString::fromUtf8("エラー");
    case TMsgDlgType::Information:
        return QString::fromUtf8("情報");
    case TMsgDlgType::Confirmation:
        return QString::fromUtf8("確認");
    }
    return {};
}

} // namespace

int TQtMessageService::Show(const TMessageBox& box) {
    QString text = QString::fromStdString(box.text);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")); // one break, however it is written
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox dialog(IconOf(box.type), TitleOf(box.type), text, QMessageBox::NoButton,
                       QApplication::activeWindow());
    std::map<QAbstractButton*, TMsgDlgBtn> buttons;
    for (TMsgDlgBtn button : box.buttons) {
        QPushButton* b = dialog.addButton(ButtonText(button), RoleOf(button));
        buttons[b] = button;
        if (button == box.defaultButton) dialog.setDefaultButton(b);
        // Esc and the close box pick the escape button: with both Cancel and No listed, the one
        // listed later wins, and a lone button of any kind becomes the escape button.
        if (button == TMsgDlgBtn::Cancel || button == TMsgDlgBtn::No || box.buttons.size() == 1)
            dialog.setEscapeButton(b);
    }
    dialog.exec();
    // A click that matches none of the added buttons is reported as the box's default button.
    auto it = buttons.find(dialog.clickedButton());
    return it == buttons.end() ? ResultOf(box.defaultButton) : ResultOf(it->second);
}

void InstallGuiMessageService() {
    // Only a non-empty value selects the unattended service, which is handed the value itself.
    const char* unattended = std::getenv("SHOSEI_UNATTENDED");
    if (unattended && *unattended)
        SetMessageService(std::make_unique<TUnattendedMessageService>(unattended));
    else
        SetMessageService(std::make_unique<TQtMessageService>());
}

} // namespace shosei
