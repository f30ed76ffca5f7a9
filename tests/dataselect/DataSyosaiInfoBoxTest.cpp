// The details dialog ("データの詳細情報") as real widgets on a real data folder: which controls it offers
// for each operator right, data status, shared state and caller, the rebuild through F7 with its boxes,
// and OK with an empty data name.
#include "dataselect/ui/DataSyosaiInfoBox.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/FindWidget.h"
#include "support/TempTree.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace shosei;
using test::Child;

namespace {

// Who views the data relative to the status mark: opSame is the marking operator 10012 and opOther
// is operator 10013. The other three raise rights: all-data, job level 9, and no facility
// restriction.
enum TOperator { opSame, opOther, opAllData, opKind9, opNoRestriction };
// Expressed through the row's NETDRIVE (shared) and KYOYULOCK (acquired) flags together with the
// read-only parameter.
enum TShared { notShared, sharedAcquired, sharedNotAcquired };

QString U(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

class DataSyosaiInfoBoxTest : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a fresh temporary tree used as the environment, and a user database in
    // appdata/DATA/0001 with one ACCDEF1 record. It also gets a recording message service, a new
    // DM and a new dialog. Operator code 10012 is group 1 with number 12.
    void init() {
        tree = std::make_unique<test::TempTree>();
        tree->UseAsEnvironment();
        TAppSettings& s = AppSettings();
        s.connectionKind = kConnectLocal;
        s.dbUser = test::kDbUser;
        s.dbPassword = test::kDbPassword;
        s.logFolder = tree->Sub("log");
        s.appDataFolder = tree->Sub("appdata");
        s.appTempFolder = tree->Sub("appdata/temp");
        s.groupId = 1;
        s.opNumber = 12;
        s.opCode = 10012;
        folder = tree->Sub("appdata/DATA/0001");
        test::MakeUserDatabase(JoinPath(folder, "qvacc.fdb"));
        test::ExecOn(JoinPath(folder, "qvacc.fdb"),
                     {"INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, ENTTEXT, "
                      "SHOUGOU, NENDO) VALUES (1, 1, 1, 'みなと', 'みなと商会', 3)"});
        // ProductInfo is global, so it is saved here and restored in cleanup. The title set here
        // appears in the bracketed data-folder text checked at the path field.
        savedInfo = ProductInfo();
        ProductInfo().appTitle = "Quorvis財務";
        // The service takes ownership of the recorder, and this raw pointer is only used while
        // that service is installed.
        recorder = new TMessageRecorder;
        SetMessageService(std::unique_ptr<TMessageService>(recorder));
        CreateDM();
        box = new TDataSyosaiInfoBox;
    }

    // The dialog is deleted before the DM is destroyed. All globals are then reset so the next
    // test starts from defaults.
    void cleanup() {
        delete box;
        DestroyDM();
        ResetFbErrorReporterForTest();
        SetMessageService(nullptr);
        AppSettings() = TAppSettings{};
        SysDef() = TSysDefRec{};
        ProductInfo() = savedInfo;
        tree.reset();
    }

    // Each row gives the situation (operator, status, sharing, caller, share status in the ini,
    // whether a company name exists). It also gives the four expectations named in the comment
    // below.
    void rulesFollowRightsStatusSharingAndCaller_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("shared");
        QTest::addColumn<int>("caller");
        QTest::addColumn<int>("shareStatus");
        QTest::addColumn<bool>("named");
        // Expected: OK shown, status-clear box shown, rebuild on F7, name and update lock editable.
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("clear");
        QTest::addColumn<bool>("rebuild");
        QTest::addColumn<bool>("editable");
        auto row = [](const char* name, int op, int status, int shared, int caller, int shareStatus,
                      bool named, bool ok, bool clear, bool rebuild, bool editable) {
            QTest::newRow(name) << op << status << shared << caller << shareStatus << named << ok << clear
                                << rebuild << editable;
        };
        row("free", opSame, dsFree, notShared, 0, 1, true, true, false, true, true);
        row("in use, own mark", opSame, dsInUse, notShared, 0, 1, true, true, true, true, true);
        // Another operator's mark can't be cleared by a plain operator. The all-data, job level 9
        // and no-restriction rows below can clear it.
        row("in use, other's mark", opOther, dsInUse, notShared, 0, 1, true, true, false, true, true);
        row("in use, all-data operator", opAllData, dsInUse, notShared, 0, 1, true, true, true, true, true);
        row("in use, operator kind 9", opKind9, dsInUse, notShared, 0, 1, true, true, true, true, true);
        row("in use, no restriction", opNoRestriction, dsInUse, notShared, 0, 1, true, true, true, true,
            true);
        row("locked by self", opSame, dsLocked, notShared, 0, 1, true, true, true, true, false);
        // A set locked by someone else offers neither OK nor the status clear, and its name can't
        // be edited.
        row("locked by other", opOther, dsLocked, notShared, 0, 1, true, false, false, true, false);
        row("damaged, own mark", opSame, dsDamaged, notShared, 0, 1, true, false, false, true, true);
        row("damaged, all-data operator", opAllData, dsDamaged, notShared, 0, 1, true, false, false, true,
            true);
        row("no usable data", opAllData, dsNoData, notShared, 0, 1, true, false, true, true, false);
        row("shared, acquired", opSame, dsFree, sharedAcquired, 0, 1, true, true, false, true, true);
        // Shared but not acquired is read-only, so OK, the clear box, rebuild and editing are all
        // withheld.
        row("shared, not acquired", opSame, dsFree, sharedNotAcquired, 0, 1, true, false, false, false,
            false);
        row("shared, not acquired, in use", opSame, dsInUse, sharedNotAcquired, 0, 1, true, true, true, false,
            false);
        // For caller 1, share status 1 still allows the rebuild, while share status 2 below does
        // not.
        row("chooser, stored on the server", opSame, dsFree, sharedNotAcquired, 1, 1, true, false, false,
            true, false);
        row("chooser, acquired elsewhere", opSame, dsFree, sharedNotAcquired, 1, 2, true, false, false, false,
            false);
        // Without a company name in the ini, every control under test is withheld.
        row("no company name", opSame, dsFree, notShared, 0, 1, false, false, false, false, false);
    }

