// The wizard window's pages as real widgets, logged on to a real system database and reading real data
// sets made from the schema scripts: the page texts, the checks made when the user presses Next, the
// period rules of the conditions page, the file page with its save dialog, and the ways the window ends.
#include "app/Form1.h"
#include "app/controls/KikanPanel16.h"
#include "app/controls/Wizard.h"
#include "app/pages/FileName.h"
#include "core/Cp932.h"
#include "corptax/HojinZeiDataExport.h"
#include "dataselect/Logon.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/SqlScript.h"
#include "forms/SyoriRegistry.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/CallerChannel.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/FindWidget.h"
#include "support/TempTree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QWindow>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace shosei;

namespace {

// The warning that Next on the data page must raise when it has no usable data set. The "\r" marks
// line breaks in the recorded text, and the whole string is compared, so any change to the wording
// fails the test.
const std::string kNoDataSelected =
    "会計データの選択が行われていません。\r「データ選択を開く」ボタンを押して選択して下さい。";
// The text the Next check shows when it corrects a mid-year period. It differs in wording from
// kMidYearOnPanel, which lets the test tell which of the two checks spoke.
const std::string kMidYearOnNext = "期中開始のため、計算対象期間は通期に設定します。\r";
const std::string kMidYearOnPanel = "期中開始のため、計算対象期間は「通期」を設定します。\r";
// The file page's warning for a name that gives no file: an empty name, a name ending in a folder,
// "~", or a name that resolves to a folder.
const std::string kNoFileName = "中間ﾌｧｲﾙが指定されていません。\r指定してから[次へ]をｸﾘｯｸしてください。\r";
// The warning for a file placed directly under "/". It is expected also for "//name" and for a
// path whose ".." components climb up to the root.
const std::string kSystemRoot = "ｼｽﾃﾑﾄﾞﾗｲﾌﾞ(/)直下にﾌｧｲﾙは指定できません。\r"
                                "別のﾄﾞﾗｲﾌﾞまたはﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
// The question the Cancel button asks; the recorder shows it with Yes and No buttons.
const std::string kCancelQuestion =
    "[キャンセル]ボタンが押されました。\r連動データの作成ウィザードを終了してもよろしいですか？\r";

// Turns UTF-8 bytes into a QString, so the Japanese literals compare equal to widget texts.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The missing-folder warning with the folder embedded as given. Test rows pass "@" in the folder,
// and the test replaces it with the tree's path before comparing.
std::string NoFolder(const std::string& folder) {
    return "中間ﾌｧｲﾙの保存先ﾌｫﾙﾀﾞ(" + folder +
           ")がありません。\r"
           "書き込めるﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
}

// The same warning shape for a folder that exists but cannot be written into.
std::string ReadOnlyFolder(const std::string& folder) {
    return "中間ﾌｧｲﾙの保存先ﾌｫﾙﾀﾞ(" + folder +
           ")に書き込めません。\r"
           "書き込めるﾌｫﾙﾀﾞを指定してから[次へ]をｸﾘｯｸしてください。\r";
}

// HOME pointed at a folder for one test, restored afterwards.
class THomeAt {
public:
    // Saves the current HOME before overwriting it, so the destructor can put it back. Held as a
    // const local, it restores HOME when the test function returns, even after a failed check
    // returns early.
    explicit THomeAt(const std::string& home) : old_(qgetenv("HOME")) { qputenv("HOME", home.c_str()); }
    ~THomeAt() { qputenv("HOME", old_); }

private:
    QByteArray old_;
};

// Opens a separate connection as the database user, runs a query that yields one value, and reads
// the first column of the first row as an int. It commits and closes before returning, so the
// count does not keep the database open while the wizard works on it.
int CountRows(const std::string& databasePath, const std::string& sql) {
    TFbDatabase db;
    test::OpenAsDbUser(db, databasePath);
    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL(sql);
    q.Open();
    const int count = q.Field(0).AsInteger();
    q.Close();
    tr.Commit();
    db.Close();
    return count;
}

// The company row of a data set.
struct TCompany {
    // The defaults describe a corporation (dataType 1) with an April-to-March year that starts at
    // its first month (kaisiNo 1). Passing {} to MakeDataSet uses all of them; tests change only
    // the fields a case needs.
    int dataType = 1;
    int codeType = 1;
    std::string name = "㈱みなと商会";
    int nendo = 12;
    // The dates are ISO strings inserted into the SQL as they stand.
    std::string kishu = "2023-04-01";
    std::string kimatu = "2024-03-31";
    std::string kaisi = "2023-04-01";
    int kaisiNo = 1;
    // Ends up as the export's taxMode. In the data rows, 0 checks RadioButton3a, 1 checks
    // RadioButton3b and 2 checks neither.
    int taxDefUH = 0;
};

// A data processing form standing in for the data selection dialog: it takes the folder the test chose
// as the user data folder (OK) or leaves everything as it is (Cancel), and keeps the parameters.
class TTestDataSentaku : public QWidget, public ISyoriForm {
public:
    // Static, because the wizard creates the form itself from its registered name and the test
    // never holds the instance. init() clears params and cancel for each test; folderToChoose and
    // busyCursorWhileWaiting are set by the test that reads them.
    static inline std::vector<std::string> params;
    static inline std::string folderToChoose;
    static inline bool cancel = false;
    static inline bool busyCursorWhileWaiting = false; // the dialog waited under a cursor of the application

    explicit TTestDataSentaku(QWidget* owner) : QWidget(owner) {}
    void SetParams(const std::vector<std::string>& lines) override { params = lines; }
    // Records whether an override cursor was active at the moment the dialog would wait, and
    // schedules its own deletion. A non-modal call returns -1. Cancel returns mrCancel without
    // touching the settings. OK writes folderToChoose into userDataFolder, which is how the wizard
    // learns the chosen data set.
    int32_t Execute(bool modal) override {
        // OR-ed, so one call made under a cursor stays recorded until the test resets the flag.
        busyCursorWhileWaiting = busyCursorWhileWaiting || QGuiApplication::overrideCursor() != nullptr;
        deleteLater();
        if (!modal) return -1;
        if (cancel) return mrCancel;
        AppSettings().userDataFolder = folderToChoose;
        return mrOk;
    }
};

// The width a button needs to show its caption and icon whole (a push button's size hint asks for more:
// the style's minimum width of dialog buttons).
int NeededWidth(const QAbstractButton* button) {
    // Check boxes and radio buttons use their size hint. For push buttons the width is the caption
    // without the mnemonic '&' (it is not drawn), plus the icon and a 4-pixel gap when there is an
    // icon, plus the button margin and frame on both sides. For example, "次へ(&N) >" is measured as
    // "次へ(N) >".
    if (!qobject_cast<const QPushButton*>(button)) return button->sizeHint().width();
    QString caption = button->text();
    caption.remove(QLatin1Char('&'));
    const QStyle* style = button->style();
    int width = button->fontMetrics().horizontalAdvance(caption);
    if (!button->icon().isNull()) width += button->iconSize().width() + 4;
    return width + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
           2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
}

// Splits on '\n', so blank lines stay as empty entries; that is why the expected lines of Memo1b
// contain "" items.
QStringList Lines(const QPlainTextEdit* memo) {
    return memo->toPlainText().split(QLatin1Char('\n'));
}

} // namespace

