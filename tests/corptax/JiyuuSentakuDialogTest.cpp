// The assignment selection dialog as a real widget: the two form lists it offers, the preselection of
// the current assignment, and what OK, a double click and Cancel hand back to the page that opened it.
#include "corptax/ui/JiyuuSentakuDialog.h"
#include "corptax/Keisansyo.h"
#include "platform/MessageService.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <stdexcept>

using namespace shosei;

namespace {

// Converts the std::string texts that the dialog and the form lists expose into QString for
// QCOMPARE; fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// Looks only at column 0 and needs the whole caption to match, so a name with a trailing space
// finds nothing; returns null when nothing matches, which callers check with QVERIFY before using
// the item.
QTreeWidgetItem* EntryOf(const QTreeWidget* list, const QString& caption) {
    const QList<QTreeWidgetItem*> found = list->findItems(caption, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Column-0 captions of the selected items, in the order selectedItems returns them; an empty list
// means nothing is selected.
QStringList SelectedCaptions(const QTreeWidget* list) {
    QStringList captions;
    for (const QTreeWidgetItem* item : list->selectedItems())
        captions << item->text(0);
    return captions;
}

} // namespace

// Each test builds its own dialog through Make after init has put a recorder in place as the
// message service, so every box the dialog raises is recorded and answered from the recorder's
// queue rather than shown.
class JiyuuSentakuDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function; the installed service owns the recorder, and the raw pointer
    // is kept only to read the recorded boxes and queue answers until cleanup removes the service.
    void init() {
        recorder = new TMessageRecorder;
        SetMessageService(std::unique_ptr<TMessageService>(recorder));
    }
    // The dialog goes first, while the recorder it may still report to exists; removing the
    // service frees the recorder, so the pointer stays stale until the next init.
    void cleanup() {
        dialog.reset();
        SetMessageService(nullptr);
    }

    // The kind string picks the form list, either "Kamoku" or "Jiyuu"; the prompt embeds the row
    // name that the test passes to Make.
    void offersTheFormListOfItsKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("column");
        QTest::newRow("accounts") << "Kamoku"
                                  << "使用できる勘定科目"
                                  << "[別途 積立金]欄に割り当てる勘定科目を選択してください。"
                                  << "勘定科目";
        QTest::newRow("change reasons") << "Jiyuu"
                                        << "使用できる変動事由"
                                        << "[別途 積立金]欄に割り当てる変動事由を選択してください。"
                                        << "変動事由";
    }
    void offersTheFormListOfItsKind() {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QString, prompt);
        QFETCH(QString, column);
        Make("別途 積立金", kind);
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->Label1->text(), prompt);
        QCOMPARE(dialog->ListView1->headerItem()->text(0), column);
        QCOMPARE(dialog->ListView1->columnCount(), 1);
        QCOMPARE(dialog->ListView1->columnWidth(0), 300);
        // The expected entries come from the same form list that the kind names, so the dialog
        // must show all of them, in that order.
        const std::vector<std::string>& names =
            kind == QStringLiteral("Kamoku") ? HojinZeiKamokuList() : HojinZeiJiyuuList();
        QCOMPARE(dialog->ListView1->topLevelItemCount(), static_cast<int>(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            QCOMPARE(dialog->ListView1->topLevelItem(static_cast<int>(i))->text(0), Q(names[i]));
        QVERIFY(SelectedCaptions(dialog->ListView1).isEmpty());
        QCOMPARE(dialog->btnOK->text(), QString::fromUtf8("確定"));
        QCOMPARE(dialog->btnCancel->text(), QString::fromUtf8("ｷｬﾝｾﾙ"));

        // Not sizable; the dialog's font and the list's fixed-pitch font at 12 pixels.
        QCOMPARE(dialog->minimumSize(), QSize(367, 340));
        QCOMPARE(dialog->maximumSize(), QSize(367, 340));
        QCOMPARE(QFontInfo(dialog->font()).pixelSize(), 12);
        QCOMPARE(QFontInfo(dialog->ListView1->font()).family(), QStringLiteral("IPAGothic"));
        QCOMPARE(QFontInfo(dialog->ListView1->font()).pixelSize(), 12);
        // Every control must lie wholly inside the dialog at its fixed size; QVERIFY2 names the
        // control that does not.
        for (QWidget* control :
             std::initializer_list<QWidget*>{dialog->ListView1, dialog->btnOK, dialog->btnCancel})
            QVERIFY2(dialog->rect().contains(control->geometry()), qPrintable(control->objectName()));
    }

    void refusesAnUnknownKind() {
        // The kind is case-sensitive: lower-case "kamoku" is refused by the constructor with
        // std::invalid_argument.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, TJiyuuSentakuDialog(nullptr, "資本金", "kamoku"));
    }

    // The current assignment is selected and scrolled to the top of the list, as far as the list
    // scrolls; a text that is not an entry selects nothing.
    void selectItemSelectsAndScrolls_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index"); // -1: nothing selected
        QTest::newRow("an account") << "Kamoku"
                                    << "利益準備金" << 8;
        QTest::newRow("a reason") << "Jiyuu"
                                  << "固定資産圧縮積立金の取崩" << 28;
        // Index 109 is the do-not-assign reason, the last entry of the reason list.
        QTest::newRow("do not assign, the last reason") << "Jiyuu"
                                                        << "※※　割り当てしない　※※" << 109;
        QTest::newRow("empty") << "Jiyuu"
                               << "" << -1;
        QTest::newRow("with a trailing space") << "Kamoku"
                                               << "資本金 " << -1;
    }
    // The row name given to Make differs from the text being selected, so any selection can only
    // come from SelectItem; the dialog is shown first so that the viewport has its real height
    // when the scroll position is measured.
    void selectItemSelectsAndScrolls() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, index);
        Make("剰余金の配当", kind);
        ShowDialog();
        dialog->SelectItem(text.toStdString());
        // Lets pending layout and scroll updates run before positions are read from the viewport.
        QCoreApplication::processEvents();
        QTreeWidget* list = dialog->ListView1;
        if (index < 0) {
            QVERIFY(SelectedCaptions(list).isEmpty());
            // With nothing selected the list stays at its top, so the item under the viewport's
            // top-left pixel is entry 0.
            QCOMPARE(list->indexOfTopLevelItem(list->itemAt(QPoint(1, 1))), 0);
            return;
        }
        QCOMPARE(SelectedCaptions(list), QStringList{text});
        const int top = list->indexOfTopLevelItem(list->itemAt(QPoint(1, 1)));
        // The highest index that can sit at the top. Integer division counts only whole rows and
        // assumes each row is as tall as row 0. For example, with a 300-pixel viewport and
        // 20-pixel rows, 15 rows fit, so among 110 reasons lastTop is 95: index 109 expects 95 at
        // the top, while index 28 expects 28.
        const int lastTop = list->topLevelItemCount() -
                            list->viewport()->height() / list->visualItemRect(list->topLevelItem(0)).height();
        QCOMPARE(top, std::min(index, lastTop));
        // However far the scroll is clamped, the selected entry must lie fully inside the
        // viewport.
        QVERIFY(list->viewport()->rect().contains(list->visualItemRect(list->topLevelItem(index))));
    }

    // OK and a double click on an entry both take it, with its position in the form list.
    void okTakesTheSelectedEntry_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("doubleClick");
        // The indexes are positions in the form lists: 新株の発行 is reason 0, 純資産合計 is account 74 and
        // 繰越利益剰余金 is account 62.
        QTest::newRow("double click on 新株の発行") << "Jiyuu"
                                                    << "新株の発行" << 0 << true;
        QTest::newRow("OK on the last reason") << "Jiyuu"
                                               << "※※　割り当てしない　※※" << 109 << false;
        QTest::newRow("OK on 純資産合計") << "Kamoku"
                                          << "純資産合計" << 74 << false;
        QTest::newRow("double click on 繰越利益剰余金") << "Kamoku"
                                                        << "繰越利益剰余金" << 62 << true;
    }
    void okTakesTheSelectedEntry() {
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(int, index);
        QFETCH(bool, doubleClick);
        Make("剰余金の配当", kind);
        ShowDialog();
        QTreeWidget* list = dialog->ListView1;
        QTreeWidgetItem* entry = EntryOf(list, caption);
        QVERIFY(entry);
        // An entry that is off screen has a visual rect outside the viewport, so it is scrolled
        // into view before its centre is clicked; the first click selects it.
        list->scrollToItem(entry);
        const QPoint at = list->visualItemRect(entry).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (doubleClick) {
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        }
        // An accepted dialog hides itself and hands back the caption and its form-list index,
        // without any box.
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(Q(dialog->SelectedText), caption);
        QCOMPARE(dialog->SelectedIndex, index);
        QVERIFY(recorder->Boxes().empty());
    }

    // OK with nothing selected asks whether to close; No keeps the dialog open, Yes closes it as
    // cancelled and hands back nothing.
    void okWithoutAnEntryAsks_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("question");
        QTest::newRow("accounts") << "Kamoku"
                                  << "勘定科目が選択されていません。\r画面を閉じてもよろしいですか？\r";
        QTest::newRow("change reasons") << "Jiyuu"
                                        << "変動事由が選択されていません。\r画面を閉じてもよろしいですか？\r";
    }
    // An empty row name and an empty SelectItem leave nothing selected, as the "empty" row of
    // selectItemSelectsAndScrolls shows.
    void okWithoutAnEntryAsks() {
        QFETCH(QString, kind);
        QFETCH(QString, question);
        Make("", kind);
        dialog->SelectItem(""); // a deleted assignment
        ShowDialog();

        // The recorder answers the box while the click is being handled, so the answer has to be
        // queued before the click.
        recorder->QueueAnswer(mrNo);
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        QCOMPARE(recorder->Boxes().size(), size_t(1));
        QCOMPARE(Q(recorder->Boxes()[0].text), question);
        QCOMPARE(recorder->Boxes()[0].type, TMsgDlgType::Information);
        QVERIFY((recorder->Boxes()[0].buttons == std::vector<TMsgDlgBtn>{TMsgDlgBtn::Yes, TMsgDlgBtn::No}));
        QVERIFY(dialog->isVisible());

        recorder->QueueAnswer(mrYes);
        QTest::mouseClick(dialog->btnOK, Qt::LeftButton);
        // The second OK raises a second identical question; only the Yes answer closes the dialog,
        // and it closes as rejected.
        QCOMPARE(recorder->Boxes().size(), size_t(2));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(dialog->SelectedText, std::string());
        QCOMPARE(dialog->SelectedIndex, -1);
    }

    // A preselected entry is still not handed back on Cancel, and no question is asked.
    void cancelHandsBackNothing() {
        Make("剰余金の配当", "Jiyuu");
        dialog->SelectItem("剰余金の配当");
        ShowDialog();
        QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->SelectedIndex, -1);
        QVERIFY(dialog->SelectedText.empty());
        QVERIFY(recorder->Boxes().empty());
    }

private:
    void Make(const std::string& rowName, const QString& kind) {
        // Replacing the unique_ptr destroys any earlier dialog; with a null parent the dialog is a
        // top-level window.
        dialog = std::make_unique<TJiyuuSentakuDialog>(nullptr, rowName, kind.toStdString());
    }
    void ShowDialog() {
        dialog->show();
        // Waits until the window is exposed so that geometry and mouse events are real; a failing
        // QVERIFY here returns only from this helper, so the calling test carries on.
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

    std::unique_ptr<TJiyuuSentakuDialog> dialog;
    // Owned by the message service installed in init; valid only between init and cleanup.
    TMessageRecorder* recorder = nullptr;
};

// QTEST_MAIN creates the application and runs every private slot; the included .moc supplies the
// Q_OBJECT meta code for a class declared in a .cpp.
QTEST_MAIN(JiyuuSentakuDialogTest)
#include "JiyuuSentakuDialogTest.moc"
