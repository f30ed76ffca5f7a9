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
#include <sys/socket.h>
#include <unistd.h>

namespace shosei {
namespace {

int signalPipe[2] = {-1, -1};

void OnTerminateSignal(int) {
    char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the message loop normally, so the window is destroyed and the caller still
// gets its reply.
void InstallTerminateHandler(QApplication& app, bool& terminateRequested) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    struct sigaction action {};
    action.sa_handler = OnTerminateSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app, &terminateRequested] {
        char byte;
        [[maybe_unused]] ssize_t n = ::read(signalPipe[0], &byte, 1);
        terminateRequested = true;
        app.quit();
    });
}

} // namespace

int RunApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    bool terminateRequested = false;
    InstallTerminateHandler(app, terminateRequested);
    InstallGuiMessageService();

    if (RefusedByRunningProgram()) return 1;

    TNamedMutex ownMutex;
    ownMutex.Create("SHOSEI_RENDO");
    QApplication::setApplicationName(QString::fromUtf8("連動ﾃﾞｰﾀの作成"));

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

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
            if (!terminateRequested) app.exec();
            exitCode = terminateRequested ? 2 : 0;
        }
        // Destroying the window answers the caller, also when the work above failed unexpectedly.
    } catch (const std::exception& e) {
        MessageDlg(std::string("予期しないエラーが発生しました。\r\r[詳細情報]\r") + e.what(), TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
        exitCode = 2;
    }
    ownMutex.Release();
    return exitCode;
}

} // namespace shosei
