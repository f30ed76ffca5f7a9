// The data places of a server installation made by the rendo tool, worked on through the installation's
// own Firebird server as a client does: the first listing, naming, removing and ordering places (the
// list and the dialog "データの場所の設定"), and the selection dialog's place chooser with the lock column
// of a data set in another place.
#include "dataselect/DataInfomation.h"
#include "dataselect/DataPlaceList.h"
#include "dataselect/DataSentakuRows.h"
#include "dataselect/ui/DataPlaceBox.h"
#include "dataselect/ui/DataPlacePanel.h"
#include "dataselect/ui/DataSentakuBox.h"
#include "dataselect/ui/DataSentakuModel.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbQuery.h"
#include "forms/SyoriRegistry.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <functional>
#include <memory>

using namespace shosei;

namespace {

constexpr int kOperator = 10; // the installation's demo operator, who may use every data set
constexpr int kGroup = 10000;
constexpr const char* kBranch = "支店";

const std::string kCompany = R"({
  "template": "corporation",
  "company": {"ENTTEXT": "シオサイ商事 第4期", "SCODE1": "S004", "SHOUGOU": "株式会社シオサイ商事",
              "NENDO": 4, "KISHU": "2024-04-01", "KIMATU": "2025-03-31"}
})";

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

class DataPlaceServerTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        tree = std::make_unique<test::TempTree>();
        tree->UseAsEnvironment();
        inst = tree->Sub("inst");
        Rendo({"init", inst, "--server"});
        test::UseInstallationEnvironment(JoinPath(inst, "env.sh"));
        Rendo({"server", "start", inst});
        serverStarted = true;
        // Place 2 is named and holds one company, made through the server as for any client.
        Rendo({"place", "2", kBranch});
        companyFolder = Rendo({"add-data", tree->Write("company.json", kCompany), "--place", "2"});

        const TIniFile ini(JoinPath(inst, "appdata/Quorvis/QvAcc.ini"));
        TAppSettings& s = AppSettings();
        s.connectionKind = kConnectServer;
        s.hostName = ini.ReadString("SERVER", "HOSTNAME");
        s.systemFolder = ini.ReadString("SERVER", "SYSDIR");
        s.appDataFolder = JoinPath(inst, "appdata/Quorvis");
        // The server's list of attached databases is given to its administrator only.
        s.dbUser = "SYSDBA";
        s.dbPassword = ReadFirstLine(JoinPath(inst, "server/sysdba.password"));
        s.groupId = kGroup;
        s.opNumber = kOperator;
        s.opCode = kGroup * 10000 + kOperator;
        s.opName = "デモ担当者";
        recorder = new TMessageRecorder;
        SetMessageService(std::unique_ptr<TMessageService>(recorder));
        CreateDM();
        QVERIFY(DM().fnAccDefConnected(s.hostName, true));
        QVERIFY(DM().fnGetSysDef());
        QVERIFY2(recorder->Boxes().empty(), BoxesText().c_str());
    }

    void cleanup() {
        delete box.data();
        DestroyDM();
        ResetFbErrorReporterForTest();
        SetMessageService(nullptr);
        AppSettings() = TAppSettings{};
        SysDef() = TSysDefRec{};
        if (serverStarted) test::RunRendo(tree->Path(), {"server", "stop", inst});
        serverStarted = false;
        tree.reset();
    }

    // ---- The list of places ---------------------------------------------------------------------------

    void firstListingFillsTheHundredPlaces_data() {
        QTest::addColumn<QString>("systemFolder");
        QTest::addColumn<QString>("standardName");
        // Characters count, not bytes: 40 Japanese characters are still a name.
        const QString forty = "/srv/" + QString(35, QChar(0x3042));
        QTest::newRow("40 characters") << forty << forty;
        QTest::newRow("41 characters") << forty + "x" << QString::fromUtf8("標準の場所");
    }
    void firstListingFillsTheHundredPlaces() {
        QFETCH(QString, systemFolder);
        QFETCH(QString, standardName);
        Exec("DELETE FROM DATAPLACEMAN");
        AppSettings().systemFolder = systemFolder.toStdString();

        TDataPlaceList list;
        QVERIFY(list.ListPlaces(false));
        QCOMPARE(list.Count(), 100);
        for (int i = 0; i < 100; ++i) {
            const TDataPlaceRec& place = list.Items()[static_cast<size_t>(i)];
            QCOMPARE(place.REC, i);
            QCOMPARE(place.ORDERKBN, i + 1);
            if (i > 0) QVERIFY(place.NAME.empty());
        }
        QCOMPARE(Q(list.Items()[0].NAME), standardName);
        QCOMPARE(Q(list.PathOfRec(0)), systemFolder);
        QCOMPARE(Q(list.PathOfRec(7)), systemFolder + "07");
        QCOMPARE(Q(list.PathOfRec(42)), systemFolder + "42");
        // Listed again, nothing more is added; only the standard place has a name.
        QCOMPARE(Count("SELECT COUNT(*) FROM DATAPLACEMAN"), 100);
        QCOMPARE(Q(list.PlaceNames()), standardName + "\r");
        QCOMPARE(list.Count(), 1);
        QCOMPARE(list.RecOfIndex(0), 0);
        QCOMPARE(list.RecOfIndex(1), -1);
        QCOMPARE(Count("SELECT COUNT(*) FROM DATAPLACEMAN"), 100);
    }

    void namingAPlaceMakesItsFolderAndSlots() {
        const std::string sys = AppSettings().systemFolder;
        QVERIFY(ForceDirectories(sys + "05"));   // made on the server already
        WriteFileAtomic(sys + "06", "ファイル"); // a file where the folder would go: it can't be made
        struct Case {
            int rec;
            std::string entered, stored; // stored empty: the place stays unnamed
            std::string box;
        } cases[] = {
            {5, "　第五 ", "第五", "既にデータサーバーにフォルダが作成されています。"},
            {6, "第六", "", "データサーバーへフォルダの作成が失敗しました。"},
            {7, "第七", "第七", ""},
            {8, "　 ", "", "名称が入力されていません。"},
        };
        TDataPlaceList list;
        QVERIFY(list.ListPlaces(false));
        for (const Case& c : cases) {
            recorder->Clear();
            const bool named = !c.stored.empty();
            QCOMPARE(list.NamePlace(list.IndexOfRec(c.rec), c.entered), named);
            QCOMPARE(BoxesText(), c.box);
            QCOMPARE(Q(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=" + std::to_string(c.rec))),
                     Q(c.stored));
            QCOMPARE(Q(list.Items()[static_cast<size_t>(list.IndexOfRec(c.rec))].NAME), Q(c.stored));
            // A named place gets its slots, in its own folder.
            QCOMPARE(Count("SELECT COUNT(*) FROM DATALIST_EX WHERE GROUPID=10000 AND DATAPLACEREC=" +
                           std::to_string(c.rec)),
                     named ? 120 : 0);
        }
        QCOMPARE(Q(Text("SELECT PASNAME FROM DATALIST_EX WHERE DATAPLACEREC=7 AND REC=3")),
                 Q(sys + "07/0003"));
        QVERIFY(DirectoryExists(sys + "07"));
        QVERIFY(!DirectoryExists(sys + "06"));
        // A place in use can't be named again; the standard place and place 2 keep their names.
        QVERIFY(!list.NamePlace(list.IndexOfRec(5), "別名"));
        QCOMPARE(Q(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=2")), QString::fromUtf8(kBranch));
    }

    void removingAPlaceIsRefusedWhileItsDataIsThere() {
        TDataPlaceList list;
        QVERIFY(list.ListPlaces(false));
        QVERIFY(!list.CanRemove(list.IndexOfRec(0)));
        QVERIFY(list.NamePlace(list.IndexOfRec(3), "空き"));
        recorder->Clear();

        // Place 2 holds the company's folder: refused, nothing asked, nothing changed.
        QVERIFY(!list.RemovePlace(list.IndexOfRec(2)));
        QCOMPARE(BoxesText(),
                 std::string(
                     "このフォルダ配下には会計データが存在しているため削除することが出来ません。\r"
                     "どうしても削除を行いたい場合は、配下の会計データをすべて削除してから処理して下さい。"));
        QCOMPARE(Q(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=2")), QString::fromUtf8(kBranch));
        QCOMPARE(Count("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=2"), 120);

        // Place 3 has no data: asked, answered No (kept), then Yes (removed, folder kept).
        recorder->Clear();
        recorder->QueueAnswer(mrNo);
        QVERIFY(!list.RemovePlace(list.IndexOfRec(3)));
        QCOMPARE(BoxesText(), std::string("[空き]を削除します。よろしいですか？"));
        QCOMPARE(Count("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=3"), 120);
        recorder->QueueAnswer(mrYes);
        QVERIFY(list.RemovePlace(list.IndexOfRec(3)));
        QCOMPARE(Q(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=3")), QString());
        QCOMPARE(Count("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=3"), 0);
        QCOMPARE(Count("SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=2"), 120);
        QVERIFY(DirectoryExists(AppSettings().systemFolder + "03"));
        QCOMPARE(Q(list.PathOfRec(3)), Q(AppSettings().systemFolder + "03"));
    }

    // ---- The dialog "データの場所の設定" -----------------------------------------------------------------

    void dialogKeysWorkOnTheFocusedRow() {
        TDataPlaceBox placeBox;
        std::vector<std::string> asked;
        std::string answer = "新しい場所";
        placeBox.SetNameAsker([&](const std::string& title, const std::string&, const std::string&,
                                  const std::string& text) -> std::optional<std::string> {
            asked.push_back(title + "/" + text);
            return answer;
        });
        placeBox.Prepare(2);
        placeBox.show();
        QVERIFY(QTest::qWaitForWindowExposed(&placeBox));
        QCOMPARE(placeBox.Grid()->rowCount(), 100);
        QCOMPARE(placeBox.CurrentIndex(), 2);
        auto caption = [&](const char* name) { return placeBox.Button(name)->text(); };
        QCOMPARE(caption("btnF2"), QStringLiteral("F2:"));
        QCOMPARE(caption("btnF3"), QString::fromUtf8("F3:名称変更"));
        QCOMPARE(caption("btnF5"), QString::fromUtf8("F5:削除"));

        // The first row can't move up, nor the last one down.
        placeBox.SelectIndex(0);
        QCOMPARE(caption("btnF5"), QStringLiteral("F5:")); // the standard place stays
        QVERIFY(!placeBox.Button("btnUp")->isEnabled());
        QCOMPARE(placeBox.List().MovePlace(0, -1), -1);
        placeBox.SelectIndex(99);
        QVERIFY(!placeBox.Button("btnDown")->isEnabled());
        QCOMPARE(placeBox.List().MovePlace(99, 1), -1);
        QCOMPARE(Count("SELECT COUNT(*) FROM DATAPLACEMAN WHERE ORDERKBN<>REC+1"), 0);

        // F2 on an unnamed row names it; F3 renames it with its name offered.
        placeBox.SelectIndex(9);
        QCOMPARE(caption("btnF2"), QString::fromUtf8("F2:新規作成"));
        QCOMPARE(caption("btnF3"), QStringLiteral("F3:"));
        QTest::keyClick(placeBox.Grid(), Qt::Key_F2);
        answer = "改名した場所";
        QTest::keyClick(placeBox.Grid(), Qt::Key_F3);
        QCOMPARE(asked, (std::vector<std::string>{"新規作成/", "名称の変更/新しい場所"}));
        QCOMPARE(Q(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=9")), QString::fromUtf8("改名した場所"));
        QCOMPARE(placeBox.Grid()->item(9, 1)->text(), QString::fromUtf8("改名した場所"));

        // Down moves the row and keeps it selected; the new order is stored at once.
        QTest::mouseClick(placeBox.Button("btnDown"), Qt::LeftButton);
        QCOMPARE(placeBox.CurrentIndex(), 10);
        QCOMPARE(Count("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=9"), 11);
        QCOMPARE(Count("SELECT ORDERKBN FROM DATAPLACEMAN WHERE REC=10"), 10);
        QCOMPARE(placeBox.Grid()->item(10, 0)->text(), QStringLiteral("11"));
        QCOMPARE(placeBox.Grid()->item(10, 0)->data(Qt::UserRole).toInt(), 9);
        TDataPlaceList named;
        named.ListPlaces(true);
        QCOMPARE(Q(named.PlaceNames()), Q(named.Items()[0].NAME) + "\r" + QString::fromUtf8(kBranch) + "\r" +
                                            QString::fromUtf8("改名した場所\r"));
        QVERIFY2(recorder->Boxes().empty(), BoxesText().c_str());

        // The grid's hint names the folder whose row may not be removed, the edition's own.
        const std::string tail = "\"行の削除は禁止）\r\n[上へ][下へ]でリストの並べ替えが行えます。";
        QVERIFY(DataPlaceGridHint().ends_with("（例外：\"ﾄﾞﾗｲﾌﾞ:\\DIDUDIVEDE\\DATA" + tail));
        const TAppInfoRec saved = ProductInfo();
        ProductInfo().serverDir = "\\OrsaSrv\\data";
        SetOemEdition(true);
        const std::string oem = DataPlaceGridHint();
        SetOemEdition(false);
        ProductInfo() = saved;
        QVERIFY(oem.starts_with("データ管理フォルダの情報を管理します。|[F2]で新規作成"));
        QVERIFY(oem.ends_with("（例外：\"ﾄﾞﾗｲﾌﾞ:\\ORSASRV\\DATA" + tail));
    }

    // ---- The selection dialog's place chooser -------------------------------------------------------

    void selectionListsTheChosenPlaceAndFallsBackToTheStandardOne() {
        // A stored place that is no longer named gives way to the standard place.
        SysDef().serverDataPlace = 9;
        OpenBox();
        QCOMPARE(box->PlacePanel()->CurrentPlace(), 0);
        QCOMPARE(box->PlacePanel()->Combo()->count(), 2);
        QCOMPARE(box->Model()->rowCount(), 120); // the free slots of the standard place
        box->close();

        SysDef().serverDataPlace = 2;
        OpenBox();
        QComboBox* combo = box->PlacePanel()->Combo();
        QCOMPARE(combo->currentText(), QString::fromUtf8(kBranch));
        QCOMPARE(box->Model()->rowCount(), 120);
        QCOMPARE(Q(box->Model()->Rec(0).PASNAME), Q(companyFolder));
        QCOMPARE(box->Model()->index(0, colCode).data().toString(), QStringLiteral("S004"));

        // Picking another entry turns the list off until the drop-down is left.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Up);
        QVERIFY(box->PlacePanel()->Picking());
        QVERIFY(!box->Grid()->isEnabled());
        QCOMPARE(box->PlacePanel()->SettingsButton()->focusPolicy(), Qt::StrongFocus);
        QVERIFY(!box->KeyButton(Qt::Key_F12)->isEnabled());
        recorder->Clear();
        box->RefreshList();
        QCOMPARE(BoxesText(), std::string("データリストが応答状態ではないので処理は行えません。"));
        QCOMPARE(Q(box->Model()->Rec(0).PASNAME), Q(companyFolder)); // still the old place's list
        QTest::keyClick(combo, Qt::Key_Return);
        QVERIFY(!box->PlacePanel()->Picking());
        QVERIFY(box->Grid()->isEnabled());
        QCOMPARE(box->PlacePanel()->CurrentPlace(), 0);
        QCOMPARE(Q(box->Model()->Rec(0).PASNAME), Q(AppSettings().systemFolder + "/0001"));
        QCOMPARE(box->PlacePanel()->SettingsButton()->focusPolicy(), Qt::ClickFocus);
        box->close();
        QCOMPARE(SysDef().serverDataPlace, 0);
    }

    void lockColumnOfAnotherPlaceUsesItsOwnList() {
        SysDef().serverDataPlace = 2;
        OpenBox();
        QCOMPARE(Q(box->Model()->Rec(0).PASNAME), Q(companyFolder));
        box->LockColumnClick(0);
        QCOMPARE(Count("SELECT DATALOCK FROM DATALIST_EX WHERE DATAPLACEREC=2 AND REC=1"), kOperator);
        QCOMPARE(Count("SELECT COUNT(*) FROM DATALIST WHERE DATALOCK<>0"), 0);
        // The status read of the folder finds the lock in the place's list.
        TDataInfomation info;
        info.connectionKind = kConnectServer;
        info.dataPlace = 2;
        info.ReadIniFile(companyFolder);
        QCOMPARE(int(info.Rec().status), int(dsLocked));
        QCOMPARE(Q(info.Rec().opName), QString::fromUtf8("デモ担当者"));
        // Released by the same operator.
        box->LockColumnClick(0);
        QCOMPARE(Count("SELECT DATALOCK FROM DATALIST_EX WHERE DATAPLACEREC=2 AND REC=1"), 0);
        QVERIFY2(recorder->Boxes().empty(), BoxesText().c_str());
        box->close();

        // Places that can't be read are not gone: the stored place stays in use and stored.
        Exec("ALTER TABLE DATAPLACEMAN ALTER COLUMN NAME TO PLACENAME");
        OpenBox();
        QCOMPARE(box->PlacePanel()->CurrentPlace(), 2);
        QCOMPARE(Q(box->Model()->Rec(0).PASNAME), Q(companyFolder));
        QVERIFY2(BoxesText().find("データの場所の取得に失敗しました。") != std::string::npos,
                 BoxesText().c_str());
        box->close();
        QCOMPARE(Q(Text("SELECT STEXT FROM SYSREG WHERE SCODE='サーバのデータの場所' AND OPCODE=" +
                        std::to_string(AppSettings().opCode))),
                 QStringLiteral("2"));
    }

    void removingTheCurrentPlaceInTheDialogFallsBackToTheStandardPlace() {
        TDataPlaceList list;
        QVERIFY(list.ListPlaces(false));
        QVERIFY(list.NamePlace(list.IndexOfRec(4), "空の場所"));
        SysDef().serverDataPlace = 4;
        OpenBox();
        QCOMPARE(box->PlacePanel()->CurrentPlace(), 4);
        QCOMPARE(box->Model()->rowCount(), 120);
        QCOMPARE(Q(box->Model()->Rec(0).PASNAME), Q(AppSettings().systemFolder + "04/0001"));

        // In the dialog the place is removed (answered Yes) and the dialog closed with "閉じる".
        recorder->QueueAnswer(mrYes);
        bool acted = false;
        WhenPlaceBoxOpens([&](TDataPlaceBox& placeBox) {
            acted = placeBox.CurrentIndex() == placeBox.List().IndexOfRec(4);
            placeBox.RemovePlace();
            QTest::mouseClick(placeBox.Button("btnClose"), Qt::LeftButton);
        });
        QTest::mouseClick(box->PlacePanel()->SettingsButton(), Qt::LeftButton);
        QVERIFY(acted);
        QCOMPARE(box->PlacePanel()->CurrentPlace(), 0);
        QCOMPARE(box->PlacePanel()->Combo()->count(), 2);
        QCOMPARE(box->PlacePanel()->Combo()->currentIndex(), 0);
        QCOMPARE(Q(box->Model()->Rec(0).PASNAME), Q(AppSettings().systemFolder + "/0001"));

        // Closed by its close box, the dialog's saved changes stay but the drop-down is not refilled.
        box->PlacePanel()->PlaceBox()->SetNameAsker(
            [](const std::string&, const std::string&, const std::string&, const std::string&) {
                return std::optional<std::string>("空の場所");
            });
        WhenPlaceBoxOpens([&](TDataPlaceBox& placeBox) {
            placeBox.SelectIndex(placeBox.List().IndexOfRec(4));
            placeBox.NewPlace();
            placeBox.reject();
        });
        box->PlacePanel()->OpenPlaceBox();
        QCOMPARE(Q(Text("SELECT NAME FROM DATAPLACEMAN WHERE REC=4")), QString::fromUtf8("空の場所"));
        QCOMPARE(box->PlacePanel()->Combo()->count(), 2);
        box->close();
        QCOMPARE(Q(Text("SELECT STEXT FROM SYSREG WHERE SCODE='サーバのデータの場所' AND OPCODE=" +
                        std::to_string(AppSettings().opCode))),
                 QStringLiteral("0"));
    }

private:
    // Runs rendo (after ". env.sh" once the installation exists) and answers its first output line.
    std::string Rendo(const std::vector<std::string>& args) {
        const std::string env = JoinPath(inst, "env.sh");
        const test::TProcessRun run = test::RunRendo(tree->Path(), args, FileExists(env) ? env : "");
        if (run.code != 0) QTest::qFail(run.err.c_str(), __FILE__, __LINE__);
        return run.out.substr(0, run.out.find('\n'));
    }

    // Acts once on the data place dialog when it is open (modally).
    void WhenPlaceBoxOpens(std::function<void(TDataPlaceBox&)> act) {
        auto* timer = new QTimer(this);
        timer->setInterval(20);
        connect(timer, &QTimer::timeout, this, [timer, act] {
            auto* placeBox = qobject_cast<TDataPlaceBox*>(QApplication::activeModalWidget());
            if (!placeBox || !placeBox->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            act(*placeBox);
        });
        timer->start();
    }

    void OpenBox() {
        delete box.data();
        box = new TDataSentakuBox;
        box->SetParams(SplitParamLines("SyoriType=3\rFormStyle=2"));
        box->LoadList();
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
    }

    void Exec(const std::string& sql) {
        InTransaction(DM().IBTransactionDEF, [&] {
            TFbQuery q(DM().IBTransactionDEF);
            q.SetSQL(sql);
            q.ExecSQL();
        });
    }
    std::string Text(const std::string& sql) {
        std::string value;
        CommitOnTheWayOut(DM().IBTransactionDEF, [&] {
            TFbQuery q(DM().IBTransactionDEF);
            q.SetSQL(sql);
            q.Open();
            if (!q.Eof()) value = q.Field(0).AsString();
        });
        return value;
    }
    int Count(const std::string& sql) {
        const std::string text = Text(sql);
        return text.empty() ? 0 : std::stoi(text);
    }
    std::string BoxesText() const {
        std::string text;
        for (const TMessageBox& b : recorder->Boxes())
            text += (text.empty() ? "" : "\n") + b.text;
        return text;
    }

    std::unique_ptr<test::TempTree> tree;
    std::string inst, companyFolder;
    bool serverStarted = false;
    TMessageRecorder* recorder = nullptr;
    QPointer<TDataSentakuBox> box;
};

QTEST_MAIN(DataPlaceServerTest)
#include "DataPlaceServerTest.moc"
