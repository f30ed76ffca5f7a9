// The data selection dialog and the wizard's data page as real widgets, on installations and data sets
// made by the rendo tool: what the wizard's conditions list, sorting and its stored order, the search by
// code, the refusals with their boxes, cancelling, and the wizard's selection loop.
#include "dataselect/ui/DataSentakuBox.h"
#include "app/Form1.h"
#include "app/controls/KikanPanel16.h"
#include "app/controls/Wizard.h"
#include "core/Cp932.h"
#include "core/TextRoutines.h"
#include "dataselect/DataSentakuRows.h"
#include "dataselect/DataVerify.h"
#include "dataselect/Logon.h"
#include "dataselect/ui/DataSentakuModel.h"
#include "dataselect/ui/DataSyosaiInfoBox.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbQuery.h"
#include "forms/SyoriRegistry.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "platform/SpecialFolders.h"
#include "support/AccountingDbFixture.h"
#include "support/FindWidget.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

using namespace shosei;

namespace {

// Converts the std::string texts the program produces into QString for QCOMPARE.
QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

using test::RunRendo;

// The parameters the wizard passes, one per \r-separated line as SplitParamLines reads them. As
// the first test shows, they list only the corporations of version 8.
const std::string kWizardParams =
    "SyoriType=3\rJyokenSet=1\rDataType=-13\rCodeType=0\rDataVerMajor=8\rFormStyle=2";
// The box shown for a folder without a database file. It ends with \r, and whole texts are
// compared.
const std::string kNoData = "このフォルダには財務データがありません。\r";

// The box of a status that forbids the work, for the folder and the operator the status names.
std::string StatusBox(const std::string& folder, const std::string& statusName,
                      const std::string& extra = "") {
    // Builds the exact text of the refusal box for a status: folder, the operator code 12 and the
    // operator name that SetStatus writes, then the status sentence and any extra line. Whole
    // texts are compared, so every \r and full-width space must match.
    return "選択データの状態\r【データフォルダ】\r　" + folder +
           "\r\r【オペレータ】\r　12\r\r【オペレータ名】\r　佐藤　一郎\r\r" + "このデータは、" + statusName +
           "のため処理が行えません。" + extra;
}

// Runs `act` on each data selection dialog that opens modally, one action per dialog, in order.
class TDialogScript : public QObject {
public:
    // One action per dialog, in order of opening. opened counts every dialog seen, including those
    // beyond the list.
    std::vector<std::function<void(TDataSentakuBox&)>> actions;
    int opened = 0;
    TDialogScript() {
        // A modal dialog blocks the click that opened it, so a timer firing every 20 ms inside the
        // dialog's own event loop acts on it.
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            auto* box = qobject_cast<TDataSentakuBox*>(QApplication::activeModalWidget());
            // Skips the dialog already handled and one not yet visible, so each dialog gets
            // exactly one action.
            if (!box || box == last_ || !box->isVisible()) return;
            last_ = box;
            // Dialogs beyond the list are counted but left alone, so a test can check that no
            // extra dialog opened.
            if (opened < static_cast<int>(actions.size())) actions[static_cast<size_t>(opened)](*box);
            ++opened;
        });
        timer_.start();
    }

private:
    QTimer timer_;
    QPointer<TDataSentakuBox> last_;
};

// A recorder that also runs a look at the program's state while each box is up.
class TWatchingRecorder : public TMessageRecorder {
public:
    std::function<void()> look;
    // look runs before the box is recorded, while the program is still in the state that made it
    // show the box.
    int Show(const TMessageBox& b) override {
        if (look) look();
        return TMessageRecorder::Show(b);
    }
};

} // namespace

