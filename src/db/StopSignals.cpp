#include "db/StopSignals.h"

#include "db/FbApi.h"
#include "db/FbDatabase.h"

#include <ibase.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace shosei {
namespace {

// The signal that asked for the stop; kStopWithoutSignal for a request of the program itself.
constexpr int kStopWithoutSignal = -1;
std::atomic<int> stopSignal{0};
std::atomic<bool> installed{false};

std::mutex cancelMutex;
TFbDatabase* cancellable = nullptr; // guarded by cancelMutex

std::mutex listenerMutex;
std::function<void()> stopListener; // guarded by listenerMutex
bool listenerTold = false;          // guarded by listenerMutex

sigset_t StopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void CancelRunningStatement() {
    std::lock_guard<std::mutex> lock(cancelMutex);
    if (!cancellable || !cancellable->Connected()) return;
    fbapi::TStatus status;
    cancellable->Attachment()->cancelOperation(&status, fb_cancel_raise);
    // A connection with nothing running keeps the cancel for its next call; a failure here leaves the
    // stop to the next step of the work.
}

// Tells the listener of the stop, once. The caller holds listenerMutex.
void TellListenerLocked() {
    if (!stopListener || listenerTold) return;
    listenerTold = true;
    stopListener();
}

void TellListener() {
    std::lock_guard<std::mutex> lock(listenerMutex);
    TellListenerLocked();
}

// Records the first stop only; true when this request was the first.
bool RecordStop(const int signal) {
    int none = 0;
    return stopSignal.compare_exchange_strong(none, signal);
}

void WaitForStopSignals() {
    const sigset_t set = StopSet();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        // A second signal cancels again (a statement started since); the listener hears of it once.
        RecordStop(signal);
        CancelRunningStatement();
        TellListener();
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
        installed.store(true);
    });
}

bool StopSignalsInstalled() {
    return installed.load();
}

void RequestOrderlyStop() {
    RecordStop(kStopWithoutSignal);
    TellListener();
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
    case SIGHUP:
        return "SIGHUP";
    default:
        return "";
    }
}

void SetStopListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(listenerMutex);
    stopListener = std::move(listener);
    if (StopRequested()) TellListenerLocked();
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

} // namespace shosei
