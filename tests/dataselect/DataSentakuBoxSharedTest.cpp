// The selection dialog's shared buttons as real widgets: two installations with their own system
// databases are two computers, a folder of the test's tree is declared their shared drive. This process
// is computer A (the dialog); computer B works through rendo as a process of its own.
#include "app/Form1.h"
#include "core/Sha256.h"
#include "dataselect/DataSentakuRows.h"
#include "dataselect/Logon.h"
#include "dataselect/ui/DataSentakuBox.h"
#include "dataselect/ui/DataSentakuModel.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "forms/SyoriRegistry.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"
#include "support/TempTree.h"

#include <QCheckBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace shosei;

namespace {

namespace fs = std::filesystem;

// The confirmation the acquire button asks first. The tests compare the recorded box texts against
// it, so a change to its wording fails each acquire step that checks the boxes.
const QString kAcquireQuestion = QString::fromUtf8("共有データの取得を行います。よろしいですか？");
const QString kStoreQuestion = QString::fromUtf8("共有データの保管を行います。よろしいですか？");

std::string Hash(const std::string& folder) {
    std::string bytes;
    if (!ReadWholeFile(JoinPath(folder, "qvacc.fdb"), bytes)) return "<none>";
    return Sha256Hex(bytes);
}

std::string Marker(const std::string& sharedFolder) {
    std::string marker;
    return ReadWholeFile(JoinPath(sharedFolder, "qvshare.lock"), marker) ? marker : "<none>";
}

// Truncates the database and fills it with 32768 copies of one byte. The file still exists but is
// no database, so the verification before a store has something to find.
void Garbage(const std::string& folder) {
    std::ofstream(JoinPath(folder, "qvacc.fdb"), std::ios::binary | std::ios::trunc)
        << std::string(32768, '\x5a');
}

} // namespace