    void rulesFollowRightsStatusSharingAndCaller() {
        QFETCH(int, op);
        QFETCH(int, status);
        QFETCH(int, shared);
        QFETCH(int, caller);
        QFETCH(int, shareStatus);
        QFETCH(bool, named);
        QFETCH(bool, ok);
        QFETCH(bool, clear);
        QFETCH(bool, rebuild);
        QFETCH(bool, editable);

        // Operator rights go into the global SysDef and AppSettings before the details are loaded.
        SysDef().allData = op == opAllData;
        SysDef().sisetuSeigen.reserve[0] = op == opNoRestriction ? 1 : 0;
        AppSettings().jobLevel = op == opKind9 ? 9 : 3;
        // The mark was set by operator 12 of the group, or by operator 13.
        WriteIni(status, op == opSame ? 10012 : 10013, shareStatus, named);

        box->params = TSyosaiParams{};
        box->params.callerKind = caller;
        box->params.folder = folder;
        // Read-only when opened by caller 1 or when the shared set was not acquired.
        box->params.readOnly = caller == 1 || shared == sharedNotAcquired;
        box->params.dataName = "みなと";
        box->params.row.NETDRIVE = shared == notShared ? 0 : 1;
        box->params.row.KYOYULOCK = shared == sharedAcquired ? 1 : 0;
        // The dialog must be shown, because isVisible stays false for widgets of a hidden dialog.
        box->LoadDetails();
        box->show();

        QCOMPARE(Child<QPushButton>(box, "btnOK")->isVisible(), ok);
        QCOMPARE(Child<QCheckBox>(box, "chkStatusClear")->isVisible(), clear);
        // The F7 caption loses its text when the rebuild is not offered.
        QCOMPARE(box->KeyButton(Qt::Key_F7)->text(), rebuild ? U("F7:再構築") : U("F7:"));
        QCOMPARE(!Child<QLineEdit>(box, "edtDataName")->isReadOnly(), editable);
        QCOMPARE(Child<QCheckBox>(box, "chkUpdateLock")->isEnabled(), editable);
        // The restriction label appears only for the operator without restriction.
        QCOMPARE(Child<QLabel>(box, "lblSeigen")->isVisible(), op == opNoRestriction);
        QCOMPARE(Child<QLabel>(box, "lblStatus")->text(), QString::fromStdString(DataStatusName(status)));
        // A locked data set hides what only its holder should see.
        QCOMPARE(Child<QLabel>(box, "lblKana")->text(), status == dsLocked ? U("-") : U("ミナトショウカイ"));
        QCOMPARE(Child<QLabel>(box, "lblSiwake")->text(), status == dsLocked ? U("-件") : U("7件"));
        // The data folder's app-data prefix is displayed as the bracketed title text, followed by
        // the relative part.
        QCOMPARE(Child<QLineEdit>(box, "txtDataPath")->text(), U("[Quorvis財務のデータ]/DATA/0001"));
        // No case shows a message box, so every rule here is applied silently.
        QVERIFY(recorder->Boxes().empty());
    }