class WizardPagesTest : public QObject {
    Q_OBJECT

private slots:
    // Registers TTestDataSentaku once, under the processing-form name the data selection button
    // looks up, so pressing btnDataSentaku creates and runs it.
    void initTestCase() { RegisterSyori<TTestDataSentaku>("QmDataSenkaku"); }

    // Each test gets a fresh temporary tree used as the environment, plus a registry file. The
    // message service takes ownership of the recorder; the raw pointer kept here stays valid until
    // cleanup replaces the service with nullptr.
    void init() {
        tree = std::make_unique<test::TempTree>();
        tree->UseAsEnvironment();
        tree->Write("registry.ini", test::RegistryText("8.2.0"), true);
        recorder = new TMessageRecorder;
        SetMessageService(std::unique_ptr<TMessageService>(recorder));
        TTestDataSentaku::params.clear();
        TTestDataSentaku::cancel = false;
    }

    // The form goes first, because its destructor stores settings into files under the tree and
    // logs off through DM. Only then are DM, the error reporter, the message service and the
    // global settings reset, and the tree removed last, so the next test starts from defaults.
    void cleanup() {
        form.reset();
        DestroyDM();
        ResetFbErrorReporterForTest();
        SetMessageService(nullptr);
        AppSettings() = TAppSettings{};
        AccInfo() = TAccInfo{};
        SysDef() = TSysDefRec{};
        tree.reset();
    }

    // ---- The pages as the window is created ------------------------------------------------------

    void pagesOfAWizardRunningByItself() {
        // Gives the file page a stored intermediate file name, which must appear in Edit4a.
        tree->Write("appdata/Quorvis/ini/Shosei.ini", "[RENKETUNOUZEI]\nEXPORTFILE=/srv/link/連結.xml\n",
                    true);
        // No arguments: the wizard runs by itself and so has the file page4. A caller start drops
        // that page.
        form = std::make_unique<TForm1>(std::vector<std::string>{});
        QVERIFY(!form->Terminated());
        QVERIFY(form->PageNames() ==
                (std::vector<std::string>{"page1", "page2", "page3", "page9", "page4", "page5"}));
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page1"));
        // Back is hidden on the first page, while Next shows its caption with the Alt+N mnemonic.
        QVERIFY(!Control<QPushButton>("Button1")->isVisibleTo(form.get()));
        QCOMPARE(Control<QPushButton>("Button2")->text(), QString::fromUtf8("次へ(&N) >"));

        QCOMPARE(
            Lines(Control<QPlainTextEdit>("Memo1a")),
            (QStringList{QString::fromUtf8("『Quorvis財務』から『連結納税の匠星』へデータを連動させるための"),
                         QString::fromUtf8("中間ファイルを作成します。")}));
        QCOMPARE(
            Lines(Control<QPlainTextEdit>("Memo1b")),
            (QStringList{QString::fromUtf8("『Quorvis財務』が起動している場合は終了してください。"), "", "",
                         "", "", "", QString::fromUtf8("作成を始めるには[次へ]をクリックしてください。")}));
        QVERIFY(!Control<QFrame>("Panel1a")->isEnabled());
        QCOMPARE(Control<QLabel>("Label2a")->text(),
                 QString::fromUtf8("連動元となる対象データを「データ選択を開く」ボタンを押して指定します。"));
        QCOMPARE(Control<QLabel>("Label4a")->text(),
                 QString::fromUtf8("連動先となる『連結納税の匠星』で使用する中間ファイルを指定します。"));
        QCOMPARE(Control<QLineEdit>("Edit4a")->text(), QString::fromUtf8("/srv/link/連結.xml"));
        QCOMPARE(
            Lines(Control<QPlainTextEdit>("Memo5a")),
            (QStringList{QString::fromUtf8("以上で設定が完了しました。"),
                         QString::fromUtf8("内容を確認し、よろしければ[完了]をクリックしてください。")}));
        QVERIFY(Control<QPlainTextEdit>("Memo5b")->toPlainText().isEmpty());
        QVERIFY(Control<QPlainTextEdit>("Memo5b")->isReadOnly());
        QCOMPARE(Control<QPlainTextEdit>("Memo5b")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

        // No data set is chosen yet, so the info grid is empty; its first column has a fixed width
        // of 150.
        QCOMPARE(Control<QTableWidget>("listDataInfo")->rowCount(), 0);
        QCOMPARE(Control<QTableWidget>("listDataInfo")->columnWidth(0), 150);
        QVERIFY(Control<QLabel>("lblKikanComment")->isHidden());
        // The period panel starts without KikanMove and enabled; SakuseiCheck9 starts checked.
        QVERIFY(!Control<TxKikanPanel16>("xKikanPanel3a")->KikanMove());
        QVERIFY(Control<TxKikanPanel16>("xKikanPanel3a")->isEnabled());
        QVERIFY(Control<QCheckBox>("SakuseiCheck9")->isChecked());
        // The file button cannot be reached with Tab.
        QCOMPARE(Control<QPushButton>("BitBtn4a")->focusPolicy() & Qt::TabFocus, 0);

        // The fonts resolve to the installed Japanese fonts at their sizes.
        QVERIFY2(QFontInfo(form->font()).family().startsWith(QStringLiteral("IPA")),
                 qPrintable(QFontInfo(form->font()).family()));
        // The form's font and the memo and check-box fonts are checked at their pixel sizes.
        QCOMPARE(QFontInfo(form->font()).pixelSize(), 13);
        QCOMPARE(QFontInfo(Control<QPlainTextEdit>("Memo5b")->font()).family(), QStringLiteral("IPAGothic"));
        // Fixed pitch: every half-width character is as wide as any other, a full-width one twice that.
        const QFontMetrics fixed(Control<QPlainTextEdit>("Memo5b")->font());
        QCOMPARE(fixed.horizontalAdvance(QStringLiteral("i")), fixed.horizontalAdvance(QStringLiteral("W")));
        QCOMPARE(fixed.horizontalAdvance(QString::fromUtf8("期")),
                 2 * fixed.horizontalAdvance(QStringLiteral("W")));
        QCOMPARE(QFontInfo(Control<QPlainTextEdit>("Memo5b")->font()).pixelSize(), 12);
        QCOMPARE(QFontInfo(Control<QCheckBox>("SakuseiCheck9")->font()).pixelSize(), 12);
    }

    // Every control lies inside its page and every text fits its control, with and without a data set.
    void nothingIsClipped() {
        // Goes to page3 with a data set, so listDataInfo has rows and lblKikanComment is shown,
        // then walks every page.
        Open();
        Next(); // page2
        QVERIFY(form->UseDataSet(MakeDataSet("data/0001", {})));
        Next(); // page3: the comment is shown now
        QVERIFY(Control<QLabel>("lblKikanComment")->isVisible());
        for (const QString& pageName : Control<TxWizard>("Wizard1")->PageNames()) {
            Control<TxWizard>("Wizard1")->SetActivePage(pageName); // a page is laid out when it is shown
            QWidget* page = Control<TxWizard>("Wizard1")->Page(pageName);
            for (QWidget* child : page->findChildren<QWidget*>()) {
                // The program's own controls; the parts Qt builds inside them are its business.
                if (child->objectName().isEmpty() || child->objectName().startsWith(QStringLiteral("qt_")))
                    continue;
                const QString where = pageName + "/" + child->objectName();
                // The child's geometry is in its parent's coordinates; the check fails if any part
                // lies outside the parent's rectangle.
                QVERIFY2(child->parentWidget()->rect().contains(child->geometry()), qPrintable(where));
                // A label must fit its size hint in both width and height.
                if (auto* label = qobject_cast<QLabel*>(child))
                    QVERIFY2(label->sizeHint().width() <= label->width() &&
                                 label->sizeHint().height() <= label->height(),
                             qPrintable(where));
                if (auto* button = qobject_cast<QAbstractButton*>(child))
                    QVERIFY2(NeededWidth(button) <= button->width(), qPrintable(where));
                // A group box title must be narrower than the box, with 16 pixels to spare.
                if (auto* group = qobject_cast<QGroupBox*>(child))
                    QVERIFY2(group->fontMetrics().horizontalAdvance(group->title()) + 16 < group->width(),
                             qPrintable(where));
                // Only visible headers are checked: each column title, plus the header margin on
                // both sides, must fit its section. A missing title item fails the check.
                if (auto* grid = qobject_cast<QTableWidget*>(child);
                    grid && grid->horizontalHeader()->isVisible()) {
                    const QHeaderView* header = grid->horizontalHeader();
                    const int margin =
                        2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                    for (int column = 0; column < grid->columnCount(); ++column) {
                        const QTableWidgetItem* title = grid->horizontalHeaderItem(column);
                        QVERIFY2(title && header->fontMetrics().horizontalAdvance(title->text()) + margin <=
                                              header->sectionSize(column),
                                 qPrintable(where + "/" + (title ? title->text() : QString())));
                    }
                }
                // Each memo line must fit the viewport width less the document margin on both
                // sides. Memos without a vertical scroll bar must also show all lines in height;
                // Memo5b has one, so only its width is checked.
                if (auto* memo = qobject_cast<QPlainTextEdit*>(child)) {
                    const QStringList lines = Lines(memo);
                    const int room = memo->viewport()->width() - 2 * int(memo->document()->documentMargin());
                    for (const QString& line : lines)
                        QVERIFY2(memo->fontMetrics().horizontalAdvance(line) <= room, qPrintable(where));
                    if (memo->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff)
                        QVERIFY2(lines.size() * memo->fontMetrics().lineSpacing() <=
                                     memo->viewport()->height(),
                                 qPrintable(where));
                }
            }
        }
        // The navigation buttons lie outside the pages, so the page walk does not reach them.
        for (QPushButton* button : {Control<QPushButton>("Button1"), Control<QPushButton>("Button2"),
                                    Control<QPushButton>("btnCancel")})
            QVERIFY2(NeededWidth(button) <= button->width(), qPrintable(button->objectName()));
        // Every info row must be visible without scrolling; the height of row 0 is taken for all
        // rows.
        const int rows = Control<QTableWidget>("listDataInfo")->rowCount();
        QVERIFY(rows * Control<QTableWidget>("listDataInfo")->rowHeight(0) <=
                Control<QTableWidget>("listDataInfo")->viewport()->height());
        // The text of both columns must be strictly narrower than its column.
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < 2; ++column)
                QVERIFY(
                    Control<QTableWidget>("listDataInfo")
                        ->fontMetrics()
                        .horizontalAdvance(Control<QTableWidget>("listDataInfo")->item(row, column)->text()) <
                    Control<QTableWidget>("listDataInfo")->columnWidth(column));
    }