// Each test gets a fresh installation made by rendo demo plus three added data sets, logged on as
// operator 10. cleanup resets the globals and removes the tree.
class DataSentakuBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        tree = std::make_unique<test::TempTree>();
        tree->UseAsEnvironment();
        inst = tree->Sub("inst");
        // rendo demo creates the installation whose data folders 0001 and 0002 are used as maker
        // and clinic.
        const test::TProcessRun demo = RunRendo(tree->Path(), {"demo", inst});
        QVERIFY2(demo.code == 0, demo.err.c_str());
        test::UseInstallationEnvironment(JoinPath(inst, "env.sh"));
        maker = JoinPath(inst, "appdata/Quorvis/data/0001");
        clinic = JoinPath(inst, "appdata/Quorvis/data/0002");
        // AddData returns the data set's folder as rendo prints it, so these paths compare equal
        // to the program's own.
        aoba = AddData("aoba.json", "AB01", "アオバ商事 第3期", 1, 3);
        // Listed as version 8, but its database has gone back to 7.5 (a backup of an old year restored).
        oldData = AddData("old.json", "ab02", "旧キタ商事 第8期", 1, 8);
        // Only the database's version row is changed; the data list still says version 8.
        test::ExecOn(JoinPath(oldData, "qvacc.fdb"), {"UPDATE ACCVERSION SET MAJOR=7, MINOR1=5 WHERE REC=1"});
        kojin = AddData("kojin.json", "K001", "個人 山川商店", 2, 1);
        // The watching recorder lets a test look at the program's state while each box is shown.
        recorder = new TWatchingRecorder;
        SetMessageService(std::unique_ptr<TMessageService>(recorder));
        Open();
    }

    void cleanup() {
        delete box.data();
        form.reset();
        DestroyDM();
        ResetFbErrorReporterForTest();
        SetMessageService(nullptr);
        AppSettings() = TAppSettings{};
        AccInfo() = TAccInfo{};
        SysDef() = TSysDefRec{};
        tree.reset();
    }

    // ---- The dialog ---------------------------------------------------------------------------------

    void wizardConditionsListCorporationsOfVersion8() {
        // With the wizard's conditions, the list and the columns are those of the selection-only
        // type.
        OpenBox(kWizardParams);
        // The individual (data kind 2), and the free slots (kind and version 0) are not listed.
        QCOMPARE(ShownCodes(), (QStringList{"M001", "H001", "AB01", "ab02"}));
        QCOMPARE(box->windowTitle(), QString::fromUtf8("データ選択"));
        QCOMPARE(Header(colName), QString::fromUtf8("データ名  "));
        QCOMPARE(Header(colNo), QString::fromUtf8("No▲"));
        QCOMPARE(Cell(0, colFolder), QStringLiteral("~/data/0001"));
        QCOMPARE(Cell(0, colNendo), QString::fromUtf8("15 期"));
        QVERIFY(box->Grid()->isColumnHidden(colLock));
        QVERIFY(!box->Grid()->isColumnHidden(colShared));
        QVERIFY(box->Grid()->isColumnHidden(colDataStatus));
        // Only Cancel and Select work in the selection-only type.
        QCOMPARE(box->KeyButton(Qt::Key_Escape)->text(), QString::fromUtf8("ESC:ｷｬﾝｾﾙ"));
        // F1 to F8 carry only their key name, for example "F3:" for Qt::Key_F3, because none has
        // an action in this type.
        for (int key = Qt::Key_F1; key <= Qt::Key_F8; ++key)
            QCOMPARE(box->KeyButton(key)->text(), QStringLiteral("F%1:").arg(key - Qt::Key_F1 + 1));
        QCOMPARE(box->KeyButton(Qt::Key_F12)->text(), QString::fromUtf8("F12:選択"));
        QVERIFY(box->ButtonNamed("btnInfo")->isEnabled());
        // The search buttons are shown but disabled.
        for (const char* name : {"btnKensaku", "btnKensakuKaijo"}) {
            QVERIFY(box->ButtonNamed(name)->isVisible());
            QVERIFY(!box->ButtonNamed(name)->isEnabled());
        }
        QVERIFY(box->ButtonNamed("btnRefresh")->isEnabled());
        QVERIFY(recorder->Boxes().empty());
    }

    void sortingByColumnBothWaysIsRemembered() {
        OpenBox(kWizardParams);
        // After a click on column, the shown codes and the column's header with its sort arrow
        // must be these.
        struct Click {
            int column;
            QStringList codes;
            QString header;
        } clicks[] = {
            {colNendo, {"AB01", "ab02", "M001", "H001"}, QString::fromUtf8("会計年度▲")},
            {colNendo, {"H001", "M001", "ab02", "AB01"}, QString::fromUtf8("会計年度▼")},
            {colCode, {"AB01", "H001", "M001", "ab02"}, QString::fromUtf8("コード▲")},
            {colNo, {"M001", "H001", "AB01", "ab02"}, QString::fromUtf8("No▲")},
            {colNo, {"ab02", "AB01", "H001", "M001"}, QString::fromUtf8("No▼")},
            {colNendo, {"AB01", "ab02", "M001", "H001"}, QString::fromUtf8("会計年度▲")},
            {colNendo, {"H001", "M001", "ab02", "AB01"}, QString::fromUtf8("会計年度▼")},
        };
        // A click on the sorted column reverses its order, and a click on another column sorts
        // that column ascending. The header shows ▲ or ▼ to match.
        for (const Click& click : clicks) {
            ClickHeader(click.column);
            QCOMPARE(ShownCodes(), click.codes);
            QCOMPARE(Header(click.column), click.header);
        }
        // Closing the dialog stores the sort in KENSAKUJYOKEN for the operator.
        box->close();
        QCOMPARE(StoredSort(), (std::vector<int>{2, 1})); // grid column 3 is stored as 2, descending

        // The next opening lists in that order; the wizard's conditions replace stored conditions
        // that would list only individuals, but keep the stored order.
        test::ExecOn(JoinPath(AppSettings().systemFolder, "qvaccdef.fdb"),
                     {"UPDATE KENSAKUJYOKEN SET JYOKENUSE=1, DATATYPE=2 WHERE OPCODE=" +
                      std::to_string(AppSettings().opCode)});
        // The stored conditions now select data kind 2, yet the wizard's conditions win and the
        // stored order is kept.
        OpenBox(kWizardParams);
        QCOMPARE(box->SortColumn(), int(colNendo));
        QVERIFY(box->Descending());
        QCOMPARE(ShownCodes(), (QStringList{"H001", "M001", "ab02", "AB01"}));
        box->close();
        // Without the caller's conditions the stored ones apply.
        OpenBox("SyoriType=3\rFormStyle=2");
        // Only the individual K001 is listed, because the stored DATATYPE=2 conditions now apply.
        QCOMPARE(ShownCodes(), (QStringList{"K001"}));
        QVERIFY(recorder->Boxes().empty());
    }

    // The search runs from the current row and matches the start of a code, whatever its case.
    void typingACodeSelectsTheNextRowThatBeginsWithIt() {
        OpenBox(kWizardParams);
        // M001 is current at opening, the first row in No order.
        QCOMPARE(CurrentCode(), QStringLiteral("M001"));
        QTest::keyClick(box->Grid(), Qt::Key_A);
        // The interval grows by 500 ms for each typed key: 500 after A, 1000 after AB. When the
        // timer fires, the search runs and the label hides.
        QCOMPARE(box->SearchTimer().interval(), 500);
        QTest::keyClick(box->Grid(), Qt::Key_B);
        QCOMPARE(box->SearchTimer().interval(), 1000);
        QVERIFY(box->SearchLabel()->isVisible());
        QCOMPARE(box->SearchLabel()->text(), QStringLiteral("AB"));
        QTRY_VERIFY_WITH_TIMEOUT(!box->SearchLabel()->isVisible(), 3000);
        // AB01 is the first code after M001 that begins with AB.
        QCOMPARE(CurrentCode(), QStringLiteral("AB01"));
        // Again from there: the next code with "ab" in either case.
        QTest::keyClick(box->Grid(), Qt::Key_A);
        QTest::keyClick(box->Grid(), Qt::Key_B);
        QTRY_VERIFY_WITH_TIMEOUT(!box->SearchLabel()->isVisible(), 3000);
        // From AB01, the next code beginning with ab in either case is ab02.
        QCOMPARE(CurrentCode(), QStringLiteral("ab02"));
    }

    void statusesThatForbidTheWorkAreRefusedWithTheirBox() {
        OpenBox(kWizardParams);
        // Each refusal must leave the chosen folder as it was before.
        const std::string before = AppSettings().userDataFolder;
        struct Case {
            int status;
            std::string box;
        } cases[] = {
            {2, StatusBox(aoba, "使用中",
                          "\r前回、異常終了した場合は情報ボタンを押してデータの状態をクリアして下さい。")},
            {3, StatusBox(aoba, "データロック中")},
            {4, StatusBox(aoba, "保存中")},
            {8, StatusBox(aoba, "削除中")},
        };
        // For each status the same row is chosen with F12. Exactly one box appears, the dialog
        // stays open and the folder is unchanged.
        for (const Case& c : cases) {
            SetStatus(aoba, c.status);
            recorder->Clear();
            SelectCode("AB01");
            QTest::keyClick(box->Grid(), Qt::Key_F12);
            QCOMPARE(BoxTexts(), (QStringList{Q(c.box)}));
            QVERIFY(box->isVisible());
            QCOMPARE(AppSettings().userDataFolder, before);
        }
        // A folder whose data file has gone.
        SetStatus(aoba, 1);
        // Moving the database away leaves a folder with an information file and no data file.
        std::filesystem::rename(JoinPath(aoba, "qvacc.fdb"), JoinPath(aoba, "moved.fdb"));
        recorder->Clear();
        // Return chooses like F12 and gets the no-data box.
        QTest::keyClick(box->Grid(), Qt::Key_Return);
        QCOMPARE(BoxTexts(), (QStringList{Q(kNoData)}));
        // The database is moved back so that the later checks see a sound folder.
        std::filesystem::rename(JoinPath(aoba, "moved.fdb"), JoinPath(aoba, "qvacc.fdb"));

        // A damaged data set turns its row red and can't be chosen any more.
        SetStatus(aoba, 10);
        recorder->Clear();
        // Status 10 gives no box: the row turns red and F12 loses its label.
        QTest::keyClick(box->Grid(), Qt::Key_F12);
        QVERIFY(recorder->Boxes().empty());
        QCOMPARE(box->Model()
                     ->data(box->Model()->index(RowOfCode("AB01"), colName), Qt::ForegroundRole)
                     .value<QBrush>()
                     .color(),
                 QColor(Qt::red));
        QCOMPARE(box->KeyButton(Qt::Key_F12)->text(), QStringLiteral("F12:"));
        // With status 1 written back, Return still does nothing and shows no box. The dialog goes
        // by the row as it was read.
        SetStatus(aoba, 1);
        QTest::keyClick(box->Grid(), Qt::Key_Return);
        QVERIFY(box->isVisible());
        QVERIFY(recorder->Boxes().empty());
    }

    void choosingADataSetWithoutInformationFileWritesItFirst() {
        // Without qvacc.ini, choosing must write one before the data set is used.
        std::filesystem::remove(JoinPath(aoba, "qvacc.ini"));
        OpenBox(kWizardParams);
        SelectCode("AB01");
        QTest::keyClick(box->Grid(), Qt::Key_F12);
        // Once the data set is chosen, the dialog closes and frees itself, which nulls the
        // QPointer.
        QTRY_VERIFY(box.isNull()); // chosen: closed and freed
        QCOMPARE(AppSettings().userDataFolder, aoba);
        QCOMPARE(AppSettings().currentPasName, aoba);
        const TIniFile ini(JoinPath(aoba, "qvacc.ini"));
        // The written file has STATUS 1 and the list's code AB01.
        QCOMPARE(ini.ReadInteger("DATASTS", "STATUS", 0), 1);
        QCOMPARE(Q(ini.ReadString("DATAINFO", "CODE")), QStringLiteral("AB01"));
        QVERIFY(recorder->Boxes().empty());
    }

    // A mark left by a killed program: the selection tells it and offers to clear it; no keeps the data
    // set marked, yes clears the mark and chooses the data set.
    void aMarkLeftByAnEndedProgramIsOfferedForClearing() {
        // Forks a child that exits at once and reaps it, so the pid names a process that has
        // ended. The mark written next claims that pid.
        const pid_t ended = ::fork();
        if (ended == 0) ::_exit(0);
        ::waitpid(ended, nullptr, 0);
        {
            TIniFile ini(JoinPath(aoba, "qvacc.ini"));
            ini.WriteInteger("DATASTS", "STATUS", 2);
            // Same operator and computer as this run, so only the pid shows that the mark was left
            // behind.
            ini.WriteInteger("DATASTS", "OPCODE", AppSettings().opCode);
            ini.WriteString("DATASTS", "OPERATOR", AppSettings().opName);
            ini.WriteString("DATASTS", "COMPUTER", ComputerName());
            ini.WriteInteger("DATASTS", "PROCESS", static_cast<int>(ended));
            ini.Save();
        }
        OpenBox(kWizardParams);
        SelectCode("AB01");
        // The first answer is no: the data set stays marked with STATUS 2 and the dialog stays
        // open.
        recorder->QueueAnswer(mrNo);
        QTest::keyClick(box->Grid(), Qt::Key_F12);
        QVERIFY(box->isVisible());
        QCOMPARE(recorder->Boxes().size(), size_t{1});
        QCOMPARE(recorder->Boxes()[0].type, TMsgDlgType::Confirmation);
        const std::string text = recorder->Boxes()[0].text;
        QVERIFY2(
            text.find("このデータは、使用中のため処理が行えません。\rこの「使用中」は、終了したプログラム") !=
                std::string::npos,
            text.c_str());
        QCOMPARE(TIniFile(JoinPath(aoba, "qvacc.ini")).ReadInteger("DATASTS", "STATUS", 0), 2);

        recorder->Clear();
        // Yes clears the mark and chooses the data set. The one box is the question itself, so
        // choosing adds no other box.
        recorder->QueueAnswer(mrYes);
        QTest::keyClick(box->Grid(), Qt::Key_F12);
        QTRY_VERIFY(box.isNull()); // chosen
        QCOMPARE(AppSettings().userDataFolder, aoba);
        QCOMPARE(TIniFile(JoinPath(aoba, "qvacc.ini")).ReadInteger("DATASTS", "STATUS", 0), 1);
        QCOMPARE(recorder->Boxes().size(), size_t{1});
    }

    // One byte that is not CP932 in the data set's information file once made F12 do nothing, silently.
    void anUnreadableInformationFileIsToldWithItsName() {
        const std::string ini = JoinPath(aoba, "qvacc.ini");
        // Written atomically with CRLF lines. The OPERATOR value is not readable CP932.
        WriteFileAtomic(ini, "[DATASTS]\r\nSTATUS=1\r\nOPERATOR=\x82\x20\r\n");
        OpenBox(kWizardParams);
        SelectCode("AB01");
        QTest::keyClick(box->Grid(), Qt::Key_F12);
        QVERIFY(box->isVisible()); // not chosen
        QCOMPARE(recorder->Boxes().size(), size_t{1});
        const std::string text = recorder->Boxes()[0].text;
        // The box names the file and says it has characters it cannot read, and the data set is
        // not chosen.
        QVERIFY2(text.find(ini) != std::string::npos, text.c_str());
        QVERIFY2(text.find("として読めない文字があります") != std::string::npos, text.c_str());
        QVERIFY(AppSettings().userDataFolder != aoba);
    }

    void cancelKeepsTheFolderBeforeOnlyWhileItIsUsable() {
        struct Case {
            std::string before;
            bool removeData;
            std::string after;
            QStringList boxes;
        } cases[] = {
            {maker, false, maker, {}},
            {aoba, true, "", {Q(kNoData)}},
            {"", false, "", {}},
        };
        for (const Case& c : cases) {
            if (c.removeData) std::filesystem::remove(JoinPath(c.before, "qvacc.fdb"));
            // The folder in use before the dialog opens. An empty string means none.
            AppSettings().userDataFolder = c.before;
            OpenBox(kWizardParams);
            recorder->Clear();
            // Escape closes and frees the dialog. The folder before is kept only while its
            // database is there; a gone database empties it and shows the no-data box.
            QTest::keyClick(box->Grid(), Qt::Key_Escape);
            QTRY_VERIFY(box.isNull());
            QCOMPARE(AppSettings().userDataFolder, c.after);
            QCOMPARE(BoxTexts(), c.boxes);
        }
    }

    // A damaged data file: the verification says so (unless silent), marks the list row and the
    // information file, and the dialog then shows the row red and won't choose it.
    void verificationMarksADamagedDataSet() {
        // The database becomes 32768 copies of one byte, so it exists but is no database.
        std::ofstream(JoinPath(aoba, "qvacc.fdb"), std::ios::binary | std::ios::trunc)
            << std::string(32768, '\x5a');
        // With the silent flag true, the result is 0 and no box appears.
        QCOMPARE(VerifyData("", aoba, true), 0);
        QVERIFY(recorder->Boxes().empty());
        // Not silent: the same 0, now with the damage box.
        QCOMPARE(VerifyData("", aoba, false), 0);
        QCOMPARE(BoxTexts(),
                 (QStringList{QString::fromUtf8("データ検証の結果、このデータは破損している恐れがあります。\r"
                                                "データのバックアップを行っている場合は、"
                                                "適正な方法で破損前の状態へ戻して下さい。\rご不明な点がござい"
                                                "ましたら、お問い合わせ先をご確認の上ご連絡下さい。")}));
        // Verification writes STATUS 10 into the information file.
        QCOMPARE(TIniFile(JoinPath(aoba, "qvacc.ini")).ReadInteger("DATASTS", "STATUS", 0), 10);
        OpenBox(kWizardParams);
        SelectCode("AB01");
        // The row shows 1 in the data status column, and F12 has no label.
        QCOMPARE(Cell(RowOfCode("AB01"), colDataStatus), QStringLiteral("1"));
        QCOMPARE(box->KeyButton(Qt::Key_F12)->text(), QStringLiteral("F12:"));
        // A sound data set returns 1.
        QCOMPARE(VerifyData("", maker, false), 1);
    }

    // ---- The wizard's data page ---------------------------------------------------------------------

    void wizardChoosesADataSetAndACancelKeepsIt() {
        // Next moves the wizard to the data page.
        Next();
        TDialogScript script;
        script.actions = {
            [this](TDataSentakuBox& b) { Choose(b, "M001"); },
            [](TDataSentakuBox& b) { QTest::keyClick(b.Grid(), Qt::Key_Escape); },
        };
        // The click blocks in the modal dialog, where the script chooses M001.
        QTest::mouseClick(Control<QPushButton>("btnDataSentaku"), Qt::LeftButton);
        QCOMPARE(script.opened, 1);
        const std::vector<std::string> lines = form->DataInfoLines();
        // Four lines describe the data set. The first is not compared.
        QCOMPARE(lines.size(), size_t(4));
        QCOMPARE(Q(lines[1]), QString::fromUtf8("会社名=株式会社ミナト精工"));
        QCOMPARE(Q(lines[2]), QString::fromUtf8("会計年度=15期"));
        QCOMPARE(Q(lines[3]), QString::fromUtf8("会計期間=2024/04/01 ～ 2025/03/31"));
        QVERIFY(form->DataConnected());
        QCOMPARE(TIniFile(JoinPath(maker, "qvacc.ini")).ReadInteger("DATASTS", "STATUS", 0), 2); // in use

        // A second selection cancelled: the first data set is connected again with its description.
        QTest::mouseClick(Control<QPushButton>("btnDataSentaku"), Qt::LeftButton);
        // The second dialog is cancelled by Escape.
        QCOMPARE(script.opened, 2);
        QCOMPARE(AppSettings().userDataFolder, maker);
        QVERIFY(form->DataConnected());
        // The lines are exactly the same as after the first selection.
        QVERIFY(form->DataInfoLines() == lines);
        QVERIFY(recorder->Boxes().empty());

        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page3"));
        // The period panel takes months 0 to 15 from the chosen data set.
        QCOMPARE(Control<TxKikanPanel16>("xKikanPanel3a")->StMonthNo(), 0);
        QCOMPARE(Control<TxKikanPanel16>("xKikanPanel3a")->EdMonthNo(), 15);
        QVERIFY(Control<QRadioButton>("RadioButton3b")->isChecked()); // the data set's default: tax excluded
    }

    void wizardRefusesAnOldDataVersion() {
        Next();
        TDialogScript script;
        script.actions = {[this](TDataSentakuBox& b) { Choose(b, "ab02"); }};
        // Cancel answers the question to choose again, so no second dialog opens.
        recorder->QueueAnswer(mrCancel);
        QTest::mouseClick(Control<QPushButton>("btnDataSentaku"), Qt::LeftButton);
        QCOMPARE(
            BoxTexts(),
            (QStringList{QString::fromUtf8(
                "このプログラムで処理できるデータバージョンに達していません。\rデータバージョン:8.0.0"
                "以降のデータを選択して下さい。\r\rデータ選択画面を開き、別のデータを選択しますか？\r")}));
        // Nothing stays selected, and the info list is empty.
        QVERIFY(AppSettings().userDataFolder.empty());
        QVERIFY(!form->DataConnected());
        QCOMPARE(Control<QTableWidget>("listDataInfo")->rowCount(), 0);
        // The refused data set was closed again and is free for the next program.
        QCOMPARE(TIniFile(JoinPath(oldData, "qvacc.ini")).ReadInteger("DATASTS", "STATUS", 0), 1);
        // Next stays on page2 without a data set.
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page2"));
    }

    // An operator restricted to facilities, with none in this data set: asked while the data set is
    // still open, and it is closed whatever the answer; choosing again reopens the dialog.
    void wizardRefusesADataSetWithoutTheRight() {
        Next();
        // Operator level 3 with no facility and no all-data right, so M001 is refused.
        AppSettings().jobLevel = 3;
        SysDef().sisetuSeigen.reserve[0] = 0;
        SysDef().allData = false;
        std::vector<bool> connectedDuringBox;
        std::vector<int> statusDuringBox; // never shown as in use: it is refused before it is recorded
        // At each box, records whether the data database is connected and the status in maker's
        // ini.
        recorder->look = [&] {
            connectedDuringBox.push_back(DM().IBDatabaseDAT.Connected());
            statusDuringBox.push_back(
                TIniFile(JoinPath(maker, "qvacc.ini")).ReadInteger("DATASTS", "STATUS", 0));
        };
        TDialogScript script;
        script.actions = {[this](TDataSentakuBox& b) { Choose(b, "M001"); },
                          [](TDataSentakuBox& b) { QTest::keyClick(b.Grid(), Qt::Key_Escape); }};
        // Ok answers choose again, so a second dialog opens and the script cancels it.
        recorder->QueueAnswer(mrOk); // choose again
        QTest::mouseClick(Control<QPushButton>("btnDataSentaku"), Qt::LeftButton);
        QCOMPARE(script.opened, 2);
        QCOMPARE(
            BoxTexts(),
            (QStringList{QString::fromUtf8(
                "このデータを扱う権限がありません。\rデータ選択画面を開き、別のデータを選択しますか？\r")}));
        // One box, shown while the data set was still connected and its status still 1.
        QCOMPARE(connectedDuringBox, (std::vector<bool>{true}));
        QCOMPARE(statusDuringBox, (std::vector<int>{1}));
        // After the box, the data set is disconnected and its status is still 1.
        QVERIFY(!form->DataConnected());
        QVERIFY(!DM().IBDatabaseDAT.Connected());
        QCOMPARE(TIniFile(JoinPath(maker, "qvacc.ini")).ReadInteger("DATASTS", "STATUS", 0), 1);
        // The second dialog was cancelled with no data set before: none is selected.
        QVERIFY(AppSettings().userDataFolder.empty());
        QCOMPARE(Control<QTableWidget>("listDataInfo")->rowCount(), 0);
    }

    // The refresh reads every listed data set again: a changed company shows its new name and year,
    // a data set whose file has gone leaves an empty slot and no orphan information file.
    void refreshReadsTheDataSetsAgain() {
        // Company name and year change inside the database; the database of oldData is removed.
        test::ExecOn(JoinPath(aoba, "qvacc.fdb"), {"UPDATE ACCDEF1 SET ENTTEXT='アオバ商事 第4期', NENDO=4"});
        std::filesystem::remove(JoinPath(oldData, "qvacc.fdb"));
        OpenBox(kWizardParams);
        // Yes answers the refresh confirmation.
        recorder->QueueAnswer(mrYes);
        QTest::mouseClick(box->ButtonNamed("btnRefresh"), Qt::LeftButton);
        QCOMPARE(BoxTexts(),
                 (QStringList{QString::fromUtf8("データリストの更新をおこないます。\rよろしいですか？")}));
        // ab02 is no longer listed; AB01 shows the name and year read from its database.
        QCOMPARE(ShownCodes(), (QStringList{"M001", "H001", "AB01"}));
        QCOMPARE(Cell(RowOfCode("AB01"), colName), QString::fromUtf8("アオバ商事 第4期"));
        QCOMPARE(Cell(RowOfCode("AB01"), colNendo), QString::fromUtf8("4 期"));
        // The refresh also removes the information file of the folder that lost its database.
        QVERIFY(!std::filesystem::exists(JoinPath(oldData, "qvacc.ini")));
        int named = -1;
        // Counts list rows of the group for oldData's folder that still have a name, comparing
        // paths upper-cased on both sides. 0 means the slot is empty.
        InTransaction(DM().IBTransactionDEF, [&] {
            TFbQuery q(DM().IBTransactionDEF);
            q.SetSQL("SELECT COUNT(*) FROM DATALIST WHERE GROUPID=:G AND UPPER(PASNAME)=:P AND ENTTEXT<>''");
            q.ParamByName("G").SetInteger(AppSettings().groupId);
            q.ParamByName("P").SetString(AsciiUpper(oldData));
            q.Open();
            named = q.Field(0).AsInteger();
            q.Close();
        });
        QCOMPARE(named, 0);
    }

    void detailsRenameTheDataSetAndClearAStatusLeftBehind() {
        // A program ended without clearing its in-use mark: the selection refuses the data set and
        // points to the 情報 button, where the operator clears the mark and gives it a new name.
        TIniFile ini(JoinPath(aoba, "qvacc.ini"));
        // Status 2 with the operator's code, as a program that ended without clearing it would
        // leave it.
        ini.WriteString("DATASTS", "STATUS", "2");
        ini.WriteString("DATASTS", "OPCODE", std::to_string(AppSettings().opCode));
        ini.Save();
        OpenBox(kWizardParams);
        SelectCode("AB01");
        // The info click blocks in the details dialog's modal loop, so this zero-time shot runs
        // inside that loop and fills the dialog in.
        QTimer::singleShot(0, this, [] {
            auto* details = qobject_cast<TDataSyosaiInfoBox*>(QApplication::activeModalWidget());
            QVERIFY(details);
            QCOMPARE(test::Child<QLabel>(details, "lblStatus")->text(), QString::fromUtf8("使用中"));
            test::Child<QLineEdit>(details, "edtDataName")->setText(QString::fromUtf8("アオバ商事 新名称"));
            test::Child<QCheckBox>(details, "chkStatusClear")->setChecked(true);
            // Accept applies the new name and clears the status.
            details->Accept();
        });
        QTest::mouseClick(box->ButtonNamed("btnInfo"), Qt::LeftButton);
        // The grid, the ini status and ACCDEF1 in the database all carry the change.
        QCOMPARE(Cell(RowOfCode("AB01"), colName), QString::fromUtf8("アオバ商事 新名称"));
        QCOMPARE(TIniFile(JoinPath(aoba, "qvacc.ini")).ReadInteger("DATASTS", "STATUS", -1), 1);
        std::string stored;
        // The database is read through a connection of the test's own, which is closed afterwards.
        test::OpenAsDbUser(userDb, JoinPath(aoba, "qvacc.fdb"));
        {
            TFbTransaction tr(userDb);
            tr.StartTransaction();
            TFbQuery q(tr);
            q.SetSQL("SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1");
            q.Open();
            stored = q.Field(0).AsString();
            q.Close();
            tr.Commit();
        }
        userDb.Close();
        QCOMPARE(QString::fromStdString(stored), QString::fromUtf8("アオバ商事 新名称"));
        QVERIFY(recorder->Boxes().empty());
    }

    // Renders the dialog as the wizard opens it to the folder SHOSEI_SCREENS names (docs/screens);
    // skipped without it.
    void screens() {
        // Without SHOSEI_SCREENS the test is skipped, not failed.
        const QByteArray folder = qgetenv("SHOSEI_SCREENS");
        if (folder.isEmpty()) QSKIP("set SHOSEI_SCREENS to a folder to render the dialog");
        OpenBox(kWizardParams);
        QVERIFY(box->grab().save(QString::fromUtf8(folder) + "/data-selection.png"));
    }

