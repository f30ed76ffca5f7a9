// The wizard of a client of a server installation, as real widgets, against the installation's own
// Firebird server: the logon dialog in the client/server kind, the data selection dialog of the server,
// the pages and 完了. Its file is byte for byte the file "rendo export" writes through the same server,
// also while such an export runs at the same time on the same data set or on another one.
#include "app/Form1.h"
#include "app/controls/Wizard.h"
#include "dataselect/DataSentakuRows.h"
#include "dataselect/ui/DataSentakuBox.h"
#include "dataselect/ui/DataSentakuModel.h"
#include "dataselect/ui/LogonBox.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbDatabase.h"
#include "db/FbQuery.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/FindWidget.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/wait.h>

using namespace shosei;

namespace {

using TRun = test::TProcessRun;

const std::vector<std::pair<std::string, std::string>> kScriptLogon = {{"SHOSEI_OPERATOR", "10"},
                                                                       {"SHOSEI_PASSWORD", "demo"}};

std::string ReadBytes(const std::string& path) {
    std::string bytes;
    ReadWholeFile(path, bytes);
    return bytes;
}

// Runs the next action on each modal dialog of kind T that opens, one action per dialog, in order.
template <class T> class TModalScript {
public:
    std::vector<std::function<void(T&)>> actions;
    int opened = 0;
    TModalScript() {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dialog || dialog == last_ || !dialog->isVisible()) return;
            last_ = dialog;
            if (opened < static_cast<int>(actions.size())) actions[static_cast<size_t>(opened)](*dialog);
            ++opened;
        });
        timer_.start();
    }

private:
    QTimer timer_;
    QPointer<T> last_;
};

} // namespace

class WizardServerTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        tree = std::make_unique<test::TempTree>();
        tree->UseAsEnvironment();
        inst = tree->Sub("inst");
        const TRun demo = test::RunRendo(tree->Path(), {"demo", inst, "--server"});
        QVERIFY2(demo.code == 0, demo.err.c_str());
        test::UseInstallationEnvironment(JoinPath(inst, "env.sh"));
        const TRun start = test::RunRendo(tree->Path(), {"server", "start", inst});
        QVERIFY2(start.code == 0, start.err.c_str());
        serverStarted = true;
        // The folders of the demo companies follow the first line: the manufacturer, the clinic, ...
        std::vector<std::string> folders;
        for (size_t at = demo.out.find('\n') + 1; at < demo.out.size();) {
            const size_t end = demo.out.find('\n', at);
            folders.push_back(demo.out.substr(at, end - at));
            at = end + 1;
        }
        QVERIFY(folders.size() >= 2);
        maker = folders[0];
        clinic = folders[1];
        settings = JoinPath(inst, "appdata/Quorvis/QvAcc.ini");
        ForceDirectories(tree->Sub("out"));
        recorder = new TMessageRecorder;
        SetMessageService(std::unique_ptr<TMessageService>(recorder));
    }

    void cleanup() {
        form.reset();
        DestroyDM();
        ResetFbErrorReporterForTest();
        SetMessageService(nullptr);
        AppSettings() = TAppSettings{};
        AccInfo() = TAccInfo{};
        SysDef() = TSysDefRec{};
        if (serverStarted) test::RunRendo(tree->Path(), {"server", "stop", inst});
        serverStarted = false;
        tree.reset();
    }

    // From the logon dialog to 完了 in the client/server kind: every connection goes to the server, and
    // the file is the one the headless export makes through the same server.
    void fileThroughTheServerEqualsTheHeadlessExport() {
        const std::string wizardFile = tree->Sub("out/wizard.xml");
        OpenAndLogOn();
        const std::string host = TIniFile(settings).ReadString("SERVER", "HOSTNAME");
        QCOMPARE(AppSettings().connectionKind, int(kConnectServer));
        QCOMPARE(Q(DM().IBDatabaseDEF.DatabaseName),
                 Q(host + ":" + JoinPath(AppSettings().systemFolder, TDM::kSystemDbFile)));

        ChooseOnDataPage("M001");
        QCOMPARE(Q(DM().IBDatabaseDAT.DatabaseName), Q(host + ":" + JoinPath(maker, TDM::kUserDbFile)));
        QCOMPARE(Q(form->DataInfoLines()[1]), QString::fromUtf8("会社名=株式会社ミナト精工"));
        Finish(wizardFile);

        const TRun run = test::RunRendo(tree->Path(), {"export", maker, "--out", tree->Sub("out/rendo.xml")},
                                        {}, kScriptLogon);
        QVERIFY2(run.code == 0, run.err.c_str());
        QVERIFY(ReadBytes(wizardFile).starts_with("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"));
        QVERIFY(ReadBytes(wizardFile) == ReadBytes(tree->Sub("out/rendo.xml")));
        NothingLeftHeld({maker});
    }

    // A person works in the wizard while a script exports. In the server kinds a data set that another
    // program has open may be chosen (several staff work on one data set at once), so on one data set
    // both make their file as on two; each file is the one an export alone makes.
    void wizardAndExportAtTheSameTime_data() {
        QTest::addColumn<bool>("sameDataSet");
        QTest::addColumn<bool>("exportFirst"); // the export holds the data set before the selection
        QTest::newRow("one data set, the wizard holds it first") << true << false;
        QTest::newRow("one data set, the export running while the person chooses") << true << true;
        QTest::newRow("two data sets") << false << true;
    }
    void wizardAndExportAtTheSameTime() {
        QFETCH(bool, sameDataSet);
        QFETCH(bool, exportFirst);
        const std::string scriptFolder = sameDataSet ? maker : clinic;
        // The files each data set gives when exported alone.
        const TRun makerAlone = Export(maker, tree->Sub("out/maker-alone.xml"));
        QVERIFY2(makerAlone.code == 0, makerAlone.err.c_str());
        if (!sameDataSet) {
            const TRun clinicAlone = Export(clinic, tree->Sub("out/clinic-alone.xml"));
            QVERIFY2(clinicAlone.code == 0, clinicAlone.err.c_str());
        }
        const std::string scriptAlone =
            tree->Sub(sameDataSet ? "out/maker-alone.xml" : "out/clinic-alone.xml");

        OpenAndLogOn();
        Next();
        test::TStartedProcess script;
        const std::string scriptFile = tree->Sub("out/script.xml");
        if (exportFirst) {
            script = test::StartProcess(tree->Path(), "script",
                                        {test::RendoPath(), "export", scriptFolder, "--out", scriptFile},
                                        kScriptLogon);
            // The selection waits until the script holds the data set, so that both work on it at once.
            if (sameDataSet) QVERIFY(WaitUntilHeldOrEnded(scriptFolder, script.pid));
        }
        ChooseInDialog("M001");
        QVERIFY2(form->DataConnected(), BoxesText().c_str());
        TRun scriptRun;
        if (!exportFirst) {
            // The wizard holds the data set; the script's whole export runs meanwhile.
            QVERIFY(DM().AccDatInConnection(1, "", true, maker).IsYes());
            scriptRun = Export(scriptFolder, scriptFile);
        }
        Next();
        Finish(tree->Sub("out/wizard.xml"));
        if (exportFirst) scriptRun = script.Wait();
        QVERIFY2(scriptRun.code == 0, scriptRun.err.c_str());

        QVERIFY(ReadBytes(tree->Sub("out/wizard.xml")) == ReadBytes(tree->Sub("out/maker-alone.xml")));
        QVERIFY(ReadBytes(scriptFile) == ReadBytes(scriptAlone));
        NothingLeftHeld({maker, clinic});
    }