    // Renders the pages, as the user goes through them, to the folder SHOSEI_SCREENS names (the
    // pictures in docs/screens are made this way). The equity page and the summary need a company with
    // net-assets accounts and change reasons: the finish tests render them from the demo manufacturer.
    void screens() {
        // Skipped unless the variable is set. grab checks the active page first, then processes
        // events so pending layout and painting are done before the window is grabbed. save fails,
        // for example, when the folder does not exist.
        const QByteArray folder = qgetenv("SHOSEI_SCREENS");
        if (folder.isEmpty()) QSKIP("set SHOSEI_SCREENS to a folder to render the pages");
        const std::string dataSet = MakeDataSet("data/0001", {});
        Open();
        auto grab = [&](const char* name) {
            QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QString::fromLatin1(name));
            QCoreApplication::processEvents();
            QVERIFY(form->grab().save(QString::fromUtf8(folder) + "/" + name + ".png"));
        };
        grab("page1");
        Next();
        QVERIFY(form->UseDataSet(dataSet));
        grab("page2");
        Next();
        // With data that begins with the year, cell 4 snaps to the first half (cells 0 to 7).
        ClickCell(4); // the first half
        grab("page3");
        Next();
        // page9 is passed through without a picture.
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page9"));
        Next();
        Control<QLineEdit>("Edit4a")->setText(
            QString::fromUtf8("/home/keiri/Documents/Quorvis/連結納税.xml"));
        grab("page4");
    }

    void callerStartLeavesOutTheFilePageAndHearsTheClose() {
        // The listener and the first field of the start argument use the same number, 77. The file
        // path comes with the argument, so the wizard has no file page.
        TCallerListener caller(77);
        QVERIFY(caller.Ok());
        Open({"77,1124,5," + tree->Sub("out/link.xml")});
        // The caller is told to disable itself as soon as the wizard starts.
        QCOMPARE(caller.Receive(2000), std::optional<std::string>("disable"));
        QVERIFY(form->PageNames() == (std::vector<std::string>{"page1", "page2", "page3", "page9", "page5"}));
        QCOMPARE(Lines(Control<QPlainTextEdit>("Memo1a")),
                 QStringList{QString::fromUtf8(
                     "『Quorvis財務』から『連結納税の匠星』へデータの連動をおこないます。")});
        // The file page and its controls are not created at all, not merely hidden.
        for (const char* name : {"page4", "Edit4a", "Label4a", "BitBtn4a"})
            QVERIFY2(!form->findChild<QWidget*>(name), name);

        Next();
        QVERIFY(form->UseDataSet(MakeDataSet("data/0001", {})));
        // page9 comes before page5, and there is no page4 between them.
        for (const char* page : {"page3", "page9", "page5"}) {
            Next();
            QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QString::fromLatin1(page));
        }
        // On the last page Next turns into the finish button.
        QCOMPARE(Control<QPushButton>("Button2")->text(), QString::fromUtf8("完了(&F)"));

        // The close box ends the wizard at once; the caller hears "cancelled or closed by the user".
        form->windowHandle()->close();
        QVERIFY(!form->isVisible());
        QVERIFY(recorder->Boxes().empty());
        // The remaining messages are read after the form is destroyed. They come in order:
        // foreground, enable, then a post carrying the argument's 1124 and 5 followed by 1.
        form.reset();
        QCOMPARE(caller.Receive(2000), std::optional<std::string>("foreground"));
        QCOMPARE(caller.Receive(2000), std::optional<std::string>("enable"));
        QCOMPARE(caller.Receive(2000), std::optional<std::string>("post 1124 5 1"));
    }

    // ---- The data page ---------------------------------------------------------------------------

    void dataPageRefusesToGoOnWithoutADataSet_data() {
        // "folder only" sets userDataFolder without ever connecting; "rows only" connects and then
        // clears the folder. Next must refuse both, just as it refuses when nothing was chosen.
        QTest::addColumn<QString>("situation");
        QTest::newRow("nothing chosen") << "none";
        QTest::newRow("the operator's folder, never opened") << "folder only";
        QTest::newRow("a description without a folder") << "rows only";
    }
    void dataPageRefusesToGoOnWithoutADataSet() {
        QFETCH(QString, situation);
        Open();
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page2"));
        // Entering page2 puts the focus on the data selection button.
        QCOMPARE(form->focusWidget(),
                 Control<QPushButton>("btnDataSentaku")); // moving onto the page

        if (situation == QStringLiteral("folder only")) {
            AppSettings().userDataFolder = MakeDataSet("data/0001", {});
        } else if (situation == QStringLiteral("rows only")) {
            QVERIFY(form->UseDataSet(MakeDataSet("data/0001", {})));
            AppSettings().userDataFolder.clear();
        }
        // The focus is moved away first, to show that the refusal brings it back to
        // btnDataSentaku.
        Control<QPushButton>("btnCancel")->setFocus();
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page2"));
        QCOMPARE(recorder->Boxes().size(), size_t(1));
        QCOMPARE(recorder->Boxes()[0].text, kNoDataSelected);
        QCOMPARE(recorder->Boxes()[0].type, TMsgDlgType::Warning);
        QVERIFY(recorder->Boxes()[0].buttons == std::vector<TMsgDlgBtn>{TMsgDlgBtn::OK});
        QCOMPARE(form->focusWidget(), Control<QPushButton>("btnDataSentaku"));
        // After the refusal the page stays page2, Next keeps its caption, and the period comment
        // is not shown.
        QCOMPARE(Control<QPushButton>("Button2")->text(), QString::fromUtf8("次へ(&N) >"));
        QVERIFY(Control<QLabel>("lblKikanComment")->isHidden());
    }

    void dataSetPreparesTheConditions_data() {
        // Each row fills a TCompany and gives the info lines, the period cells and the checked tax
        // radio button expected on page3.
        QTest::addColumn<int>("dataType");
        QTest::addColumn<int>("codeType");
        QTest::addColumn<QString>("kishu");
        QTest::addColumn<QString>("kimatu");
        QTest::addColumn<QString>("kaisi");
        QTest::addColumn<int>("kaisiNo");
        QTest::addColumn<int>("taxDefUH");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("firstCell");
        QTest::addColumn<int>("lastCell");
        QTest::addColumn<QString>("checkedTax"); // "" none
        // A twelve-month year that starts at its first month gives cells 0 to 15 and checks 3a,
        // for taxDefUH 0.
        QTest::newRow("corporation April to March, tax included")
            << 1 << 1 << "2023-04-01"
            << "2024-03-31"
            << "2023-04-01" << 1 << 0
            << QStringList{"データ区分=法人", "会社名=㈱みなと商会", "会計年度=12期",
                           "会計期間=2023/04/01 ～ 2024/03/31"}
            << 0 << 15 << "3a";
        // dataType 2 changes the data kind text and the label of the name row. kaisiNo 4 makes the
        // range start at cell 4.
        QTest::newRow("individual from the fourth month, tax excluded")
            << 2 << 2 << "2023-01-01"
            << "2023-12-31"
            << "2023-04-01" << 4 << 1
            << QStringList{"データ区分=個人／不動産", "データ名=㈱みなと商会", "会計年度=12期",
                           "会計期間=2023/01/01 ～ 2023/12/31"}
            << 4 << 15 << "3b";
        // A six-month first year (October to March) ends at cell 7. Tax mode 2 checks neither
        // radio button.
        QTest::newRow("short first year, another tax mode")
            << 1 << 1 << "2023-10-01"
            << "2024-03-31"
            << "2023-10-01" << 1 << 2
            << QStringList{"データ区分=法人", "会社名=㈱みなと商会", "会計年度=12期",
                           "会計期間=2023/10/01 ～ 2024/03/31"}
            << 0 << 7 << "";
    }
    void dataSetPreparesTheConditions() {
        QFETCH(int, dataType);
        QFETCH(int, codeType);
        QFETCH(QString, kishu);
        QFETCH(QString, kimatu);
        QFETCH(QString, kaisi);
        QFETCH(int, kaisiNo);
        QFETCH(int, taxDefUH);
        QFETCH(QStringList, rows);
        QFETCH(int, firstCell);
        QFETCH(int, lastCell);
        QFETCH(QString, checkedTax);
        TCompany company;
        company.dataType = dataType;
        company.codeType = codeType;
        company.kishu = kishu.toStdString();
        company.kimatu = kimatu.toStdString();
        company.kaisi = kaisi.toStdString();
        company.kaisiNo = kaisiNo;
        company.taxDefUH = taxDefUH;
        const std::string folder = MakeDataSet("data/0001", company);
        // The data set a sibling program used last: the wizard only reads it.
        const std::string shoseiIni = "appdata/Quorvis/ini/Shosei.ini";
        tree->Write(shoseiIni, "[RENKETUNOUZEI]\r\nDATA=前回の会社\r\nKOMONSAKI=前回\r\n", true);

        Open();
        Next();
        // UseDataSet both connects and stores the folder as userDataFolder.
        QVERIFY(form->UseDataSet(folder));
        QVERIFY(form->DataConnected());
        QCOMPARE(AppSettings().userDataFolder, folder);
        QStringList shown;
        for (const std::string& line : form->DataInfoLines())
            shown << Q(line);
        QCOMPARE(shown, rows);

        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page3"));
        QVERIFY(recorder->Boxes().empty());
        QCOMPARE(Control<TxKikanPanel16>("xKikanPanel3a")->Stno(), firstCell);
        QCOMPARE(Control<TxKikanPanel16>("xKikanPanel3a")->Edno(), lastCell);
        QCOMPARE(Control<TxKikanPanel16>("xKikanPanel3a")->LastNo(), lastCell);
        QCOMPARE(Control<QRadioButton>("RadioButton3a")->isChecked(), checkedTax == QStringLiteral("3a"));
        QCOMPARE(Control<QRadioButton>("RadioButton3b")->isChecked(), checkedTax == QStringLiteral("3b"));
        QVERIFY(Control<QLabel>("lblKikanComment")->isVisible());

        const THojinZeiDataExport& exp = *form->Export();
        // LastDataName comes from DATA in the ini file written above; CompanyName comes from the
        // data set's row.
        QCOMPARE(exp.LastDataName, std::string("前回の会社"));
        QCOMPARE(exp.CompanyName, std::string("㈱みなと商会"));
        QCOMPARE(exp.fiscalTerm, 12);
        // ToYmd is compared with the ISO date without dashes, so "2023-04-01" must give
        // "20230401".
        QCOMPARE(Q(exp.periodFrom.ToYmd()), QString(kishu).remove('-'));
        QCOMPARE(Q(exp.periodTo.ToYmd()), QString(kimatu).remove('-'));
        // 99 is the SIME value MakeDataSet always inserts.
        QCOMPARE(exp.closingDay, 99);
        QCOMPARE(exp.startCell, firstCell);
        QCOMPARE(exp.endCell, lastCell);
        QCOMPARE(exp.lastCell, lastCell);
        QCOMPARE(exp.taxMode, taxDefUH);
        QCOMPARE(exp.dataType, dataType);

        form.reset(); // stores the link settings
        // The ini file is read as CP932. DATA keeps its old value, while KOMONSAKI now holds the
        // chosen company's name in place of "前回".
        const std::string stored = FromCp932(tree->Read(shoseiIni));
        QVERIFY2(stored.find("DATA=前回の会社\r\n") != std::string::npos, stored.c_str());
        QVERIFY2(stored.find("KOMONSAKI=㈱みなと商会\r\n") != std::string::npos, stored.c_str());
    }

    void dataButtonStartsTheDataSelection() {
        const std::string first = MakeDataSet("data/0001", {});
        TCompany other;
        other.name = "北山商事㈱";
        other.nendo = 3;
        // A second data set whose name and year differ, so a new selection visibly replaces the
        // rows.
        const std::string second = MakeDataSet("data/0002", other);
        Open();
        Next();

        TTestDataSentaku::folderToChoose = first;
        TTestDataSentaku::busyCursorWhileWaiting = false;
        // The click runs the registered form modally; the form's OK sets userDataFolder to
        // folderToChoose.
        QTest::mouseClick(Control<QPushButton>("btnDataSentaku"), Qt::LeftButton);
        QVERIFY(!TTestDataSentaku::busyCursorWhileWaiting); // the hourglass covers work, not waiting
        // The vector is compared element by element, so both the order and the exact text of each
        // parameter line matter.
        QVERIFY(TTestDataSentaku::params ==
                (std::vector<std::string>{"SyoriType=3", "JyokenSet=1", "DataType=-13", "CodeType=0",
                                          "DataVerMajor=8", "FormStyle=2"}));
        // Row 1 of the info lines is the name row and row 2 the fiscal year row.
        QCOMPARE(form->DataInfoLines()[1], std::string("会社名=㈱みなと商会"));
        QVERIFY(form->DataConnected());

        TTestDataSentaku::folderToChoose = second;
        QTest::mouseClick(Control<QPushButton>("btnDataSentaku"), Qt::LeftButton);
        QCOMPARE(form->DataInfoLines()[1], std::string("会社名=北山商事㈱"));
        QCOMPARE(AppSettings().userDataFolder, second);

        // A cancelled selection keeps the data set chosen before, connected and described.
        TTestDataSentaku::cancel = true;
        QTest::mouseClick(Control<QPushButton>("btnDataSentaku"), Qt::LeftButton);
        QCOMPARE(AppSettings().userDataFolder, second);
        QVERIFY(form->DataConnected());
        // The user database in DM stays connected after the cancelled selection.
        QVERIFY(DM().IBDatabaseDAT.Connected());
        QCOMPARE(form->DataInfoLines()[2], std::string("会計年度=3期"));
        QVERIFY(recorder->Boxes().empty());
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page3"));
    }

    // ---- The conditions page ---------------------------------------------------------------------

    // Data that begins with the fiscal year: up to the sixth month gives the first half, anything
    // later the whole year; the start never moves and nothing is said.
    void periodSnapsToFirstHalfOrWholeYear_data() {
        // Cells 0 to 7 snap to the range 0–7, and cells 8 to 15 to 0–15. For example, cell 6 gives
        // (0, 7) and cell 8 gives (0, 15).
        QTest::addColumn<int>("cell");
        QTest::addColumn<int>("end");
        for (auto [cell, end] :
             {std::pair{0, 7}, {2, 7}, {4, 7}, {6, 7}, {7, 7}, {8, 15}, {11, 15}, {14, 15}, {15, 15}})
            QTest::addRow("cell %d", cell) << cell << end;
    }
    void periodSnapsToFirstHalfOrWholeYear() {
        QFETCH(int, cell);
        QFETCH(int, end);
        // Default company: the year starts at its first month, so the start cell is 0.
        OpenOnConditionsPage({});
        KikanPanel3a().setFocus();
        ClickCell(cell);
        QCOMPARE(KikanPanel3a().Stno(), 0);
        QCOMPARE(KikanPanel3a().Edno(), end);

        // Next applies the same rule to a range set otherwise.
        KikanPanel3a().SetStno(2);
        KikanPanel3a().SetEdno(cell);
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page9"));
        QCOMPARE(KikanPanel3a().Stno(), 0);
        QCOMPARE(KikanPanel3a().Edno(), end);
        QVERIFY(recorder->Boxes().empty());
    }

    // A range chosen with the arrow keys and not yet taken (no Enter, the focus still on the panel) is
    // what Next checks, also when Next is pressed with its shortcut, which leaves the focus where it is.
    void aRangeChosenWithTheKeyboardIsTakenByNext() {
        OpenOnConditionsPage({});
        // The panel starts on the whole year.
        QCOMPARE(KikanPanel3a().Edno(), 15);
        form->activateWindow(); // a shortcut reaches only the active window
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        KikanPanel3a().setFocus();
        // Sixteen Left presses from cell 15 go back to the first month.
        for (int i = 0; i < 16; ++i)
            QTest::keyClick(&KikanPanel3a(), Qt::Key_Left); // the first month: the first half
        // The end is still 15: a range chosen with the keyboard is not taken until Enter or Next.
        QCOMPARE(KikanPanel3a().Edno(), 15);
        // Alt+N is the mnemonic in Next's caption.
        QTest::keyClick(&KikanPanel3a(), Qt::Key_N, Qt::AltModifier);
        // A shortcut presses the button as an animated click, which ends from the event loop.
        QTRY_COMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page9"));
        QCOMPARE(KikanPanel3a().Stno(), 0);
        // Next took the keyboard choice, cell 0, and snapped it to the first half, end 7.
        QCOMPARE(KikanPanel3a().Edno(), 7);
        QVERIFY(recorder->Boxes().empty());
    }

    // Data that began during the year is linked for the whole year only. The panel and the Next check
    // each say so in their own words, and only when they had to change the range.
    void midYearDataIsAlwaysTheWholeYear_data() {
        QTest::addColumn<QString>("kimatu");
        QTest::addColumn<int>("kaisiNo");
        QTest::addColumn<int>("firstCell");
        QTest::addColumn<int>("lastCell");
        // kishu keeps the default April. Starting in July (kaisiNo 4) gives cells 4 to 15; a year
        // to December starting in May (kaisiNo 2) gives cells 1 to 11.
        QTest::newRow("twelve months from the fourth") << "2024-03-31" << 4 << 4 << 15;
        QTest::newRow("nine months from the second") << "2023-12-31" << 2 << 1 << 11;
    }
    void midYearDataIsAlwaysTheWholeYear() {
        QFETCH(QString, kimatu);
        QFETCH(int, kaisiNo);
        QFETCH(int, firstCell);
        QFETCH(int, lastCell);
        TCompany company;
        company.kimatu = kimatu.toStdString();
        company.kaisiNo = kaisiNo;
        // kaisi is the start date that goes with each row's kaisiNo.
        company.kaisi = kaisiNo == 4 ? "2023-07-01" : "2023-05-01";
        OpenOnConditionsPage(company);
        // Entering the page says nothing, even though the data begins during the year.
        QVERIFY(recorder->Boxes().empty());
        QCOMPARE(KikanPanel3a().Stno(), firstCell);
        QCOMPARE(KikanPanel3a().Edno(), lastCell);

        // Choosing a month on the panel: snapped back with the panel's message.
        ClickCell(firstCell + 2);
        QCOMPARE(BoxTexts(), std::vector<std::string>{kMidYearOnPanel});
        QCOMPARE(recorder->Boxes()[0].type, TMsgDlgType::Information);
        QCOMPARE(KikanPanel3a().Stno(), firstCell);
        QCOMPARE(KikanPanel3a().Edno(), lastCell);
        // Cleared, so the checks below see only the boxes that follow.
        recorder->Clear();

        // Choosing the year-end cell is the whole year already.
        ClickCell(lastCell);
        QVERIFY(recorder->Boxes().empty());
        QCOMPARE(KikanPanel3a().Stno(), firstCell);
        QCOMPARE(KikanPanel3a().Edno(), lastCell);
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page9"));
        QVERIFY(recorder->Boxes().empty());

        // A range that is not the whole year when Next is pressed: corrected with the Next message.
        Back();
        // An end three cells past the start, e.g. 7 instead of 15 in the first row, is corrected
        // by Next, which still goes on to page9.
        KikanPanel3a().SetEdno(firstCell + 3);
        Next();
        QCOMPARE(BoxTexts(), std::vector<std::string>{kMidYearOnNext});
        QCOMPARE(KikanPanel3a().Stno(), firstCell);
        QCOMPARE(KikanPanel3a().Edno(), lastCell);
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page9"));
    }

    // ---- The file page ---------------------------------------------------------------------------

    void filePageChecksTheFileName_data() {
        // "@" becomes the tree's path in both columns. "~" is the HOME set below (tree/home), and
        // a relative name is taken below the documents folder.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message"); // empty: accepted
        QTest::newRow("empty") << "" << Q(kNoFileName);
        QTest::newRow("a folder without file name") << "@/out/" << Q(kNoFileName);
        QTest::newRow("the home folder itself") << "~" << Q(kNoFileName);
        // "out/.." resolves to the documents folder itself, so there is no file name.
        QTest::newRow("a name that leads to a folder") << "out/.." << Q(kNoFileName);
        QTest::newRow("the root") << "/renketsu.xml" << Q(kSystemRoot);
        QTest::newRow("the root, doubled slash") << "//renketsu.xml" << Q(kSystemRoot);
        // The extra ".." components cannot climb above the root, so the file ends up under "/".
        QTest::newRow("the root through ..") << "@/../../../../../../../../../renketsu.xml" << Q(kSystemRoot);
        QTest::newRow("a folder below the root") << "@/out/renketsu.xml"
                                                 << "";
        QTest::newRow("a name without folder") << "renketsu.xml"
                                               << "";
        // "@/home" is the home folder, "@/documents" the documents folder.
        QTest::newRow("a name in the home folder") << "~/renketsu.xml"
                                                   << "";
        QTest::newRow("a missing folder below the home folder")
            << "~/none/renketsu.xml" << Q(NoFolder("@/home/none"));
        QTest::newRow("a relative folder below the documents folder") << "out/renketsu.xml"
                                                                      << "";
        QTest::newRow("a relative folder missing below the documents folder")
            << "none/renketsu.xml" << Q(NoFolder("@/documents/none"));
        QTest::newRow("a folder that does not exist") << "@/none/renketsu.xml" << Q(NoFolder("@/none"));
        // plain.txt is created as an ordinary file, so the folder part names a file.
        QTest::newRow("a file in place of the folder")
            << "@/out/plain.txt/renketsu.xml" << Q(NoFolder("@/out/plain.txt"));
        // "locked" is left readable and searchable but not writable.
        QTest::newRow("a folder that can't be written")
            << "@/locked/renketsu.xml" << Q(ReadOnlyFolder("@/locked"));
        // "#" stands for the chosen data set's folder; "!" for the refusal of a file of the data set or
        // of the installation.
        QTest::newRow("the data set's database") << "#/qvacc.fdb"
                                                 << "!";
        QTest::newRow("the data set's database through ..") << "#/../0001/qvacc.fdb"
                                                            << "!";
        QTest::newRow("a new file in the data set's folder") << "#/renketsu.xml"
                                                             << "!";
        // data-link is a symbolic link to the data set's folder, created once the data set exists;
        // the refusal must see through it.
        QTest::newRow("through a link to the data set's folder") << "@/data-link/qvacc.fdb"
                                                                 << "!";
    }
    void filePageChecksTheFileName() {
        QFETCH(QString, file);
        QFETCH(QString, message);
        // The superuser ignores the folder's permissions, so this row cannot fail as expected.
        if (QByteArray(QTest::currentDataTag()) == "a folder that can't be written" && ::geteuid() == 0)
            QSKIP("the superuser writes into any folder");
        file.replace(QLatin1Char('@'), Q(tree->Path()));
        message.replace(QLatin1Char('@'), Q(tree->Path()));
        // These folders exist before the wizard opens; "none" is never created.
        for (const char* folder : {"out", "home", "documents/out", "locked"})
            ForceDirectories(tree->Sub(folder));
        tree->Write("out/plain.txt", "");
        // Replaces the folder's permission bits with owner read and execute only, so no file can
        // be created in it.
        std::filesystem::permissions(tree->Sub("locked"),
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        const THomeAt home(tree->Sub("home"));
        OpenOnConditionsPage({});
        // "#" can be replaced only now, because UseDataSet in OpenOnConditionsPage is what sets
        // userDataFolder.
        file.replace(QLatin1Char('#'), Q(AppSettings().userDataFolder));
        std::filesystem::create_directory_symlink(AppSettings().userDataFolder, tree->Sub("data-link"));
        Next(); // page9
        Next(); // page4
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page4"));
        Control<QLineEdit>("Edit4a")->setText(file);
        Next();
        // Accepted names reach page5 with the finish caption. Refused names stay on page4 with
        // exactly one warning that has an OK button; for "!" only a fixed phrase within its text
        // is checked.
        if (message.isEmpty()) {
            QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page5"));
            QCOMPARE(Control<QPushButton>("Button2")->text(), QString::fromUtf8("完了(&F)"));
            QVERIFY(recorder->Boxes().empty());
        } else {
            QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page4"));
            QCOMPARE(Control<QPushButton>("Button2")->text(), QString::fromUtf8("次へ(&N) >"));
            if (message == QLatin1String("!")) {
                QCOMPARE(BoxTexts().size(), size_t{1});
                QVERIFY2(BoxTexts()[0].find("中間ファイルとして作成できません") != std::string::npos,
                         BoxTexts()[0].c_str());
            } else {
                QCOMPARE(BoxTexts(), std::vector<std::string>{message.toStdString()});
            }
            QCOMPARE(recorder->Boxes()[0].type, TMsgDlgType::Warning);
            QVERIFY(recorder->Boxes()[0].buttons == std::vector<TMsgDlgBtn>{TMsgDlgBtn::OK});
        }
    }

    // A name resolved as a user means it: "~" is the home folder, any relative name is taken below the
    // documents folder, and "." and ".." are settled.
    void intermediateFilePathResolvesTheName_data() {
        // Resolved against "/docs", with HOME set below. For example, "../a.xml" gives "/a.xml".
        // "~" is expanded only as a whole first component, so "~name" and "sub/~" are kept as
        // plain names.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path");
        QTest::newRow("bare name") << "a.xml"
                                   << "/docs/a.xml";
        QTest::newRow("relative folder") << "sub/a.xml"
                                         << "/docs/sub/a.xml";
        QTest::newRow("dot folder") << "./a.xml"
                                    << "/docs/a.xml";
        QTest::newRow("above the documents folder") << "../a.xml"
                                                    << "/a.xml";
        QTest::newRow("home folder") << "~/a.xml"
                                     << "/home/keiri/a.xml";
        QTest::newRow("below the home folder") << "~/out/../x/a.xml"
                                               << "/home/keiri/x/a.xml";
        QTest::newRow("another user's home is not expanded") << "~keiri/a.xml"
                                                             << "/docs/~keiri/a.xml";
        QTest::newRow("tilde inside a name") << "sub/~/a.xml"
                                             << "/docs/sub/~/a.xml";
        QTest::newRow("absolute") << "/srv/link/a.xml"
                                  << "/srv/link/a.xml";
        QTest::newRow("absolute with ..") << "/srv/link/../a.xml"
                                          << "/srv/a.xml";
    }
    void intermediateFilePathResolvesTheName() {
        QFETCH(QString, text);
        QFETCH(QString, path);
        const THomeAt home("/home/keiri");
        // IntermediateFilePath takes the typed text and the documents folder to resolve it
        // against.
        QCOMPARE(Q(IntermediateFilePath(text.toStdString(), "/docs")), path);
    }

    void fileButtonChoosesTheFileInTheSaveDialog() {
        // Created without Open: choosing a file needs no logon, and the file page exists because
        // no arguments are passed.
        form = std::make_unique<TForm1>(std::vector<std::string>{});
        const std::string existing = tree->Write("documents/old/renketsu.xml", "<REPORT/>");
        const QString documents = Q(tree->Sub("documents"));

        struct TSeen {
            QString title, directory, fileField, filterShown;
            QStringList filters, selected;
            QString suffix;
        };
        // The timer fires once the click has entered the dialog's modal loop. It records what the
        // dialog shows, then rejects or selects a name and presses Save. The click returns only
        // after the dialog closes, so seen is filled before it is returned. The child names are
        // those of Qt's own widget-based dialog, so the dialog must not be a native one.
        auto runDialog = [&](const QString& chooseName) {
            TSeen seen;
            QTimer::singleShot(0, [&] {
                QFileDialog* dialog = Control<QFileDialog>("SaveDialog1");
                seen.title = dialog->windowTitle();
                seen.directory = dialog->directory().absolutePath();
                seen.filters = dialog->nameFilters();
                seen.suffix = dialog->defaultSuffix();
                seen.fileField = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
                seen.filterShown =
                    dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->itemText(0);
                if (chooseName.isEmpty()) {
                    dialog->reject();
                } else {
                    dialog->selectFile(chooseName);
                    dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))
                        ->button(QDialogButtonBox::Save)
                        ->click();
                }
            });
            Control<QPushButton>("BitBtn4a")->click();
            return seen;
        };

        // An existing file is offered again; the dialog opens in its folder.
        Control<QLineEdit>("Edit4a")->setText(Q(existing));
        TSeen seen = runDialog(documents + "/link");
        QCOMPARE(seen.title, QString::fromUtf8("中間ﾌｧｲﾙの指定"));
        QCOMPARE(seen.fileField, QStringLiteral("renketsu.xml"));
        QCOMPARE(seen.directory, Q(tree->Sub("documents/old")));
        QCOMPARE(seen.filterShown, QString::fromUtf8("中間ﾌｧｲﾙ (*.xml)"));
        // Two filters are offered; only the first is checked by its text.
        QCOMPARE(seen.filters.size(), 2);
        QCOMPARE(seen.suffix, QStringLiteral("xml"));
        QCOMPARE(Control<QLineEdit>("Edit4a")->text(),
                 documents + "/link.xml"); // the default extension is added

        // A file that doesn't exist is not offered; the dialog opens in the documents folder.
        seen = runDialog(QString());
        QCOMPARE(seen.fileField, QString());
        QCOMPARE(seen.directory, documents);
        QCOMPARE(Control<QLineEdit>("Edit4a")->text(),
                 documents + "/link.xml"); // cancelled: unchanged
    }

    // ---- Ending the wizard -----------------------------------------------------------------------

    void cancelAsksAndEndsOnlyOnYes() {
        Open();
        Next();
        QVERIFY(form->UseDataSet(MakeDataSet("data/0001", {})));
        const std::string systemDb = JoinPath(AppSettings().systemFolder, TDM::kSystemDbFile);
        // The logon of operator 101 left exactly one row in LOGONUSERLIST.
        QCOMPARE(CountRows(systemDb, "SELECT COUNT(*) FROM LOGONUSERLIST"), 1);

        // The recorder answers the next box with No instead of showing it.
        recorder->QueueAnswer(mrNo);
        QTest::mouseClick(Control<QPushButton>("btnCancel"), Qt::LeftButton);
        QCOMPARE(BoxTexts(), std::vector<std::string>{kCancelQuestion});
        QCOMPARE(recorder->Boxes()[0].type, TMsgDlgType::Information);
        QVERIFY((recorder->Boxes()[0].buttons == std::vector<TMsgDlgBtn>{TMsgDlgBtn::Yes, TMsgDlgBtn::No}));
        QVERIFY(form->isVisible());
        // With No the wizard keeps running: it stays visible with result code 2, logged on and
        // connected.
        QCOMPARE(form->ResultCode(), 2);
        QVERIFY(form->DataConnected() && form->LoggedOn());
        QVERIFY(DM().IBDatabaseDAT.Connected());

        recorder->QueueAnswer(mrYes);
        QTest::mouseClick(Control<QPushButton>("btnCancel"), Qt::LeftButton);
        // The second click asked the same question again, now answered Yes; the window ends with
        // result code 1 and everything is released.
        QCOMPARE(recorder->Boxes().size(), size_t(2));
        QVERIFY(!form->isVisible());
        QCOMPARE(form->ResultCode(), 1);
        ExpectCleanedUp(systemDb);
    }

    void closeBoxEndsWithoutAskingAndCleansUp() {
        Open();
        Next();
        QVERIFY(form->UseDataSet(MakeDataSet("data/0001", {})));
        std::vector<std::string> closedRecords;
        // Records each data set record that DM reports as closed, so the test can count them.
        DM().onRecordClosed = [&](const std::string& folder, bool) { closedRecords.push_back(folder); };
        // The user database went away meanwhile: it is connected again to be closed properly.
        DM().IBDatabaseDAT.Close();
        const std::string systemDb = JoinPath(AppSettings().systemFolder, TDM::kSystemDbFile);
        form->windowHandle()->close();
        QVERIFY(!form->isVisible());
        QVERIFY(recorder->Boxes().empty());
        QCOMPARE(form->ResultCode(), 1);
        // Exactly one close is reported, for the data set's folder, even though its database had
        // been closed beforehand.
        QVERIFY(closedRecords == std::vector<std::string>{tree->Sub("data/0001")});
        ExpectCleanedUp(systemDb);
    }

