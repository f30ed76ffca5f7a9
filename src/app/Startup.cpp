#include "app/Startup.h"

#include "app/Form1.h"
#include "app/QtMessageService.h"
#include "db/StopSignals.h"
#include "platform/CallerChannel.h"
#include "platform/MessageService.h"
#include "platform/NamedMutex.h"
#include "platform/RunningPrograms.h"

#include <QApplication>
#include <memory>
#include <string>

namespace shosei {
namespace {

constexpr int kExitFailed = kCallerResultFailed;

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

// A failure the program did not expect: the Japanese message first, the technical detail after it.
void ShowFailure(const std::string& message, const std::exception& e) {
    MessageDlg(message + "\r\r[詳細情報]\r" + e.what(), TMsgDlgType::Error, {TMsgDlgBtn::OK});
}

} // namespace

int RunApplication(int argc, char** argv) {
    // The process takes SIGTERM and SIGINT itself, before any thread of Qt starts, so every thread
    // keeps them blocked.
    InstallStopSignals();
    QApplication app(argc, argv);
    const TQuitOnStop quitOnStop(app);
    InstallGuiMessageService();

    // A refusal before the window exists is a start that failed.
    if (RefusedByRunningProgram()) return kExitFailed;

    TNamedMutex ownMutex;
    ownMutex.Create("SHOSEI_RENDO");
    QApplication::setApplicationName(QString::fromUtf8("連動ﾃﾞｰﾀの作成"));

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);

    // The exit status is the result the caller is posted, so that a caller waiting for the process
    // learns the outcome without a socket: 0 file made, 1 cancelled, 2 failed or not finished.
    int exitCode = kExitFailed;
    std::unique_ptr<TForm1> form;
    try {
        form = std::make_unique<TForm1>(args);
    } catch (const std::exception& e) {
        // The window could not be built (e.g. an unreadable link settings file); the caller has
        // already been told by then.
        ShowFailure("起動情報の初期化に失敗しました。アプリケーションを強制終了します。", e);
        ownMutex.Release();
        return kExitFailed;
    }
    try {
        if (!form->Terminated() && form->StartupInitialize()) {
            QApplication::processEvents();
            form->show();
            if (!StopRequested()) app.exec();
        } else if (!form->Terminated()) {
            QApplication::processEvents();
        }
        exitCode = form->ResultCode();
        form.reset(); // answers the caller with the same result
    } catch (const std::exception& e) {
        form.reset(); // destroying the window answers the caller, also after an unexpected failure
        ShowFailure("予期しないエラーが発生しました。", e);
        exitCode = kExitFailed;
    }
    ownMutex.Release();
    return exitCode;
}

} // namespace shosei
