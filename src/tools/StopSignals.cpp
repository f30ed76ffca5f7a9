#include "tools/StopSignals.h"

#include "db/FbApi.h"
#include "db/FbDatabase.h"

#include <ibase.h>

#include <atomic>
#include <csignal>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace shosei::rendo {
namespace {

std::atomic<int> stopSignal{0};
std::mutex cancelMutex;
TFbDatabase* cancellable = nullptr; // guarded by cancelMutex

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void CancelRunningStatement() {
    std::lock_guard<std::mutex> lock(cancelMutex);
    if (!cancellable || !cancellable->Connected()) return;
    fbapi::TStatus status;
    cancellable->Attachment()->cancelOperation(&status, fb_cancel_raise);
    // A connection with nothing running keeps the cancel for its next call; a failure here leaves the
    // stop to the next step of the command.
}

void WaitForStopSignals() {
    const sigset_t set = StopSet();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        stopSignal.store(signal);
        CancelRunningStatement();
    }
}

// The client's shutdown on a signal is refused: this process stops its work itself.
int RefuseSignalShutdown(const int reason, const int, void*) {
    return reason == fb_shutrsn_signal ? 1 : 0;
}

} // namespace

void InstallStopSignals() {
    static std::once_flag once;
    std::call_once(once, [] {
        const sigset_t set = StopSet();
        pthread_sigmask(SIG_BLOCK, &set, nullptr);
        std::thread(WaitForStopSignals).detach();
        fbapi::Master(); // the client starts with its environment prepared
        ISC_STATUS_ARRAY status{};
        fb_shutdown_callback(status, RefuseSignalShutdown, fb_shut_confirmation, nullptr);
    });
}

bool StopRequested() {
    return stopSignal.load() != 0;
}

const char* StopSignalName() {
    switch (stopSignal.load()) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "";
    }
}

void SetCancellableDatabase(TFbDatabase* db) {
    std::lock_guard<std::mutex> lock(cancelMutex);
    cancellable = db;
}

void AllowClosingWork(TFbDatabase& db) {
    if (!db.Connected()) return;
    fbapi::TStatus status;
    db.Attachment()->cancelOperation(&status, fb_cancel_disable);
}

int StoppedBySignal(const char* command) {
    std::cerr << "rendo " << command << ": " << StopSignalName() << " を受けたため、処理を中断しました。\n";
    return 2;
}

} // namespace shosei::rendo
