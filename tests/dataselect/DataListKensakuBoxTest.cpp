// The search conditions of the data selection as real widgets on an installation made by the rendo
// tool: conditions set in "検索条件の設定" and the rows the list then shows, what is stored and applied
// again at the next opening, "検索解除", and the operator list of an older system database.
#include "dataselect/ui/DataListKensakuBox.h"
#include "app/Form1.h"
#include "dataselect/DataSentakuRows.h"
#include "dataselect/Logon.h"
#include "dataselect/UserList.h"
#include "dataselect/ui/DataSentakuBox.h"
#include "dataselect/ui/DataSentakuModel.h"
#include "db/DM.h"
#include "db/FbQuery.h"
#include "forms/SyoriRegistry.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <functional>

using namespace shosei;

namespace {

// Two parameter lines joined by a carriage return; OpenBox passes them through SplitParamLines to
// the selection box.
const std::string kListParams = "SyoriType=0\rFormStyle=2";

// Runs `act` on the search dialog once it is shown modally.
void WhenSearchDialogShows(const std::function<void(TDataListKensakuBox&)>& act) {
    // The watcher is armed before the click because the modal dialog runs its own event loop
    // inside the click; this 20 ms timer fires in that loop and finds the dialog there.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        auto* dialog = qobject_cast<TDataListKensakuBox*>(QApplication::activeModalWidget());
        // Ticks before the dialog exists, or while another modal widget is active, keep polling.
        if (!dialog || !dialog->isVisible()) return;
        // Stopping first means `act` runs once even if it spins the event loop itself; deleteLater
        // defers the deletion until control returns to the event loop, so the running lambda keeps
        // its captures.
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

} // namespace

// All cases share one installation, built once in initTestCase; each case opens its own selection
// box, which cleanup deletes.
class DataListKensakuBoxTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        tree = std::make_unique<test::TempTree>();
        // Set as the environment before rendo runs, so the demo installation and its settings land
        // under the temporary tree.
        tree->UseAsEnvironment();
        const std::string inst = tree->Sub("inst");
        const test::TProcessRun demo = test::RunRendo(tree->Path(), {"demo", inst});
        QVERIFY2(demo.code == 0, demo.err.c_str());
        test::UseInstallationEnvironment(JoinPath(inst, "env.sh"));
        // With the demo's M001 and H001, the list then holds four data sets, in the order the
        // first case expects.
        AddData("aoba.json", "AB01", "アオバ商事", 1);
        AddData("kojin.json", "K001", "山川商店", 2);
        // A second operator in charge of the individual's data set, whose version is an older one.
        systemDb = JoinPath(inst, "appdata/Quorvis/data/qvaccdef.fdb");
        // Operator 12 and the update of K001 make the "12:入力 次郎" and "10版" conditions each match
        // K001 alone.
        test::ExecOn(systemDb, {"INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD) "
                                "VALUES (10000, 12, '入力 次郎', 1, 'p12')",
                                "UPDATE DATALIST SET TANTOU = 12, VER_MAJOR = 2, VER_MINOR1 = 0 "
                                "WHERE DATACODE = 'K001'"});
        recorder = new TMessageRecorder;
        // The service takes ownership of the recorder; the raw pointer stays only for reading the
        // boxes shown.
        SetMessageService(std::unique_ptr<TMessageService>(recorder));
        form = std::make_unique<TForm1>(std::vector<std::string>{});
        QVERIFY(form->StartupInitialize());
        // Logon as operator 10; QTRY_VERIFY keeps processing events until the shown form reports
        // the logon done.
        form->SetLogon([] {
            TLogonInput input;
            input.code = "10";
            input.password = "demo";
            return RunLogon(input) == TLogonOutcome::Accepted;
        });
        form->show();
        QTRY_VERIFY(form->LoggedOn());
    }

    void cleanupTestCase() {
        // Deleting through the QPointer does nothing when the box is already gone.
        delete box.data();
        form.reset();
        DestroyDM();
        SetMessageService(nullptr);
        AppSettings() = TAppSettings{};
        // The temporary tree goes last, after everything that may still hold files in it has been
        // torn down.
        tree.reset();
    }

    void cleanup() {
        delete box.data();
        // Any message box shown during a case fails it here.
        QVERIFY(recorder->Boxes().empty());
    }

    // Each condition set in the dialog: the rows shown, and "検索解除" lists everything again.
    void conditionsSetInTheDialogFilterTheList() {
        OpenBox();
        const QStringList all = NamedCodes();
        QCOMPARE(all, (QStringList{"M001", "H001", "AB01", "K001"}));
        // Freshly opened with no stored conditions: searching is possible, "検索解除" is not.
        QVERIFY(box->ButtonNamed("btnKensaku")->isEnabled());
        QVERIFY(!box->ButtonNamed("btnKensakuKaijo")->isEnabled());
        const struct {
            const char* name;
            QString code, dataName, kind, tanto, version;
            QStringList shown;
        } cases[] = {
            {"code prefix in either case", "ab", "", "", "", "", {"AB01"}},
            {"data name contained", "", "商", "", "", "", {"AB01", "K001"}},
            {"corporation", "", "", "法人", "", "", {"M001", "AB01"}},
            {"medical corporation", "", "", "医療法人", "", "", {"H001"}},
            {"individual", "", "", "個人(一般)", "", "", {"K001"}},
            {"person in charge", "", "", "", "12:入力 次郎", "", {"K001"}},
            {"version", "", "", "", "", "10版", {"K001"}},
            {"code and kind together", "m", "", "法人", "", "", {"M001"}},
            {"nothing matches", "Z", "", "", "", "", {}},
        };
        for (const auto& c : cases) {
            Search([&](TDataListKensakuBox& d) {
                d.edtCode->setText(c.code);
                d.edtName->setText(c.dataName);
                // An empty condition picks index 0; a text the combo lacks would make findText
                // return -1 and leave no item selected.
                d.cmbKubun->setCurrentIndex(c.kind.isEmpty() ? 0 : d.cmbKubun->findText(c.kind));
                d.cmbTanto->setCurrentIndex(c.tanto.isEmpty() ? 0 : d.cmbTanto->findText(c.tanto));
                d.cmbVersion->setCurrentIndex(c.version.isEmpty() ? 0 : d.cmbVersion->findText(c.version));
                QTest::mouseClick(d.btnOK, Qt::LeftButton);
            });
            // NamedCodes keeps list order, so the order of the shown rows is checked too.
            QVERIFY2(NamedCodes() == c.shown, c.name);
            // Any accepted search enables "検索解除", also when nothing matched.
            QVERIFY2(box->ButtonNamed("btnKensakuKaijo")->isEnabled(), c.name);
        }
        QTest::mouseClick(box->ButtonNamed("btnKensakuKaijo"), Qt::LeftButton);
        QCOMPARE(NamedCodes(), all);
        QVERIFY(!box->ButtonNamed("btnKensakuKaijo")->isEnabled());
    }

    // The dialog shows the active conditions; cancel changes nothing.
    void theDialogShowsTheConditionsAndCancelKeepsThem() {
        OpenBox();
        Search([](TDataListKensakuBox& d) {
            d.edtCode->setText("K");
            d.cmbKubun->setCurrentIndex(d.cmbKubun->findText("個人(一般)"));
            d.cmbTanto->setCurrentIndex(d.cmbTanto->findText("12:入力 次郎"));
            d.cmbVersion->setCurrentIndex(d.cmbVersion->findText("10版"));
            QTest::mouseClick(d.btnOK, Qt::LeftButton);
        });
        QString seen;
        // The second opening records what the dialog shows, then edits the code and cancels; the
        // edit must not reach the list.
        Search([&](TDataListKensakuBox& d) {
            seen = QStringList{d.edtCode->text(), d.cmbKubun->currentText(), d.cmbTanto->currentText(),
                               d.cmbVersion->currentText(), d.chkUse->isChecked() ? "use" : "once"}
                       .join('|');
            d.edtCode->setText("M");
            QTest::mouseClick(d.btnCancel, Qt::LeftButton);
        });
        // The use check box was never ticked, so it reads "once".
        QCOMPARE(seen, QString("K|個人(一般)|12:入力 次郎|10版|once"));
        QCOMPARE(NamedCodes(), QStringList{"K001"});
    }

    // OK stores the conditions; with the use flag they apply again at the next opening, without it the
    // next opening lists everything.
    void storedConditionsApplyAgainOnlyWithTheUseFlag() {
        // The same search is stored twice, once with the use flag and once without; each round
        // reopens a fresh box.
        for (const bool use : {true, false}) {
            OpenBox();
            Search([use](TDataListKensakuBox& d) {
                // Cleared so the kind is the only condition stored.
                d.edtCode->clear();
                d.cmbKubun->setCurrentIndex(d.cmbKubun->findText("医療法人"));
                d.chkUse->setChecked(use);
                QTest::mouseClick(d.btnOK, Qt::LeftButton);
            });
            // With the use flag the stored record reads "1|3|1|": JYOKENUSE 1, DATATYPE 3 for
            // "医療法人", CODETYPE 1 and an empty DATACODE; without it, "0|3|1|".
            QCOMPARE(Stored(), QString("%1|3|1|").arg(use ? 1 : 0));
            // Closing and reopening is what shows whether the stored conditions are applied at
            // opening.
            delete box.data();
            OpenBox();
            const QStringList expected =
                use ? QStringList{"H001"} : QStringList{"M001", "H001", "AB01", "K001"};
            QCOMPARE(NamedCodes(), expected);
            QCOMPARE(box->ButtonNamed("btnKensakuKaijo")->isEnabled(), use);
        }
    }

    // An older system database without the column MYNUMBER_ADM still lists the operators.
    void theOperatorListOfASystemDatabaseWithoutMyNumberColumn() {
        // The list read while the column still exists is the reference for the read after the
        // drop.
        TUserList before;
        before.firstItem = "選択なし";
        QVERIFY(before.Execute(10000));
        // The program's connection to the system database is closed during the column drop and
        // reopened by fnAccDefConnected afterwards.
        DM().IBDatabaseDEF.Close();
        test::ExecOn(systemDb, {"ALTER TABLE OPERATOR DROP MYNUMBER_ADM"});
        QVERIFY(DM().fnAccDefConnected(AppSettings().hostName, true));
        TUserList users;
        users.firstItem = "選択なし";
        // On failure the text of the first recorded box, if any, is the message.
        QVERIFY2(users.Execute(10000), recorder->Boxes().empty() ? "" : recorder->Boxes()[0].text.c_str());
        // The first item comes before the operators, each as "code:name", so operator 12 sits at
        // index 2.
        QCOMPARE(users.Texts(), (std::vector<std::string>{"選択なし", "10:デモ担当者", "12:入力 次郎"}));
        QCOMPARE(users.Texts(), before.Texts());
        QCOMPARE(users.IndexOfCode(12), 2);
        QCOMPARE(users.Items()[2].levelName, std::string("入力担当者"));
    }

