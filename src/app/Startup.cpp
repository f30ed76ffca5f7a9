#include "app/Startup.h"

#include "app/Form1.h"
#include "app/QtMessageService.h"
#include "platform/MessageService.h"
#include "platform/NamedMutex.h"
#include "platform/RunningPrograms.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace shosei {
namespace {

constexpr int kExitFailed = 2;

int signalPipe[2] = {-1, -1};

void OnTerminateSignal(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM, SIGINT and SIGHUP end the message loop normally, so the window is destroyed and the caller still
// gets its reply.
void InstallTerminateHandler(QApplication& app, bool& terminateRequested) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, &terminateRequested] {
        char byte;
        [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &byte, 1);
        terminateRequested = true;
        app.quit();
    });
}

// A failure the program did not expect: the Japanese message first, the technical detail after it.
void ShowFailure(const std::string& message, const std::exception& e) {
    MessageDlg(message + "\r\r[詳細情報]\r" + e.what(), TMsgDlgType::Error, {TMsgDlgBtn::OK});
}

} // namespace

int RunApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    bool terminateRequested = false;
    InstallTerminateHandler(app, terminateRequested);
    InstallGuiMessageService();

    // A refusal before the window exists is a start that failed.
    if (RefusedByRunningProgram()) return kExitFailed;

    TNamedMutex ownMutex;
    ownMutex.Create("SHOSEI_RENDO");
    QApplication::setApplicationName(QString::fromUtf8("連動ﾃﾞｰﾀの作成"));

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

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
            if (!terminateRequested) app.exec();
        } else if (!form->Terminated()) {
            QApplication::processEvents();
        }
        exitCode = form->ResultCode;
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
