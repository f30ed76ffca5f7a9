// The shared-data chooser as real widgets on an installation made by the rendo tool, with two folders
// of the test's tree declared shared drives: the drive list, the list read from the mirror or rebuilt
// from the folders, sorting and its stored order, choosing and the refusals, and the details dialog.
#include "dataselect/ui/ServerSentakuBox.h"
#include "app/Form1.h"
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuRows.h"
#include "dataselect/Logon.h"
#include "dataselect/ui/DataSentakuModel.h"
#include "dataselect/ui/DataSyosaiInfoBox.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbQuery.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <functional>

using namespace shosei;

namespace {

// Converts a UTF-8 std::string to QString, so that tree paths and names from the data sets can be
// compared with model texts and header labels.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// These are the exact refusal texts that rowsThatCannotBeChosenAreRefusedWithTheirMessage expects:
// one for an area a computer holds, one for a folder gone from the drive, and one ending the
// status block of a damaged data set. Lines inside a box are separated by \r, as the recorded
// boxes carry them.
constexpr const char* kMayBeMade = "この領域は、現在データが作成されている可能性があるため選択できません。";
constexpr const char* kGone =
    "共有サーバーが起動していない、接続が切断されている または "
    "共有サーバー上のデータ領域が削除された可能性があります。\r"
    "共有サーバーが起動している場合は [更新]ボタンを押しデータリストの再作成を行って下さい。";
constexpr const char* kDamaged =
    "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
    "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";

// Runs `act` on the first modal dialog of type T that shows.
template <class T> void WhenModalShows(const std::function<void(T&)>& act) {
    // A modal dialog's exec blocks the calling test, so the test must queue the action first. A
    // parentless timer then polls every 20 ms, and its ticks run inside the dialog's own event
    // loop.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        // This skips a tick when nothing is modal, when the modal widget is of another type, or
        // when the dialog is not yet visible to receive keys.
        if (!dialog || !dialog->isVisible()) return;
        // The timer is stopped before act runs, because act may spin an event loop (a key click, a
        // nested dialog) in which a still-running timer could fire and act again.
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

} // namespace

// One installation, one shared data set made by rendo and one logged-on main form serve the whole
// run. Each case rebuilds the other folders in init and gets a fresh chooser from OpenBox; the
// recorder stands in for every message box.
class ServerSentakuBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The tree becomes the environment first, so every later path and setting lands inside it.
        // Three drive folders get a QvShare, but only S and T are declared, which leaves U for a
        // case to mount later.
        tree = std::make_unique<test::TempTree>();
        tree->UseAsEnvironment();
        for (const char* drive : {"s/QvShare", "t/QvShare", "u/QvShare"})
            ForceDirectories(tree->Sub(drive));
        // The drive list looks like "S=<tree>/s;T=<tree>/t". It is kept because cases change
        // SHOSEI_SHARED_DRIVES and init restores it.
        drives = "S=" + tree->Sub("s") + ";T=" + tree->Sub("t");
        ::setenv("SHOSEI_SHARED_DRIVES", drives.c_str(), 1);
        inst = tree->Sub("inst");
        // rendo init builds the installation, and its env.sh is loaded before add-data. add-data
        // gets the drive list explicitly and must print the folder it made, sv0001 on S.
        const test::TProcessRun init = test::RunRendo(tree->Path(), {"init", inst});
        QVERIFY2(init.code == 0, init.err.c_str());
        test::UseInstallationEnvironment(JoinPath(inst, "env.sh"));
        const std::string description = tree->Write(
            "aoba.json",
            "{\"template\": \"corporation\", \"company\": {\"ENTTEXT\": \"アオバ商事\", \"SHOUGOU\": "
            "\"アオバ商事\", \"SCODE1\": \"AB01\", \"NENDO\": 3, \"KISHU\": \"2024-01-01\", "
            "\"KIMATU\": \"2024-12-31\"}}");
        const test::TProcessRun add = test::RunRendo(tree->Path(), {"add-data", description, "--shared", "S"},
                                                     {}, {{"SHOSEI_SHARED_DRIVES", drives}});
        QVERIFY2(add.code == 0, add.err.c_str());
        aoba = tree->Sub("s/QvShare/sv0001");
        QCOMPARE(add.out, aoba + "\n");