    // Caller 0 and not shared. F7 first asks for confirmation, the recorder answers Yes by
    // default, and a success box follows.
    void rebuildOfADamagedDataSetClearsItsMarkAndSaysSo() {
        WriteIni(dsDamaged, 10012, 1, true);
        box->params = TSyosaiParams{};
        box->params.folder = folder;
        box->params.dataName = "みなと";
        box->LoadDetails();
        box->show();
        QCOMPARE(box->KeyButton(Qt::Key_F7)->text(), U("F7:再構築"));
        QTest::keyClick(box, Qt::Key_F7);

        QCOMPARE(int(recorder->Boxes().size()), 2);
        QCOMPARE(
            QString::fromStdString(recorder->Boxes()[0].text),
            U("データの再構築を行いますか？\r\r注意１）データサイズによりデータ再構築に時間がかかる場合があり"
              "ます。再構築中にコンピュータの電源は切らないで下さい。\r注意２）破損データの場合はデータ再構築"
              "が適正に行われない場合があります。"));
        QCOMPARE(QString::fromStdString(recorder->Boxes()[1].text),
                 U("データの再構築は適正に行われました。"));
        QVERIFY(box->Rebuilt());
        // The details are read again: the data set is free and may be confirmed with OK.
        QCOMPARE(Child<QLabel>(box, "lblStatus")->text(), U("－"));
        QVERIFY(Child<QPushButton>(box, "btnOK")->isVisible());
        // No qvacc.fd_ file remains in the folder after the rebuild.
        QVERIFY(!FileExists(JoinPath(folder, "qvacc.fd_")));
    }

    void answeringNoToTheRebuildChangesNothing() {
        WriteIni(dsDamaged, 10012, 1, true);
        box->params = TSyosaiParams{};
        box->params.folder = folder;
        box->LoadDetails();
        box->show();
        // The queued No answers the confirmation, so only one box appears.
        recorder->QueueAnswer(mrNo);
        QTest::keyClick(box, Qt::Key_F7);
        QCOMPARE(int(recorder->Boxes().size()), 1);
        QVERIFY(!box->Rebuilt());
        // The details are not read again, so the status still shows damaged.
        QCOMPARE(Child<QLabel>(box, "lblStatus")->text(), U("破損"));
    }

    void emptyNameOnOkOffersTheCompanyName() {
        WriteIni(dsInUse, 10012, 1, true);
        box->params = TSyosaiParams{};
        box->params.folder = folder;
        box->params.dataName = "みなと";
        box->LoadDetails();
        box->show();
        auto* name = Child<QLineEdit>(box, "edtDataName");
        // A full-width space followed by an ASCII space counts as an empty name.
        name->setText(U("　 "));
        recorder->QueueAnswer(mrNo);
        // Answering No keeps the dialog open and leaves the text untouched.
        box->Accept();
        QVERIFY(box->isVisible());
        QCOMPARE(name->text(), U("　 "));
        box->Accept(); // the recorder's default answer is Yes
        // After Yes the dialog still stays open, and the name becomes the SHOUGOU written to the
        // ini.
        QVERIFY(box->isVisible());
        QCOMPARE(name->text(), U("みなと商会"));
        QCOMPARE(QString::fromStdString(recorder->Boxes()[0].text),
                 U("データリスト名が入力されていません。会社名を設定しますか？"));

        Child<QCheckBox>(box, "chkStatusClear")->setChecked(true);
        Child<QCheckBox>(box, "chkUpdateLock")->setChecked(true);
        // With a non-empty name, Accept closes with mrOk, and the checked boxes become
        // StatusCleared and an update lock of 1.
        box->Accept();
        QCOMPARE(box->result(), int(mrOk));
        QCOMPARE(box->DataName(), std::string("みなと商会"));
        QVERIFY(box->StatusCleared());
        QCOMPARE(box->UpdateLock(), 1);
    }

private:
    // Writes the status mark and data info to qvacc.ini. The operator name follows the code. A
    // false named flag blanks SHOUGOU, which the no-company-name row relies on.
    void WriteIni(int status, int opCode, int shareStatus, bool named) {
        TIniFile ini(JoinPath(folder, "qvacc.ini"));
        ini.WriteString("DATASTS", "STATUS", std::to_string(status));
        ini.WriteString("DATASTS", "OPCODE", std::to_string(opCode));
        ini.WriteString("DATASTS", "OPERATOR", opCode == 10012 ? "佐藤　一郎" : "鈴木　二郎");
        ini.WriteString("DATASTS", "SHARE_STATUS", std::to_string(shareStatus));
        ini.WriteString("DATAINFO", "DATALISTNAME", "みなと");
        ini.WriteString("DATAINFO", "CODE", "M001");
        ini.WriteString("DATAINFO", "DATAKBN", "1");
        ini.WriteString("DATAINFO", "CODEKBN", "1");
        ini.WriteString("DATAINFO", "SHOUGOU", named ? "みなと商会" : "");
        ini.WriteString("DATAINFO", "KANA", "ミナトショウカイ");
        ini.WriteString("DATAINFO", "NENDO", "3");
        ini.WriteString("DATAINFO", "KISHU", "2024/04/01");
        ini.WriteString("DATAINFO", "KIMATU", "2025/03/31");
        ini.WriteString("DATAINFO", "SIWAKE", "7");
        ini.Save();
    }

    std::unique_ptr<test::TempTree> tree;
    std::string folder;
    // Owned by the message service, not by the test.
    TMessageRecorder* recorder = nullptr;
    TAppInfoRec savedInfo;
    TDataSyosaiInfoBox* box = nullptr;
};

QTEST_MAIN(DataSyosaiInfoBoxTest)
#include "DataSyosaiInfoBoxTest.moc"
