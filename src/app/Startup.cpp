#include "app/Startup.h"

#include "app/Form1.h"
#include "app/QtMessageService.h"
#include "db/StopSignals.h"
#include "platform/MessageService.h"
#include "platform/NamedMutex.h"

#include <QApplication>
#include <memory>

namespace shosei {
namespace {

// While it lives, a stop (SIGTERM, SIGINT, or a failure after which the work cannot go on) is handed
// to the GUI thread: the message loop ends there, a dialog's loop running at the time too, so the
// window's closing work runs on connections nobody else touches, the window is destroyed and the
// caller still gets its reply.
class TQuitOnStop {
public:
    explicit TQuitOnStop(QApplication& app) {
        SetStopListener(
            [&app] { QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection); });
    }
    ~TQuitOnStop() { SetStopListener(nullptr); }
    TQuitOnStop(const TQuitOnStop&) = delete;
    TQuitOnStop& operator=(const TQuitOnStop&) = delete;
};

// Refuses to start while another program that must not run alongside holds its mutex.
bool RefusedBy(const char* mutexName, const char* message) {
    if (!TNamedMutex::Exists(mutexName)) return false;
    MessageDlg(message, TMsgDlgType::Information, {TMsgDlgBtn::OK});
    return true;
}

} // namespace

int RunApplication(int argc, char** argv) {
    // The process takes SIGTERM and SIGINT itself, before any thread of Qt starts, so every thread
    // keeps them blocked.
    InstallStopSignals();
    QApplication app(argc, argv);
    const TQuitOnStop quitOnStop(app);
    InstallGuiMessageService();

    if (RefusedBy("LUMORA000", "Quorvis財務が起動しています。同時に起動することは出来ません。")) return 1;
    if (RefusedBy("LUMORA_TOOLS", "Quorvis財務ツールが起動しています。同時に起動することは出来ません。"))
        return 1;
    if (RefusedBy("SHOSEI_RENDO", "アプリケーションは既に起動しています。")) return 1;

    TNamedMutex ownMutex;
    ownMutex.Create("SHOSEI_RENDO");
    QApplication::setApplicationName(QString::fromUtf8("連動ﾃﾞｰﾀの作成"));

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    int exitCode = 0;
    try {
        auto form = std::make_unique<TForm1>(args);
        if (form->Terminated()) {
            exitCode = 1;
        } else if (!form->StartupInitialize()) {
            QApplication::processEvents();
            exitCode = 1;
        } else {
            QApplication::processEvents();
            form->show();
            if (!StopRequested()) app.exec();
            exitCode = StopRequested() ? 2 : 0;
        }
        // Destroying the window answers the caller, also when the work above failed unexpectedly.
    } catch (const std::exception& e) {
        MessageDlg(std::string("予期しないエラーが発生しました。\r\r[詳細情報]\r") + e.what(),
                   TMsgDlgType::Error, {TMsgDlgBtn::OK});
        exitCode = 2;
    }
    ownMutex.Release();
    return exitCode;
}

} // namespace shosei