        // A raw pointer is kept after ownership passes to SetMessageService. It stays valid until
        // cleanupTestCase resets the service to null.
        recorder = new TMessageRecorder;
        SetMessageService(std::unique_ptr<TMessageService>(recorder));
        form = std::make_unique<TForm1>(std::vector<std::string>{});
        QVERIFY(form->StartupInitialize());
        // The logon runs with operator code 10 and password demo once the form is shown.
        // QTRY_VERIFY waits for it, and it must leave no message box.
        form->SetLogon([] {
            TLogonInput input;
            input.code = "10";
            input.password = "demo";
            return RunLogon(input) == TLogonOutcome::Accepted;
        });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(form->LoggedOn());
        QVERIFY(recorder->Boxes().empty());
    }

    // Every case starts from the same drives, an empty mirror and no stored order of the chooser.
    void init() {
        ::setenv("SHOSEI_SHARED_DRIVES", drives.c_str(), 1);
        // sv0001, made by rendo, is never removed. Every other folder is deleted and rebuilt, so
        // each case sees sv0002 (free, code B002), sv0003 (empty), sv0004 (empty but locked by
        // computer "other"), sv0005 (consolidated, children a and b, with b damaged) and tv0001 on
        // T.
        for (const char* folder : {"s/QvShare/sv0002", "s/QvShare/sv0003", "s/QvShare/sv0004",
                                   "s/QvShare/sv0005", "s/QvShare/sv0009", "t/QvShare/tv0001"})
            std::filesystem::remove_all(tree->Sub(folder));
        FakeDataSet("s/QvShare/sv0002", "B002", "ベータ", 0, dsFree);
        ForceDirectories(tree->Sub("s/QvShare/sv0003")); // an empty area
        ForceDirectories(tree->Sub("s/QvShare/sv0004")); // an empty area a computer holds
        tree->Write("s/QvShare/sv0004/qvshare.lock",
                    "COMPUTER=other\nPLACE=/elsewhere\nOPCODE=100010\nOPERATOR=田中\nPROCESS=1\n");
        // A consolidated data set whose second distributed data set is damaged.
        FakeDataSet("s/QvShare/sv0005", "G005", "合算グループ", 1, dsFree);
        FakeDataSet("s/QvShare/sv0005/a", "G005", "本店", 0, dsFree);
        FakeDataSet("s/QvShare/sv0005/b", "G005", "支店", 0, dsDamaged);
        ForceDirectories(tree->Sub("t/QvShare/tv0001"));
        // Emptying both mirror tables makes opening rebuild the list from the folders. Deleting
        // the LISTTYPE 1 row of KENSAKUJYOKEN drops the chooser's stored search and sort.
        test::ExecOn(SystemDb(), {"DELETE FROM SERVERDATALIST", "DELETE FROM CHILD_SERVERDATALIST",
                                  "DELETE FROM KENSAKUJYOKEN WHERE LISTTYPE=1"});
        // zenkaiDrive is cleared so no last drive is preselected, and kyoyuListAuto 0 turns off
        // the rebuild at every opening.
        SysDef().zenkaiDrive.clear();
        SysDef().kyoyuListAuto = 0;
        recorder->Clear();
    }

    void cleanup() {
        // box is a QPointer, so this deletes nothing when no chooser was opened or the chooser has
        // already been destroyed.
        delete box.data();
        recorder->Clear();
    }

    void cleanupTestCase() {
        // The form goes before DestroyDM, and the globals are reset before the tree, because the
        // installation and its database files live in the tree.
        form.reset();
        DestroyDM();
        ResetFbErrorReporterForTest();
        SetMessageService(nullptr);
        AppSettings() = TAppSettings{};
        AccInfo() = TAccInfo{};
        SysDef() = TSysDefRec{};
        ::unsetenv("SHOSEI_SHARED_DRIVES");
        tree.reset();
    }

    // ---- Drives -------------------------------------------------------------------------------------

    void driveListOpensAtTheLastSharedDriveAndTakesInNewlyConnectedOnes() {
        // T: is stored as the last drive, so opening preselects it. Only S and T are declared,
        // which gives two entries.
        SysDef().zenkaiDrive = "T:";
        OpenBox();
        QCOMPARE(box->DriveList()->count(), 2);
        // An entry is the drive letter, two spaces, then the drive root.
        QCOMPARE(box->DriveList()->currentText(), Q("T:  " + tree->Sub("t")));
        QCOMPARE(Folders(), (QStringList{"tv0001"}));
        // Another drive: its list, rebuilt from its folders since its mirror is empty.
        box->DriveList()->setCurrentIndex(0);
        // Children a and b follow their parent sv0005 in the default folder order.
        QCOMPARE(Folders(), (QStringList{"sv0001", "sv0002", "sv0003", "sv0004", "sv0005", "a", "b"}));
        QCOMPARE(Cell(0, colName), QString::fromUtf8("アオバ商事"));

        // No dialog of the system connects a drive here; a drive mounted meanwhile is taken in.
        ::setenv("SHOSEI_SHARED_DRIVES", (drives + ";U=" + tree->Sub("u")).c_str(), 1);
        // The assignment button's system call fails and reports so, yet the drives are read again.
        // The newly declared U appears as a third entry while the current drive stays on S with
        // its seven rows.
        QTest::mouseClick(box->ButtonNamed("btnKyoyuWariate"), Qt::LeftButton);
        QCOMPARE(BoxTexts(),
                 (QStringList{QString::fromUtf8(
                     "ネットワークドライブの割り当てAPIの呼び出しに失敗しました。\rOSの機能からネットワー"
                     "クドライブの割り当てを行って下さい。")}));
        QCOMPARE(box->DriveList()->count(), 3);
        QCOMPARE(box->DriveList()->currentText(), Q("S:  " + tree->Sub("s")));
        QCOMPARE(Folders().size(), 7);
        box->close();

        // Without a last drive the first one is shown.
        SysDef().zenkaiDrive.clear();
        OpenBox();
        QCOMPARE(box->DriveList()->currentIndex(), 0);
    }

    void withoutSharedDrivesTheListSaysSoAndOffersNothing() {
        ::setenv("SHOSEI_SHARED_DRIVES", ("S=" + tree->Sub("inst")).c_str(), 1); // no QvShare there
        OpenBox();
        QCOMPARE(box->DriveList()->count(), 1);
        QCOMPARE(box->DriveList()->currentText(), QString::fromUtf8("[QvShare]が見つかりません"));
        QVERIFY(!box->DriveList()->isEnabled());
        QCOMPARE(box->Model()->rowCount(), 0);
        QVERIFY(!box->KeyButton(Qt::Key_F12)->isEnabled());
        QVERIFY(!box->KeyButton(Qt::Key_F4)->isEnabled());
        QVERIFY(recorder->Boxes().empty());
        QTest::keyClick(box->Grid(), Qt::Key_F8);
        QCOMPARE(BoxTexts(), (QStringList{QString::fromUtf8("共有データリストが表示されていません。")}));
    }

    // ---- The list -----------------------------------------------------------------------------------

    void theMirrorIsListedAsItIsUnlessEmptyOrTheAutomaticUpdateIsOn() {
        // The mirror is empty here, so this opening rebuilds it from the folders. Row 2 is the
        // empty sv0003, which gets the empty-area name and a period of only "～".
        OpenBox(); // the empty mirror is rebuilt at opening
        QCOMPARE(Folders().size(), 7);
        QCOMPARE(Cell(1, colName), QString::fromUtf8("ベータ"));
        QCOMPARE(Cell(2, colName), QString::fromUtf8("空き領域"));
        QCOMPARE(Cell(2, colKikan), QString::fromUtf8("～"));
        // The shared column marks only the data set a computer holds.
        QVERIFY(!Icon(0, colShared));
        QVERIFY(Icon(3, colShared));
        box->close();

        // A folder made on the drive since: the mirror is listed as it is.
        ForceDirectories(tree->Sub("s/QvShare/sv0009"));
        OpenBox();
        QVERIFY(!Folders().contains("sv0009"));
        // "更新" asks, and only a yes reads the folders again.
        recorder->QueueAnswer(mrNo);
        QTest::mouseClick(box->ButtonNamed("btnRefresh"), Qt::LeftButton);
        QCOMPARE(BoxTexts(),
                 (QStringList{QString::fromUtf8("データリストの更新をおこないます。\rよろしいですか？")}));
        QVERIFY(!Folders().contains("sv0009"));
        recorder->Clear();
        QTest::mouseClick(box->ButtonNamed("btnRefresh"), Qt::LeftButton);
        QVERIFY(Folders().contains("sv0009"));
        box->close();

        // With the automatic update the folders are read at every opening.
        std::filesystem::remove_all(tree->Sub("s/QvShare/sv0009"));
        OpenBox();
        QVERIFY(Folders().contains("sv0009"));
        box->AutoUpdate()->click();
        QCOMPARE(SysDef().kyoyuListAuto, 1);
        box->close();
        OpenBox();
        QVERIFY(!Folders().contains("sv0009"));
    }

    void refreshingDuringASearchTellsThatTheSearchEnds() {
        // A stored search for this operator (list type 1, in use, data code 'B') makes opening
        // list only sv0002. Refresh then asks with the search-ends wording, lists all seven rows
        // again and disables the search-release button.
        test::ExecOn(SystemDb(),
                     {"INSERT INTO KENSAKUJYOKEN (OPCODE, LISTTYPE, JYOKENUSE, DATACODE) VALUES (" +
                      std::to_string(AppSettings().opCode) + ", 1, 1, 'B')"});
        OpenBox();
        QCOMPARE(Folders(), (QStringList{"sv0002"}));
        QVERIFY(box->ButtonNamed("btnKensakuKaijo")->isEnabled());
        QTest::mouseClick(box->ButtonNamed("btnRefresh"), Qt::LeftButton);
        QCOMPARE(BoxTexts(),
                 (QStringList{QString::fromUtf8("データリストの更新をおこないます。検索実行中のため検索"
                                                "は解除されます。\rよろしいですか？")}));
        QCOMPARE(Folders().size(), 7);
        QVERIFY(!box->ButtonNamed("btnKensakuKaijo")->isEnabled());
    }

    void headerClicksSortTheListAndTheOrderIsStoredOnClose() {
        OpenBox();
        // By default the list sorts by folder, ascending, and the header shows a ▲ mark.
        QCOMPARE(box->SortColumn(), int(colFolder));
        QCOMPARE(Header(colFolder), QString::fromUtf8("データフォルダ▲"));
        // Clicking the sorted column reverses it. Children a and b still stay right below their
        // parent sv0005.
        ClickHeader(colFolder);
        QCOMPARE(Folders(), (QStringList{"sv0005", "a", "b", "sv0004", "sv0003", "sv0002", "sv0001"}));
        ClickHeader(colName);
        // Named data sets by name, the empty areas after them by folder.
        QCOMPARE(Folders(), (QStringList{"sv0001", "sv0002", "sv0005", "a", "b", "sv0003", "sv0004"}));
        ClickHeader(colName);
        QCOMPARE(Folders(), (QStringList{"sv0005", "a", "b", "sv0002", "sv0001", "sv0003", "sv0004"}));
        QCOMPARE(Header(colName), QString::fromUtf8("データ名  ▼"));
        // A click on the number column is ignored, and the sort stays on name.
        ClickHeader(colNo); // the mirror has no order of its own numbers
        QCOMPARE(box->SortColumn(), int(colName));
        // The search by code works as in the data selection.
        QTest::keyClick(box->Grid(), Qt::Key_B);
        QTRY_VERIFY_WITH_TIMEOUT(!box->SearchLabel()->isVisible(), 3000);
        QCOMPARE(Cell(box->Grid()->currentIndex().row(), colCode), QStringLiteral("B002"));
        box->close();
        // Closing stores SORTCOL 1 and SORTTYPE 1, and the next opening restores name-descending
        // with sv0005 first.
        QCOMPARE(StoredSort(), (std::vector<int>{1, 1})); // the name column is stored as 1, descending

        OpenBox();
        QCOMPARE(box->SortColumn(), int(colName));
        QVERIFY(box->Descending());
        QCOMPARE(Folders().front(), QStringLiteral("sv0005"));
    }

    // ---- Choosing -----------------------------------------------------------------------------------

    void choosingANamedDataSetHandsBackItsSharedFolderAndName() {
        SysDef().zenkaiDrive = "T:";
        // Opened as the data selection opens it; the drive is changed and a row chosen with Enter.
        WhenModalShows<TServerSentakuBox>([this](TServerSentakuBox& chooser) {
            chooser.DriveList()->setCurrentIndex(0);
            chooser.Grid()->setCurrentIndex(chooser.Model()->index(1, colCode));
            QTest::keyClick(chooser.Grid(), Qt::Key_Return);
        });
        std::string folder, name;
        // Execute returns true with the chosen folder and name, and it records S: as the last
        // drive.
        QVERIFY(TServerSentakuBox::Execute(nullptr, folder, name));
        QCOMPARE(Q(folder), Q(tree->Sub("s/QvShare/sv0002")));
        QCOMPARE(Q(name), QString::fromUtf8("ベータ"));
        QCOMPARE(Q(SysDef().zenkaiDrive), QStringLiteral("S:"));
        QVERIFY(recorder->Boxes().empty());

        // Cancelled: nothing is handed back.
        WhenModalShows<TServerSentakuBox>(
            [](TServerSentakuBox& chooser) { QTest::keyClick(chooser.Grid(), Qt::Key_Escape); });
        // The folder is cleared before the call so that staying empty shows Escape wrote nothing
        // back.
        folder.clear();
        QVERIFY(!TServerSentakuBox::Execute(nullptr, folder, name));
        QVERIFY(folder.empty());
    }

    void rowsThatCannotBeChosenAreRefusedWithTheirMessage() {
        OpenBox();
        // sv0002 is removed after the list is loaded, so the chooser still lists it and only finds
        // it gone at choice time.
        std::filesystem::remove_all(tree->Sub("s/QvShare/sv0002")); // behind the mirror's back
        struct Case {
            QString folder;
            QString box;
        } cases[] = {
            {"sv0004", QString::fromUtf8(kMayBeMade)},
            {"sv0002", QString::fromUtf8(kGone)},
            {"sv0005", Q("選択データの状態\r【データフォルダ】\r　" + tree->Sub("s/QvShare/sv0005") +
                         "\r\r【オペレータ】\r　\r\r【オペレータ名】\r　\r\r" + kDamaged)},
        };
        // Each refused F12 records exactly one box and keeps the chooser open. The sv0005 case
        // shows the status block with empty operator fields, then the damaged text, because its
        // child b is damaged.
        for (const Case& c : cases) {
            recorder->Clear();
            SelectFolder(c.folder);
            QTest::keyClick(box->Grid(), Qt::Key_F12);
            QCOMPARE(BoxTexts(), (QStringList{c.box}));
            QVERIFY(box->isVisible());
        }
        // A distributed data set is chosen only with its parent.
        recorder->Clear();
        // Child row a cannot be chosen on its own. F12 and F5 are disabled, Enter does nothing, no
        // box shows, and SharedFolder stays empty.
        SelectFolder("a");
        QVERIFY(!box->KeyButton(Qt::Key_F12)->isEnabled());
        QVERIFY(!box->KeyButton(Qt::Key_F5)->isEnabled());
        QTest::keyClick(box->Grid(), Qt::Key_Return);
        QVERIFY(box->isVisible());
        QVERIFY(recorder->Boxes().empty());
        QVERIFY(box->SharedFolder().empty());
    }

    // ---- Details, editing keys, printing ------------------------------------------------------------

    void informationOpensTheDetailsAsTheChoosersReadOnlyCaller() {
        OpenBox();
        SelectFolder("sv0001");
        TSyosaiParams shown;
        // The details dialog gets callerKind 1, read-only, and the chosen folder and name, and its
        // view is read-only too. Escape closes it without a box.
        WhenModalShows<TDataSyosaiInfoBox>([&shown](TDataSyosaiInfoBox& details) {
            shown = details.params;
            QVERIFY(details.View().readOnly);
            QTest::keyClick(&details, Qt::Key_Escape);
        });
        QTest::mouseClick(box->ButtonNamed("btnInfo"), Qt::LeftButton);
        QCOMPARE(shown.callerKind, 1);
        QVERIFY(shown.readOnly);
        QCOMPARE(Q(shown.folder), Q(aoba));
        QCOMPARE(Q(shown.dataName), QString::fromUtf8("アオバ商事"));
        QVERIFY(recorder->Boxes().empty());

        // An in-use mark left on the shared data set is cleared there: STATUS 1 in the shared folder.
        SetStatus(aoba, dsInUse);
        WhenModalShows<TDataSyosaiInfoBox>([](TDataSyosaiInfoBox& details) {
            auto* clear = details.findChild<QCheckBox*>("chkStatusClear");
            QVERIFY(clear && clear->isVisibleTo(&details));
            clear->setChecked(true);
            QTest::mouseClick(details.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
        });
        QTest::mouseClick(box->ButtonNamed("btnInfo"), Qt::LeftButton);
        QCOMPARE(TIniFile(TDataInfomation::IniFileName(aoba)).ReadInteger("DATASTS", "STATUS", 0),
                 int(dsFree));
        QVERIFY(box->isVisible());
        QCOMPARE(Q(ExtractFileName(box->CurrentRec()->PASNAME)), QStringLiteral("sv0001"));
        QVERIFY(recorder->Boxes().empty());
    }

    void deletingIsCheckedHereAndPrintingIsNotAvailable() {
        // F5 on an in-use data set records one box: the status block for that folder, ending in
        // the in-use text.
        SetStatus(tree->Sub("s/QvShare/sv0002"), dsInUse);
        OpenBox();
        SelectFolder("sv0002");
        QTest::keyClick(box->Grid(), Qt::Key_F5);
        QCOMPARE(BoxTexts().size(), 1);
        QVERIFY(BoxTexts()[0].startsWith(
            Q("選択データの状態\r【データフォルダ】\r　" + tree->Sub("s/QvShare/sv0002"))));
        QVERIFY(
            BoxTexts()[0].endsWith(QString::fromUtf8("このデータは、使用中のため処理がおこなえません。")));
        // A data set a computer holds is that computer's work.
        recorder->Clear();
        // For sv0004 the box names the computer in its lock file and refuses the work.
        SelectFolder("sv0004");
        QTest::keyClick(box->Grid(), Qt::Key_F5);
        QCOMPARE(BoxTexts().size(), 1);
        QVERIFY(BoxTexts()[0].contains("other"));
        QVERIFY(BoxTexts()[0].endsWith(QString::fromUtf8("処理がおこなえません。")));

        // F2 copies, then pastes until ESC ends the paste mode; the dialog stays open.
        SelectFolder("sv0001");
        // F2 copies sv0001 and switches to paste mode, relabelling the key. Escape ends only the
        // paste mode, restores the label and leaves the chooser open.
        QTest::keyClick(box->Grid(), Qt::Key_F2);
        QVERIFY(box->PasteMode());
        QCOMPARE(box->KeyButton(Qt::Key_F2)->text(), QString::fromUtf8("F2:貼り付け"));
        QTest::keyClick(box->Grid(), Qt::Key_Escape);
        QVERIFY(!box->PasteMode());
        QVERIFY(box->isVisible());
        QCOMPARE(box->KeyButton(Qt::Key_F2)->text(), QString::fromUtf8("F2:コピー"));

        recorder->Clear();
        // F8 always answers that the shared list cannot be printed here.
        QTest::keyClick(box->Grid(), Qt::Key_F8);
        QCOMPARE(
            BoxTexts(),
            (QStringList{QString::fromUtf8("共有データリストの印刷は、このプログラムでは行えません。")}));
    }

    // Renders the chooser to the folder SHOSEI_SCREENS names (docs/screens).
    void screenshot() {
        // Without SHOSEI_SCREENS the case is skipped, so normal runs write no image.
        const QByteArray folder = qgetenv("SHOSEI_SCREENS");
        if (folder.isEmpty()) QSKIP("set SHOSEI_SCREENS to a folder to render the chooser");
        OpenBox();
        QVERIFY(box->grab().save(QString::fromUtf8(folder) + "/shared-chooser.png"));
    }

private:
    // This is the installation's system database, which holds the mirror tables and the stored
    // search and sort that cases clear or read.
    std::string SystemDb() const { return JoinPath(inst, "appdata/Quorvis/data/qvaccdef.fdb"); }

    // A data folder with a stand-in data file and its information file.
    void FakeDataSet(const std::string& relative, const std::string& code, const std::string& name,
                     int gassan, int status) {
        // The data file only holds a line of text, and the name and code the list shows come from
        // the information-file keys written below it.
        tree->Write(relative + "/qvacc.fdb", "data of " + relative);
        TIniFile ini(TDataInfomation::IniFileName(tree->Sub(relative)));
        ini.WriteInteger("DATASTS", "STATUS", status);
        ini.WriteString("DATAINFO", "DATALISTNAME", name);
        ini.WriteString("DATAINFO", "SHOUGOU", name);
        ini.WriteString("DATAINFO", "CODE", code);
        ini.WriteInteger("DATAINFO", "NENDO", 2);
        ini.WriteString("DATAINFO", "KISHU", "2024/04/01");
        ini.WriteString("DATAINFO", "KIMATU", "2025/03/31");
        // GASSANKBN 1 marks a consolidated parent such as sv0005, and status takes dsFree or
        // dsDamaged.
        ini.WriteInteger("DATAINFO", "GASSANKBN", gassan);
        ini.Save();
    }
    // Only STATUS is rewritten, so the name, code and period already in the file stay.
    void SetStatus(const std::string& folder, int status) {
        TIniFile ini(TDataInfomation::IniFileName(folder));
        ini.WriteInteger("DATASTS", "STATUS", status);
        ini.Save();
    }

    // Each call builds a new chooser, so stored settings and the mirror are read afresh. The list
    // is loaded before show, and the helper waits for exposure so clicks and keys reach the
    // widgets.
    void OpenBox() {
        delete box.data();
        box = new TServerSentakuBox;
        box->LoadList();
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
    }
    // Returns the last path part of each row's PASNAME in model order, so children appear as plain
    // "a" and "b".
    QStringList Folders() const {
        QStringList names;
        for (int row = 0; row < box->Model()->rowCount(); ++row)
            names << Q(ExtractFileName(box->Model()->Rec(row).PASNAME));
        return names;
    }
    void SelectFolder(const QString& name) {
        // A QVERIFY failure here returns only from this helper. The row is selected on the code
        // column.
        const int row = static_cast<int>(Folders().indexOf(name));
        QVERIFY(row >= 0);
        box->Grid()->setCurrentIndex(box->Model()->index(row, colCode));
    }
    QString Cell(int row, int column) const { return box->Model()->index(row, column).data().toString(); }
    bool Icon(int row, int column) const {
        // True when the cell has a non-null decoration icon.
        return !box->Model()->index(row, column).data(Qt::DecorationRole).value<QIcon>().isNull();
    }
    QString Header(int column) const {
        return box->Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    void ClickHeader(int column) {
        QHeaderView* header = box->Grid()->horizontalHeader();
        // Clicks 5 px into the section at half the header's height, a real mouse click, so the
        // chooser's own header handler sorts.
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // Reads the chooser's stored sort for the current operator. The vector stays empty when no
    // LISTTYPE 1 row exists.
    std::vector<int> StoredSort() {
        std::vector<int> sort;
        InTransaction(DM().IBTransactionDEF, [&] {
            TFbQuery q(DM().IBTransactionDEF);
            q.SetSQL("SELECT SORTCOL, SORTTYPE FROM KENSAKUJYOKEN WHERE OPCODE=:OPCODE AND LISTTYPE=1");
            q.ParamByName("OPCODE").SetInteger(AppSettings().opCode);
            q.Open();
            if (!q.Eof()) sort = {q.Field(0).AsInteger(), q.Field(1).AsInteger()};
            q.Close();
        });
        return sort;
    }
    // Returns the recorded box texts in the order they were shown.
    QStringList BoxTexts() const {
        QStringList texts;
        for (const TMessageBox& b : recorder->Boxes())
            texts << Q(b.text);
        return texts;
    }

    std::unique_ptr<test::TempTree> tree;
    std::string drives, inst, aoba;
    TMessageRecorder* recorder = nullptr;
    std::unique_ptr<TForm1> form;
    // A QPointer, so it turns null when the chooser is destroyed and the deletes in cleanup and
    // OpenBox stay harmless.
    QPointer<TServerSentakuBox> box;
};

// QTEST_MAIN provides the QApplication the widgets need. The moc include is required because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(ServerSentakuBoxTest)
#include "ServerSentakuBoxTest.moc"