private:
    TFbDatabase userDb;
    std::string AddData(const std::string& name, const std::string& code, const std::string& entText,
                        int dataType, int nendo) {
        // A corporation description with the given code, kind, name and year, and a 2024 calendar
        // period.
        const std::string file =
            tree->Write(name, "{\"template\": \"corporation\", \"company\": {\"ENTTEXT\": \"" + entText +
                                  "\", \"SHOUGOU\": \"" + entText + "\", \"SCODE1\": \"" + code +
                                  "\", \"DATATYPE\": " + std::to_string(dataType) +
                                  ", \"NENDO\": " + std::to_string(nendo) +
                                  ", \"KISHU\": \"2024-01-01\", \"KIMATU\": \"2024-12-31\"}}");
        const test::TProcessRun run = RunRendo(tree->Path(), {"add-data", file});
        // A rendo failure only warns; the next line then returns whatever rendo printed first.
        if (run.code != 0) qWarning("%s", run.err.c_str());
        // rendo's first output line is the new folder. The trailing delimiter is removed so the
        // path compares equal to the program's folder values.
        return ExcludeTrailingDelimiter(run.out.substr(0, run.out.find('\n')));
    }

    // Logs on operator 10 and waits until the form reports it. No box may appear on the way.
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
        QVERIFY(recorder->Boxes().empty());
    }

    // The dialog is shown without exec, so the test drives it directly.
    void OpenBox(const std::string& params) {
        box = new TDataSentakuBox;
        box->SetParams(SplitParamLines(params));
        box->LoadList();
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
    }

    // Button2 is the wizard's Next button.
    void Next() { QTest::mouseClick(Control<QPushButton>("Button2"), Qt::LeftButton); }

    QStringList ShownCodes() const {
        QStringList codes;
        for (int row = 0; row < box->Model()->rowCount(); ++row)
            codes << Cell(row, colCode);
        return codes;
    }
    QString Cell(int row, int column) const { return box->Model()->index(row, column).data().toString(); }
    QString Header(int column) const {
        return box->Model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    // -1 when the code is not listed.
    int RowOfCode(const QString& code) const { return static_cast<int>(ShownCodes().indexOf(code)); }
    QString CurrentCode() const { return Cell(box->Grid()->currentIndex().row(), colCode); }
    void SelectCode(const QString& code) {
        box->Grid()->setCurrentIndex(box->Model()->index(RowOfCode(code), colCode));
    }
    void ClickHeader(int column) {
        QHeaderView* header = box->Grid()->horizontalHeader();
        // The middle of the section, in the coordinates of the header's viewport.
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // Selects the row with the code (the last one if the code appears twice), then presses F12.
    static void Choose(TDataSentakuBox& b, const char* code) {
        for (int row = 0; row < b.Model()->rowCount(); ++row)
            if (b.Model()->index(row, colCode).data().toString() == QLatin1String(code))
                b.Grid()->setCurrentIndex(b.Model()->index(row, colCode));
        QTest::keyClick(b.Grid(), Qt::Key_F12);
    }

    // The information file's status of a folder, set as another program would leave it.
    void SetStatus(const std::string& folder, int status) {
        TIniFile ini(JoinPath(folder, "qvacc.ini"));
        ini.WriteInteger("DATASTS", "STATUS", status);
        // For example, groupId 1 gives 1 * 10000 + 12 = 10012.
        ini.WriteInteger("DATASTS", "OPCODE", AppSettings().groupId * 10000 + 12); // operator 12 of the group
        ini.WriteString("DATASTS", "OPERATOR", "佐藤　一郎");
        ini.Save();
    }

    // Keeps the last row read. Without a stored row the result is empty.
    std::vector<int> StoredSort() {
        std::vector<int> values;
        InTransaction(DM().IBTransactionDEF, [&] {
            TFbQuery q(DM().IBTransactionDEF);
            q.SetSQL("SELECT SORTCOL, SORTTYPE FROM KENSAKUJYOKEN WHERE OPCODE=:OPCODE AND LISTTYPE=0");
            q.ParamByName("OPCODE").SetInteger(AppSettings().opCode);
            for (q.Open(); !q.Eof(); q.Next())
                values = {q.Field(0).AsInteger(), q.Field(1).AsInteger()};
            q.Close();
        });
        return values;
    }

    // The texts of every recorded box, in the order they were shown.
    QStringList BoxTexts() const {
        QStringList texts;
        for (const TMessageBox& b : recorder->Boxes())
            texts << Q(b.text);
        return texts;
    }

    std::unique_ptr<test::TempTree> tree;
    std::string inst, maker, clinic, aoba, oldData, kojin;
    TWatchingRecorder* recorder = nullptr;
    // A control of the window, found by its object name.
    template <class T> T* Control(const char* name) const { return test::Child<T>(form.get(), name); }

    std::unique_ptr<TForm1> form;
    // Null once the dialog has closed and freed itself.
    QPointer<TDataSentakuBox> box;
};

// Creates the application and runs each private slot between init and cleanup.
QTEST_MAIN(DataSentakuBoxTest)
#include "DataSentakuBoxTest.moc"