// Each test starts from a fresh tree with installations A and B. init builds both, adds one shared
// data set from A and logs A on. cleanup undoes every global the run set, so the next test begins
// from defaults.
class DataSentakuBoxSharedTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        tree = std::make_unique<test::TempTree>();
        // Settings and data of both installations then live inside the temporary tree, not in the
        // user's own folders.
        tree->UseAsEnvironment();
        // The QvShare folder must exist before any data set is added with --shared. The variable
        // that follows maps drive letter S to the tree's drive folder for this process.
        ForceDirectories(tree->Sub("drive/QvShare"));
        ::setenv("SHOSEI_SHARED_DRIVES", ("S=" + tree->Sub("drive")).c_str(), 1);
        // rendo init gives each computer its own installation folder and system database. A
        // nonzero exit stops the test with rendo's error output.
        for (const char* computer : {"A", "B"}) {
            const test::TProcessRun run = test::RunRendo(tree->Path(), {"init", tree->Sub(computer)});
            QVERIFY2(run.code == 0, run.err.c_str());
        }
        const std::string description =
            JoinPath(ExtractFileDir(ExtractFileDir(test::RendoPath())), "data/demo-manufacturing.json");
        // The demo description sits in data/ two folder levels above rendo's binary. Adding it
        // with --shared S puts the data set on the shared drive.
        const test::TProcessRun add = Rendo("A", {"add-data", description, "--shared", "S"});
        QVERIFY2(add.code == 0, add.err.c_str());
        // The shared copy on the drive and A's working copy of the same data set. The tests
        // compare these two by Hash and Marker.
        shared = tree->Sub("drive/QvShare/sv0001");
        work = tree->Sub("A/appdata/Quorvis/data/0001");
        // From here on this process acts as installation A.
        test::UseInstallationEnvironment(JoinPath(tree->Sub("A"), "env.sh"));
        // The message service takes ownership through the unique_ptr. The raw pointer is kept only
        // to read the recorded boxes and queue answers.
        recorder = new TMessageRecorder;
        SetMessageService(std::unique_ptr<TMessageService>(recorder));
        Open();
    }

    void cleanup() {
        // The box is a QPointer, so data() is null once the dialog has freed itself, and the
        // delete then does nothing. The dialog goes before the form and the data module it uses.
        delete box.data();
        form.reset();
        DestroyDM();
        ResetFbErrorReporterForTest();
        SetMessageService(nullptr);
        // Global settings, account info and system definitions are reset so that nothing one test
        // loaded leaks into the next.
        AppSettings() = TAppSettings{};
        AccInfo() = TAccInfo{};
        SysDef() = TSysDefRec{};
        ::unsetenv("SHOSEI_SHARED_DRIVES");
        // The tree goes last, after everything that had files in it open is closed.
        tree.reset();
    }

    // Acquired and stored by the buttons: while B holds the data set A gets a read copy and B's hold
    // stays; once B stored it, A acquires it, changes it and stores the change back.
    void acquireAndStoreASharedRow() {
        // B takes the hold first, so A's acquire meets a data set held on another computer.
        QCOMPARE(Rendo("B", {"share", "acquire", shared, "--operator", "10"}).code, 0);
        OpenBox();
        SelectRec(1);
        // A does not hold slot 1 yet: acquire is enabled and store is not.
        QVERIFY(box->ButtonNamed("btnKyoyuGet")->isEnabled());
        QVERIFY(!box->ButtonNamed("btnKyoyuPut")->isEnabled());
        QTest::mouseClick(box->ButtonNamed("btnKyoyuGet"), Qt::LeftButton);
        // Two boxes appear, the confirmation and then the in-use notice. A still gets a read copy,
        // shown by SHARE_STATUS 1 in its ini, while its KYOYULOCK stays 0.
        QCOMPARE(BoxTexts().size(), qsizetype(2));
        QCOMPARE(BoxTexts()[0], kAcquireQuestion);
        QVERIFY(BoxTexts()[1].contains(QString::fromUtf8("共有データは現在使用されています。")));
        // The lock still names B's data folder, so A's attempt left B's hold in place.
        QVERIFY(Marker(shared).find("PLACE=" + tree->Sub("B/appdata/Quorvis/data") + "\n") !=
                std::string::npos);
        QCOMPARE(CurrentRec().KYOYULOCK, 0);
        QCOMPARE(TIniFile(JoinPath(work, "qvacc.ini")).ReadInteger("DATASTS", "SHARE_STATUS", 0), 1);
        QVERIFY(!box->KeyButton(Qt::Key_F12)->isEnabled()); // not acquired: not chosen
        // Clearing the recorder lets the next comparison see only the boxes of the second attempt.
        recorder->Clear();

        // B's store releases its hold. The hash taken right after is what A must receive.
        QCOMPARE(Rendo("B", {"share", "store", shared, "--operator", "10"}).code, 0);
        const std::string stored = Hash(shared);
        QTest::mouseClick(box->ButtonNamed("btnKyoyuGet"), Qt::LeftButton);
        QCOMPARE(BoxTexts(), QStringList{kAcquireQuestion});
        // A now holds the set: KYOYULOCK is 1, its working copy equals the stored one, and the
        // lock names A's data folder.
        QCOMPARE(CurrentRec().KYOYULOCK, 1);
        QCOMPARE(Hash(work), stored);
        QVERIFY(Marker(shared).find("PLACE=" + tree->Sub("A/appdata/Quorvis/data") + "\n") !=
                std::string::npos);
        // While A holds the set, only store is enabled, and F12 can choose the data set.
        QVERIFY(!box->ButtonNamed("btnKyoyuGet")->isEnabled());
        QVERIFY(box->ButtonNamed("btnKyoyuPut")->isEnabled());
        QVERIFY(box->KeyButton(Qt::Key_F12)->isEnabled());
        recorder->Clear();

        // The working copy is changed directly, so after the store the shared copy must differ
        // from what B stored.
        test::ExecOn(JoinPath(work, "qvacc.fdb"), {"UPDATE ACCDEF1 SET ENTTEXT='Aで変更' WHERE REC=1"});
        QTest::mouseClick(box->ButtonNamed("btnKyoyuPut"), Qt::LeftButton);
        QCOMPARE(BoxTexts(), QStringList{kStoreQuestion});
        // The shared copy is the changed working copy as the verification before the store left it.
        QCOMPARE(Hash(shared), Hash(work));
        QVERIFY(Hash(shared) != stored);
        // Storing releases the hold: the lock file is gone, KYOYULOCK is 0 and acquire is enabled
        // again.
        QCOMPARE(Marker(shared), std::string("<none>"));
        QCOMPARE(CurrentRec().KYOYULOCK, 0);
        QVERIFY(box->ButtonNamed("btnKyoyuGet")->isEnabled());

        // The automatic flag takes the buttons away (the wizard acquires and stores) and is kept with
        // the operator's settings.
        box->findChild<QCheckBox*>("chkKyoyuAuto")->click();
        QVERIFY(!box->ButtonNamed("btnKyoyuGet")->isEnabled());
        QVERIFY(box->KeyButton(Qt::Key_F12)->isEnabled());
        // Closing saves the flag. SysDef is zeroed first and then read back from the system
        // database, so the 1 seen here comes from storage, not memory.
        box->close();
        SysDef().kyoyuAuto = 0;
        QVERIFY(DM().fnGetSysDef());
        QCOMPARE(SysDef().kyoyuAuto, 1);
    }

    // A damaged working copy is never stored back: the verification tells it, marks the row and the
    // shared copy stays as it was, still held here.
    void storeRefusesADamagedWorkingCopy() {
        OpenBox();
        SelectRec(1);
        // Slot 1 is not held by B in this test, so the acquire succeeds and A holds the set.
        QTest::mouseClick(box->ButtonNamed("btnKyoyuGet"), Qt::LeftButton);
        QCOMPARE(CurrentRec().KYOYULOCK, 1);
        const std::string original = Hash(shared);
        recorder->Clear();

        // The damage comes after the acquire, so only the working copy is bad.
        Garbage(work);
        QTest::mouseClick(box->ButtonNamed("btnKyoyuPut"), Qt::LeftButton);
        // Only the damage box appears and no store question, so the verification refuses before
        // the confirmation is asked.
        QCOMPARE(BoxTexts().size(), qsizetype(1));
        QVERIFY(BoxTexts()[0].startsWith(
            QString::fromUtf8("データ検証の結果、このデータは破損している恐れがあります。")));
        // The shared copy is unchanged, the lock is still there, the row carries the damaged
        // status and store is disabled.
        QCOMPARE(Hash(shared), original);
        QVERIFY(Marker(shared) != "<none>");
        QCOMPARE(int(CurrentRec().DATA_STATUS), int(kDataStatusDamaged));
        QVERIFY(!box->ButtonNamed("btnKyoyuPut")->isEnabled());
    }

    // A consolidated data set is stored only when the parent and every child are sound.
    void storeRefusesAConsolidatedSetWithADamagedChild() {
        // A consolidated set on the drive, all copied from sv0001's files: parent sv0009 with
        // GASSANKBN 1, children a and b with 10.
        const std::string set = tree->Sub("drive/QvShare/sv0009");
        CopyDataSet(shared, set, "合算", 1);
        CopyDataSet(shared, JoinPath(set, "a"), "支店A", 10);
        CopyDataSet(shared, JoinPath(set, "b"), "支店B", 10);
        // Points slot 5 of A's group in the data list at the parent folder as a shared entry, so
        // the dialog lists it.
        test::Exec(DM().IBDatabaseDEF,
                   {"UPDATE DATALIST SET NETDRIVE=1, ENTTEXT='合算', PASNAME='" + set +
                    "' WHERE REC=5 AND GROUPID=" + std::to_string(AppSettings().groupId)});
        OpenBox();
        SelectRec(5);
        // One confirmation and KYOYULOCK 1. The parent was acquired together with its children,
        // since child b's working folder exists afterwards.
        QTest::mouseClick(box->ButtonNamed("btnKyoyuGet"), Qt::LeftButton);
        QCOMPARE(BoxTexts(), QStringList{kAcquireQuestion});
        QCOMPARE(CurrentRec().KYOYULOCK, 1);
        const std::string childBefore = Hash(JoinPath(set, "b"));
        recorder->Clear();

        // Only child b's working copy is damaged. The parent and child a stay sound.
        Garbage(tree->Sub("A/appdata/Quorvis/data/0005/b"));
        QTest::mouseClick(box->ButtonNamed("btnKyoyuPut"), Qt::LeftButton);
        QCOMPARE(BoxTexts(),
                 QStringList{QString::fromUtf8(
                     "合算・分散データに破損したデータが存在するため、共有データの保管を中止します。\r"
                     "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。\r"
                     "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。")});
        // Child b's shared copy is untouched, and both the parent and b keep their locks, so the
        // refusal released nothing.
        QCOMPARE(Hash(JoinPath(set, "b")), childBefore);
        QVERIFY(Marker(set) != "<none>");
        QVERIFY(Marker(JoinPath(set, "b")) != "<none>");
    }

    // "共有取得" on an empty slot: the chooser's shared folder is acquired into the slot, and the drive
    // is remembered for the chooser.
    void acquireIntoAnEmptySlotThroughTheChooser() {
        // A second shared data set, sv0002, made from sv0001's files and held by no one.
        const std::string other = tree->Sub("drive/QvShare/sv0002");
        CopyDataSet(shared, other, "ツバメ商事", 0);
        OpenBox();
        // Slot 2 is empty, yet acquire is enabled for it.
        SelectRec(2);
        QVERIFY(box->ButtonNamed("btnKyoyuGet")->isEnabled());
        // The chooser cancelled: nothing is chosen, the slot stays empty.
        box->chooseSharedFolder_ = [](QWidget*, std::string&, std::string&) { return false; };
        QTest::mouseClick(box->ButtonNamed("btnKyoyuGet"), Qt::LeftButton);
        // No boxes: a cancelled chooser neither asks anything nor reports anything.
        QVERIFY(recorder->Boxes().empty());
        QVERIFY(CurrentRec().NETDRIVE == 0);

        int asked = 0;
        // The chooser answers only when the dialog is its owner. Any other owner returns false,
        // which would leave the slot empty and fail the checks that follow.
        box->chooseSharedFolder_ = [&](QWidget* owner, std::string& folder, std::string& name) {
            ++asked;
            if (owner != box.data()) return false;
            folder = other;
            name = "ツバメ商事";
            return true;
        };
        QTest::mouseClick(box->ButtonNamed("btnKyoyuGet"), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QVERIFY(recorder->Boxes().empty());
        // The row is still slot 2, now shared, held, pointing at the chosen folder and carrying
        // the chooser's name.
        QCOMPARE(CurrentRec().REC, 2);
        QCOMPARE(CurrentRec().NETDRIVE, 1);
        QCOMPARE(CurrentRec().KYOYULOCK, 1);
        QCOMPARE(CurrentRec().PASNAME, other);
        QCOMPARE(Q(CurrentRec().ENTTEXT), QString::fromUtf8("ツバメ商事"));
        const std::string slotWork = tree->Sub("A/appdata/Quorvis/data/0002");
        // The slot's working copy in 0002 has the same bytes as the shared copy that was chosen.
        QCOMPARE(Hash(slotWork), Hash(other));
        QVERIFY(Marker(other).find("PLACE=" + tree->Sub("A/appdata/Quorvis/data") + "\n") !=
                std::string::npos);
        // The drive is remembered as S:, the letter that SHOSEI_SHARED_DRIVES gives the tree's
        // drive folder.
        QCOMPARE(SysDef().zenkaiDrive, std::string("S:"));
    }

private:
    // Runs rendo as the named computer with that installation's env.sh, the same drive mapping
    // this process has, and the password that operator 10 logs on with.
    test::TProcessRun Rendo(const std::string& computer, const std::vector<std::string>& args) const {
        return test::RunRendo(
            tree->Path(), args, JoinPath(tree->Sub(computer), "env.sh"),
            {{"SHOSEI_SHARED_DRIVES", "S=" + tree->Sub("drive")}, {"SHOSEI_PASSWORD", "demo"}});
    }

    // A shared data set made from another one's files, named and of the consolidation kind given.
    static void CopyDataSet(const std::string& from, const std::string& to, const std::string& name,
                            int gassan) {
        // Only the database and the information file are copied. The DATAINFO name and GASSANKBN
        // are then rewritten in the copy's ini. overwrite_existing lets a copy go over files
        // already there.
        ForceDirectories(to);
        for (const char* file : {"qvacc.fdb", "qvacc.ini"})
            fs::copy_file(JoinPath(from, file), JoinPath(to, file), fs::copy_options::overwrite_existing);
        TIniFile ini(JoinPath(to, "qvacc.ini"));
        ini.WriteString("DATAINFO", "DATALISTNAME", name);
        ini.WriteInteger("DATAINFO", "GASSANKBN", gassan);
        ini.Save();
    }

    // StartupInitialize must succeed before logon. The logon function given to the form logs on
    // operator 10 with password demo, and QTRY_VERIFY waits for it after the form is shown.
    void Open() {
        form = std::make_unique<TForm1>(std::vector<std::string>{});
        QVERIFY(form->StartupInitialize());
        form->SetLogon([] {
            TLogonInput input;
            input.code = "10";
            input.password = "demo";
            return RunLogon(input) == TLogonOutcome::Accepted;
        });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY(form->LoggedOn());
        // No box at startup, so box counts in the tests start from zero.
        QVERIFY(recorder->Boxes().empty());
    }

    // The dialog as the data list shows it without the wizard's conditions (free slots listed too).
    void OpenBox() {
        // The dialog is shown without exec, so the test drives it directly. Once it closes and
        // frees itself, box becomes null.
        box = new TDataSentakuBox;
        box->SetParams(SplitParamLines("SyoriType=3"));
        box->LoadList();
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
    }

    // Picks the grid row of slot rec whose ROWNO is 0. If no such row is listed, the test fails.
    void SelectRec(int rec) {
        for (int row = 0; row < box->Model()->rowCount(); ++row)
            if (box->Model()->Rec(row).REC == rec && box->Model()->Rec(row).ROWNO == 0) {
                box->Grid()->setCurrentIndex(box->Model()->index(row, colCode));
                return;
            }
        QFAIL("row not listed");
    }
    // The record behind the grid's current row. It is read only after a SelectRec call.
    const TDataListRec& CurrentRec() const { return *box->CurrentRec(); }

    static QString Q(const std::string& text) { return QString::fromStdString(text); }
    // The texts of every recorded box, in the order they were shown.
    QStringList BoxTexts() const {
        QStringList texts;
        for (const TMessageBox& b : recorder->Boxes())
            texts << Q(b.text);
        return texts;
    }

    std::unique_ptr<test::TempTree> tree;
    std::string shared, work;
    TMessageRecorder* recorder = nullptr;
    std::unique_ptr<TForm1> form;
    // A QPointer, so a closed and freed dialog shows up as null rather than as a dangling pointer.
    QPointer<TDataSentakuBox> box;
};

// Creates the application and runs each private slot between init and cleanup.
QTEST_MAIN(DataSentakuBoxSharedTest)
#include "DataSentakuBoxSharedTest.moc"
