// The main window as a real widget: its fixed layout, the pages it keeps for a start with and without
// a calling application, and the settings its start-up initialisation fills.
#include "app/Form1.h"
#include "app/controls/Wizard.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "support/FindWidget.h"
#include "support/TempTree.h"

#include <QFrame>
#include <QPushButton>
#include <QtTest>
#include <filesystem>

using namespace shosei;

// Each test slot builds its own TForm1; init and cleanup run around every slot, giving each a
// fresh temporary tree used as the environment, a registry naming version 8.2.0 and a message
// recorder in place of real boxes.
class Form1Test : public QObject {
    Q_OBJECT

private slots:
    void init() {
        tree = std::make_unique<test::TempTree>();
        tree->UseAsEnvironment();
        tree->Write("registry.ini", test::RegistryText("8.2.0"), true);
        SetMessageService(std::make_unique<TMessageRecorder>());
    }
    void cleanup() {
        SetMessageService(nullptr);
        tree.reset();
    }

    void windowHasItsFixedLayout() {
        TForm1 form({});
        QVERIFY(!form.Terminated());
        QCOMPARE(form.size(), QSize(677, 439));
        // Equal minimum and maximum sizes keep the window from being resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(test::Child<TxWizard>(&form, "Wizard1")->geometry(), QRect(0, 0, 673, 385));
        for (QPushButton* b :
             {test::Child<QPushButton>(&form, "Button1"), test::Child<QPushButton>(&form, "Button2"),
              test::Child<QPushButton>(&form, "btnCancel")}) {
            QCOMPARE(b->size(), QSize(77, 25));
            QVERIFY(form.rect().contains(b->geometry()));
            // Every button lies inside the window and wholly below the bevel line.
            QVERIFY(b->geometry().top() > test::Child<QFrame>(&form, "Bevel1")->geometry().bottom());
        }
        // Together with the next check, this fixes the left-to-right order Button1, Button2,
        // btnCancel with no overlap.
        QVERIFY(test::Child<QPushButton>(&form, "Button1")->geometry().right() <
                test::Child<QPushButton>(&form, "Button2")->geometry().left());
        QVERIFY(test::Child<QPushButton>(&form, "Button2")->geometry().right() <
                test::Child<QPushButton>(&form, "btnCancel")->geometry().left());
        QCOMPARE(test::Child<QPushButton>(&form, "Button1")->text(), QString::fromUtf8("< 戻る(&B)"));
        QCOMPARE(test::Child<QPushButton>(&form, "Button2")->text(), QString::fromUtf8("次へ(&N) >"));
        QCOMPARE(test::Child<QPushButton>(&form, "btnCancel")->text(), QString::fromUtf8("ｷｬﾝｾﾙ"));
        QCOMPARE(form.windowTitle(),
                 QString::fromUtf8("連結納税の匠星（平成25年度版 以降） from Quorvis財務"));
        // A form that has run nothing yet holds result code 2.
        QCOMPARE(form.ResultCode(), 2);
    }

    void callerStartDropsTheFilePage() {
        const std::vector<std::string> alone{"page1", "page2", "page3", "page9", "page4", "page5"};
        // A start with caller arguments keeps the same pages minus page4.
        const std::vector<std::string> called{"page1", "page2", "page3", "page9", "page5"};
        TForm1 byItself({});
        QVERIFY(byItself.PageNames() == alone);
        QCOMPARE(byItself.CallerWnd(), int64_t(0));
        // The argument is window, message, parameter and file name; the file name keeps its own
        // comma, so only the first three commas split it.
        TForm1 byCaller({"10,1124,5,/data/out,1.xml"});
        QVERIFY(byCaller.PageNames() == called);
        QCOMPARE(byCaller.CallerWnd(), int64_t(10));
        QCOMPARE(byCaller.CallerMsg(), uint32_t(1124));
        QCOMPARE(byCaller.CallerParam(), int32_t(5));
        QCOMPARE(byCaller.ArgFileName(), std::string("/data/out,1.xml"));
        auto& recorder = static_cast<TMessageRecorder&>(MessageService());
        // Valid caller arguments raise no message box.
        QVERIFY(recorder.Boxes().empty());
    }

    void initialisationFillsTheSettingsAndFolders() {
        TForm1 form({});
        QVERIFY(form.StartupInitialize());
        const TAppSettings& s = AppSettings();
        // Every folder and file is derived from the temporary tree set as the environment in init.
        QCOMPARE(s.appDataFolder, tree->Sub("appdata/Quorvis"));
        QCOMPARE(s.iniFolder, tree->Sub("appdata/Quorvis/ini"));
        QCOMPARE(s.settingsFile, tree->Sub("appdata/Quorvis/QvAcc.ini"));
        QCOMPARE(s.systemFolder, tree->Sub("appdata/Quorvis/data"));
        QCOMPARE(s.documentDataFolder, tree->Sub("documents/Quorvis"));
        QCOMPARE(s.temporaryFolder, tree->Sub("temp"));
        QCOMPARE(s.dbUser, std::string("ORVEN"));
        QCOMPARE(s.groupId, 10000);
        QCOMPARE(s.connectionKind, 0);
        // Start-up initialisation also creates these folders on disk.
        for (const char* folder :
             {"appdata/Quorvis/ini", "appdata/Quorvis/log", "appdata/Quorvis/temp", "documents/Quorvis"})
            QVERIFY2(std::filesystem::is_directory(tree->Sub(folder)), folder);
        // The display name stays empty until the window is shown.
        QCOMPARE(s.displayName, std::string());
        bool logonShown = false;
        // The logon hook replaces the real dialog; answering false cancels.
        form.SetLogon([&] {
            logonShown = true;
            return false; // the operator cancels: the application ends
        });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(s.displayName, std::string("匠星連動コンポーネント"));
        // QTRY_VERIFY keeps the event loop running until the hook is called, as it need not have
        // run when show returned.
        QTRY_VERIFY(logonShown);
        // The cancelled logon asks for the end of the application and leaves the form not logged
        // on.
        QVERIFY(form.EndRequested());
        QVERIFY(!form.LoggedOn());
    }

private:
    std::unique_ptr<test::TempTree> tree;
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot as a test.
QTEST_MAIN(Form1Test)
#include "Form1Test.moc"
