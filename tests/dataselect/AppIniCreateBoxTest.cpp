// The data server dialog as real widgets: the computer chosen from the computers this one knows, and a
// data folder other than the product's default, kept in the settings file and used for the system
// database's name; a folder that isn't one is refused and nothing is written.
#include "dataselect/ui/AppIniCreateBox.h"
#include "dataselect/ServerSettings.h"
#include "dataselect/ui/ComputerSelectBox.h"
#include "db/DM.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "support/FindWidget.h"
#include "support/TempTree.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <memory>

using namespace shosei;

class AppIniCreateBoxTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        tree = std::make_unique<test::TempTree>();
        tree->UseAsEnvironment();
        savedInfo = ProductInfo();
        ProductInfo().serverDir = "QuorvisData";
        AppSettings().settingsFile = tree->Write("settings.ini", "[SERVER]\nHOSTNAME=dbhost\n"
                                                                 "SYSDIR=/srv/shosei/kaikei\nUSER=ORVEN\n"
                                                                 "PASSWORD=tulvim\n");
        ::setenv("SHOSEI_HOSTS_FILE",
                 tree->Write("hosts", "127.0.0.1\tlocalhost\n# the office\n192.0.2.10 kaikei-srv "
                                      "kaikei-srv.office\n::1 ip6-localhost ip6-loopback\n"
                                      "192.0.2.11 backup-srv # spare\n")
                     .c_str(),
                 1);
        recorder = new TMessageRecorder;
        SetMessageService(std::unique_ptr<TMessageService>(recorder));
    }

    void cleanup() {
        SetMessageService(nullptr);
        ::unsetenv("SHOSEI_HOSTS_FILE");
        AppSettings() = TAppSettings{};
        ProductInfo() = savedInfo;
        tree.reset();
    }

    // The folder of the settings is shown, not the product's default; without one the default is.
    void showsTheDataFolderOfTheSettings() {
        {
            TAppIniCreateBox box(1);
            QCOMPARE(box.edtHost->text(), QStringLiteral("dbhost"));
            QCOMPARE(box.edtPath->text(), QStringLiteral("/srv/shosei/kaikei"));
            QVERIFY(!box.edtPath->isReadOnly());
        }
        TIniFile ini(AppSettings().settingsFile);
        ini.WriteString("SERVER", "SYSDIR", "");
        ini.Save(0600);
        TAppIniCreateBox box(1);
        QCOMPARE(box.edtPath->text(), QStringLiteral("/QuorvisData"));
    }

    // "参照" lists the known computers (not this one's loopback names) and takes the one chosen.
    void browseTakesTheChosenComputer() {
        TAppIniCreateBox box(1);
        QStringList listed;
        QTimer::singleShot(0, this, [&] {
            auto* chooser = qobject_cast<TComputerSelectBox*>(QApplication::activeModalWidget());
            if (!chooser) return;
            for (int i = 0; i < chooser->lstComputers->count(); ++i)
                listed << chooser->lstComputers->item(i)->text();
            chooser->lstComputers->setCurrentRow(1);
            test::Child<QPushButton>(chooser, "btnOk")->click();
        });
        box.btnBrowse->click();
        QCOMPARE(listed, (QStringList{"kaikei-srv", "kaikei-srv.office", "backup-srv"}));
        QCOMPARE(box.edtHost->text(), QStringLiteral("kaikei-srv.office"));

        // Cancelled, the typed name stays.
        box.edtHost->setText(QStringLiteral("typed-host"));
        QTimer::singleShot(0, this, [] {
            if (auto* chooser = qobject_cast<TComputerSelectBox*>(QApplication::activeModalWidget()))
                chooser->reject();
        });
        box.btnBrowse->click();
        QCOMPARE(box.edtHost->text(), QStringLiteral("typed-host"));
    }

    // Another folder is stored as typed (no case change, no trailing separator) and names the system
    // database of the connections; shown again when the dialog opens next.
    void anotherDataFolderIsStoredAndUsed() {
        {
            TAppIniCreateBox box(1);
            box.edtHost->setText(QStringLiteral("Kaikei-Srv/3051"));
            box.edtPath->setText(QString::fromUtf8("/Data/会計データ/"));
            box.OKBtnClick();
            QCOMPARE(box.result(), int(QDialog::Accepted));
        }
        QVERIFY(recorder->Boxes().empty());
        const TIniFile ini(AppSettings().settingsFile);
        QCOMPARE(QString::fromStdString(ini.ReadString("SERVER", "SYSDIR")),
                 QString::fromUtf8("/Data/会計データ"));
        QCOMPARE(QString::fromStdString(ini.ReadString("SERVER", "HOSTNAME")),
                 QStringLiteral("kaikei-srv/3051"));
        AppSettings() = TAppSettings{};
        AppSettings().settingsFile = tree->Sub("settings.ini");
        AppSettings().connectionKind = 1;
        ReadServerSettings(1);
        QCOMPARE(QString::fromStdString(TDM::DatabaseName(AppSettings().hostName, AppSettings().systemFolder,
                                                          TDM::kSystemDbFile)),
                 QString::fromUtf8("kaikei-srv/3051:/Data/会計データ/qvaccdef.fdb"));
        TAppIniCreateBox again(1);
        QCOMPARE(again.edtPath->text(), QString::fromUtf8("/Data/会計データ"));
    }

    // A folder that isn't an absolute one of the server is refused; the file keeps what it had.
    void aFolderThatIsNoServerFolderIsRefused() {
        for (const char* folder : {"", "data/kaikei", "/srv/kaikei/../../etc", "/srv/\tkaikei"}) {
            recorder->Clear();
            TAppIniCreateBox box(1);
            box.edtPath->setText(QString::fromUtf8(folder));
            box.OKBtnClick();
            QVERIFY2(box.result() != int(QDialog::Accepted), folder);
            QCOMPARE(recorder->Boxes().size(), size_t(1));
            QCOMPARE(
                QString::fromStdString(recorder->Boxes()[0].text),
                QString::fromUtf8(
                    "データの場所が正しくありません。\r「/」で始まるサーバー上のフォルダを入力して下さい。"));
            QCOMPARE(
                QString::fromStdString(TIniFile(AppSettings().settingsFile).ReadString("SERVER", "SYSDIR")),
                QStringLiteral("/srv/shosei/kaikei"));
        }
    }

private:
    std::unique_ptr<test::TempTree> tree;
    TMessageRecorder* recorder = nullptr;
    TAppInfoRec savedInfo;
};

QTEST_MAIN(AppIniCreateBoxTest)
#include "AppIniCreateBoxTest.moc"