private:
    // Writes a description of a data set and hands it to rendo add-data; the name fills both
    // ENTTEXT and SHOUGOU, and the code goes to SCODE1.
    void AddData(const std::string& name, const std::string& code, const std::string& entText, int dataType) {
        const std::string file =
            tree->Write(name, "{\"template\": \"corporation\", \"company\": {\"ENTTEXT\": \"" + entText +
                                  "\", \"SHOUGOU\": \"" + entText + "\", \"SCODE1\": \"" + code +
                                  "\", \"DATATYPE\": " + std::to_string(dataType) +
                                  ", \"NENDO\": 3, \"KISHU\": \"2024-01-01\", \"KIMATU\": \"2024-12-31\"}}");
        const test::TProcessRun run = test::RunRendo(tree->Path(), {"add-data", file});
        QVERIFY2(run.code == 0, run.err.c_str());
    }

    // The list is loaded before showing, and the wait for exposure lets mouse clicks reach the
    // box.
    void OpenBox() {
        box = new TDataSentakuBox;
        box->SetParams(SplitParamLines(kListParams));
        box->LoadList();
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.data()));
    }

    void Search(const std::function<void(TDataListKensakuBox&)>& act) {
        // Armed before the click, since the click does not return until the dialog closes.
        WhenSearchDialogShows(act);
        QTest::mouseClick(box->ButtonNamed("btnKensaku"), Qt::LeftButton);
    }

    // The codes of the listed data sets (free slots left out), in list order.
    QStringList NamedCodes() const {
        QStringList codes;
        for (int row = 0; row < box->Model()->rowCount(); ++row) {
            const QString code = box->Model()->index(row, colCode).data().toString();
            // Rows with an empty code column are free slots and are left out.
            if (!code.isEmpty()) codes << code;
        }
        return codes;
    }

    // JYOKENUSE|DATATYPE|CODETYPE|DATACODE of the operator's stored record of the selection list.
    QString Stored() {
        QString text;
        InTransaction(DM().IBTransactionDEF, [&] {
            TFbQuery q(DM().IBTransactionDEF);
            q.SetSQL("SELECT JYOKENUSE, DATATYPE, CODETYPE, DATACODE FROM KENSAKUJYOKEN "
                     "WHERE OPCODE=:OPCODE AND LISTTYPE=0");
            q.ParamByName("OPCODE").SetInteger(AppSettings().opCode);
            // With several matching records the last one read wins; with none the result stays
            // empty.
            for (q.Open(); !q.Eof(); q.Next())
                text = QString("%1|%2|%3|%4")
                           .arg(q.Field(0).AsInteger())
                           .arg(q.Field(1).AsInteger())
                           .arg(q.Field(2).AsInteger())
                           .arg(QString::fromStdString(q.Field(3).AsString()));
            q.Close();
        });
        return text;
    }

    // Owns the temporary installation; reset last in cleanupTestCase.
    std::unique_ptr<test::TempTree> tree;
    std::string systemDb;
    TMessageRecorder* recorder = nullptr;
    std::unique_ptr<TForm1> form;
    // A QPointer so it reads null once the box is deleted, and the repeated deletes in cleanup and
    // cleanupTestCase do nothing.
    QPointer<TDataSentakuBox> box;
};

QTEST_MAIN(DataListKensakuBoxTest)
#include "DataListKensakuBoxTest.moc"