private:
    // The window after the start-up and a real logon of operator 101.
    void Open(const std::vector<std::string>& args = {}) {
        form = std::make_unique<TForm1>(args);
        QVERIFY(!form->Terminated());
        // StartupInitialize fills AppSettings, including the systemFolder read next; the system
        // database is then built fresh inside it.
        QVERIFY(form->StartupInitialize());
        const std::string systemFolder = AppSettings().systemFolder;
        QVERIFY(ForceDirectories(systemFolder));
        const std::string systemDb = JoinPath(systemFolder, TDM::kSystemDbFile);
        test::MakeSystemDatabase(systemDb);
        // The operator may open every data set (the per-operator restriction is off).
        test::ExecOn(systemDb, {"INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD, JIMUSHO, "
                                "MYNUMBER_ADM) VALUES (10000, 101, '山田　花子', 3, 'pass', 1, 0)",
                                "INSERT INTO SYSTEMINI (REC, RESERVE1) VALUES (20, 1)"});
        // The form calls this callback instead of asking for a logon; it succeeds only when
        // RunLogon accepts operator 101 with the password inserted above.
        form->SetLogon([] {
            TLogonInput input;
            input.code = "101";
            input.password = "pass";
            return RunLogon(input) == TLogonOutcome::Accepted;
        });
        form->show();
        // The logon runs after the window is shown and events are processed, so LoggedOn is polled
        // until it turns true.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(form->LoggedOn());
        QVERIFY(!form->EndRequested());
        QVERIFY(recorder->Boxes().empty());
    }

    // A data set folder with its user database and company row.
    std::string MakeDataSet(const std::string& relative, const TCompany& c) {
        // Builds the user database in the folder and inserts one ACCDEF1 row with REC 1. The
        // values are pasted into the SQL, and SIME is always 99.
        const std::string folder = tree->Sub(relative);
        ForceDirectories(folder);
        const std::string path = JoinPath(folder, TDM::kUserDbFile);
        test::MakeUserDatabase(path);
        TFbDatabase db;
        test::OpenAsDbUser(db, path);
        test::Exec(
            db, {"INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, SHOUGOU, NENDO, KISHU, KIMATU, KAISI, SIME, "
                 "KAISINO, TAXDEFUH) VALUES (1, " +
                 std::to_string(c.dataType) + ", " + std::to_string(c.codeType) + ", '" + c.name + "', " +
                 std::to_string(c.nendo) + ", '" + c.kishu + "', '" + c.kimatu + "', '" + c.kaisi +
                 "', 99, " + std::to_string(c.kaisiNo) + ", " + std::to_string(c.taxDefUH) + ")"});
        db.Close();
        return folder;
    }

    void OpenOnConditionsPage(const TCompany& company) {
        // Builds the data set with the given company, logs on, chooses the data set on page2 and
        // moves to page3, failing if page3 is not reached.
        const std::string folder = MakeDataSet("data/0001", company);
        Open();
        Next();
        QVERIFY(form->UseDataSet(folder));
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page3"));
    }

    TxKikanPanel16& KikanPanel3a() { return *Control<TxKikanPanel16>("xKikanPanel3a"); }

    // Clicks the centre of the cell's rectangle, in the panel's own coordinates.
    void ClickCell(int cell) {
        QTest::mouseClick(Control<TxKikanPanel16>("xKikanPanel3a"), Qt::LeftButton, {},
                          KikanPanel3a().Cell(cell).rect.center());
    }
    // Real mouse clicks on Next and Back, so the page checks run as they do for a user.
    void Next() { QTest::mouseClick(Control<QPushButton>("Button2"), Qt::LeftButton); }
    void Back() { QTest::mouseClick(Control<QPushButton>("Button1"), Qt::LeftButton); }

    // The texts of all boxes recorded since init or the last Clear, in order.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const TMessageBox& box : recorder->Boxes())
            texts.push_back(box.text);
        return texts;
    }

    // After the wizard ends, the data set is disconnected, the operator is logged off, both DM
    // databases are closed and the logon row is gone.
    void ExpectCleanedUp(const std::string& systemDb) {
        QVERIFY(!form->DataConnected());
        QVERIFY(!form->LoggedOn());
        QVERIFY(!DM().IBDatabaseDAT.Connected());
        QVERIFY(!DM().IBDatabaseDEF.Connected());
        QCOMPARE(CountRows(systemDb, "SELECT COUNT(*) FROM LOGONUSERLIST"), 0);
    }

    // Owned by the test and removed last in cleanup, after the form and settings that use its
    // files.
    std::unique_ptr<test::TempTree> tree;
    // A control of the window, found by its object name.
    template <class T> T* Control(const char* name) const { return test::Child<T>(form.get(), name); }

    // Destroying the form stores its settings and releases the logon; cleanup resets it first.
    std::unique_ptr<TForm1> form;
    // Owned by the message service; cleanup releases it by setting the service to nullptr.
    TMessageRecorder* recorder = nullptr;
};

// Creates the application object before the tests, so widgets can be built and shown.
QTEST_MAIN(WizardPagesTest)
#include "WizardPagesTest.moc"