private:
    static QString Q(const std::string& text) { return QString::fromStdString(text); }

    TRun Export(const std::string& folder, const std::string& out) {
        return test::RunRendo(tree->Path(), {"export", folder, "--out", out}, {}, kScriptLogon);
    }

    // The wizard started as the program starts it, the operator logged on in the logon dialog, which
    // proposes the client/server kind of the installation's settings.
    void OpenAndLogOn() {
        TModalScript<TLogonBox> logon;
        logon.actions = {[](TLogonBox& box) {
            QVERIFY(box.rbClientServer->isChecked());
            box.edtCode->setText(QStringLiteral("10"));
            box.edtPassword->setText(QStringLiteral("demo"));
            QTest::mouseClick(box.btnOK, Qt::LeftButton);
        }};
        form = std::make_unique<TForm1>(std::vector<std::string>{});
        QVERIFY(!form->Terminated());
        QVERIFY(form->StartupInitialize());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QTRY_VERIFY_WITH_TIMEOUT(form->LoggedOn(), 120000);
        QCOMPARE(logon.opened, 1);
        QVERIFY2(recorder->Boxes().empty(), BoxesText().c_str());
    }

    // On the data page: the data selection dialog of the server, the row with the code chosen.
    void ChooseInDialog(const char* code) {
        TModalScript<TDataSentakuBox> selection;
        QString title;
        selection.actions = {[&](TDataSentakuBox& box) {
            title = box.windowTitle();
            for (int row = 0; row < box.Model()->rowCount(); ++row)
                if (box.Model()->index(row, colCode).data().toString() == QLatin1String(code))
                    box.Grid()->setCurrentIndex(box.Model()->index(row, colCode));
            QTest::keyClick(box.Grid(), Qt::Key_F12);
        }};
        QTest::mouseClick(Control<QPushButton>("btnDataSentaku"), Qt::LeftButton);
        QCOMPARE(selection.opened, 1);
        QCOMPARE(title, QString::fromUtf8("データ選択（サーバー）"));
    }
    void ChooseOnDataPage(const char* code) {
        Next();
        ChooseInDialog(code);
        QVERIFY2(form->DataConnected(), BoxesText().c_str());
        Next();
    }

    // From the conditions page with the data set's own defaults through the file page to 完了.
    void Finish(const std::string& file) {
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page3"));
        Next();
        Next();
        Control<QLineEdit>("Edit4a")->setText(Q(file));
        Next();
        QCOMPARE(Control<TxWizard>("Wizard1")->ActivePage(), QStringLiteral("page5"));
        QVERIFY2(recorder->Boxes().empty(), BoxesText().c_str());
        Next(); // 完了
        QCOMPARE(recorder->Boxes().size(), size_t(1));
        QVERIFY2(recorder->Boxes()[0].text.starts_with("中間ファイルが作成されました。"),
                 BoxesText().c_str());
        QCOMPARE(form->ResultCode(), 0);
        QVERIFY(!form->isVisible());
        form.reset();
        DestroyDM();
        recorder->Clear();
    }

    // Waits until the server reports the data set's database attached (asked through the wizard's module,
    // as the installation's database user) or the program that was to attach it has ended, whichever
    // comes first: once detached, a program still runs a moment before it ends. False after two minutes.
    static bool WaitUntilHeldOrEnded(const std::string& folder, int pid) {
        const QDeadlineTimer bound(std::chrono::minutes(2));
        while (!bound.hasExpired()) {
            siginfo_t info{};
            const bool ended =
                ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
                info.si_pid != 0;
            if (ended || DM().AccDatInConnection(1, "", true, folder).IsYes()) return true;
            QTest::qWait(20);
        }
        return false;
    }

    // The installation's settings for a module that only asks the server.
    void ConnectProbe() {
        const TIniFile ini(settings);
        TAppSettings& s = AppSettings();
        s.connectionKind = kConnectServer;
        s.hostName = ini.ReadString("SERVER", "HOSTNAME");
        s.systemFolder = ini.ReadString("SERVER", "SYSDIR");
        s.dbUser = ini.ReadString("SERVER", "USER");
        s.dbPassword = ini.ReadString("SERVER", "PASSWORD");
        CreateDM();
    }

    // After both programs ended: no operator logged on, no data set attached, locked or marked damaged.
    void NothingLeftHeld(const std::vector<std::string>& folders) {
        ConnectProbe();
        QVERIFY(DM().fnAccDefConnected("", true));
        QCOMPARE(test::LoggedOnOperators(DM().IBDatabaseDEF), 0);
        for (const std::string& folder : folders) {
            QVERIFY2(DM().AccDatInConnection(1, "", true, folder).IsNo(), folder.c_str());
            InTransaction(DM().IBTransactionDEF, [&] {
                TFbQuery q(DM().IBTransactionDEF);
                q.SetSQL("SELECT DATALOCK,DATA_STATUS FROM DATALIST WHERE PASNAME=:PASNAME");
                q.ParamByName("PASNAME").SetString(folder);
                q.Open();
                QVERIFY2(!q.Eof(), folder.c_str());
                QCOMPARE(q.FieldByName("DATALOCK").AsInteger(), 0);
                QCOMPARE(q.FieldByName("DATA_STATUS").AsInteger(), 0);
                q.Close();
            });
        }
        DestroyDM();
        QVERIFY2(recorder->Boxes().empty(), BoxesText().c_str());
    }

    std::string BoxesText() const {
        std::string text;
        for (const TMessageBox& box : recorder->Boxes())
            text += box.text + "\n";
        return text;
    }

    void Next() { QTest::mouseClick(Control<QPushButton>("Button2"), Qt::LeftButton); }
    template <class T> T* Control(const char* name) const { return test::Child<T>(form.get(), name); }

    std::unique_ptr<test::TempTree> tree;
    std::string inst, maker, clinic, settings;
    bool serverStarted = false;
    TMessageRecorder* recorder = nullptr;
    std::unique_ptr<TForm1> form;
};

QTEST_MAIN(WizardServerTest)
#include "WizardServerTest.moc"
