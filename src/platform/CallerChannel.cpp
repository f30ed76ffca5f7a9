/*
 * Carries the wizard's one-line commands to its caller over a Unix datagram socket named by the
 * caller's handle, and binds that socket on the caller's side. TCallerReply disables the caller in
 * Begin, and in Finish brings it forward, enables it and posts the result. Between the two calls a
 * prepared failure reply stays armed, so exit() or a fatal signal still sends it. Sends are
 * fire-and-forget: a missing listener only makes SendToCaller return false, and the wrappers
 * ignore that.
 */
#include "platform/CallerChannel.h"

#include "platform/Paths.h"
#include "platform/SpecialFolders.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace shosei {
namespace {

// Fails for an empty path (no runtime folder) or one too long for sun_path with its terminating
// zero, so such handles are never contacted.
bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// The reply a dying process still sends to a caller it owes one. Everything is prepared in advance,
// because a signal handler may only use async-signal-safe calls (socket, sendto, close, raise).
struct TLastResortReply {
    sockaddr_un addr{};
    // Three fixed buffers for "foreground", "enable" and the post text, sent in the same order
    // Finish uses.
    char texts[3][80]{};
    size_t lengths[3]{};
    // Raised only after the address and texts are complete and cleared before sending, so a
    // handler never reads half-filled data and never sends twice.
    volatile sig_atomic_t armed = 0;
};
TLastResortReply lastResort;

void SendLastResortReply() {
    if (!lastResort.armed) return;
    lastResort.armed = 0;
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    for (int i = 0; i < 3; ++i)
        ::sendto(fd, lastResort.texts[i], lastResort.lengths[i], MSG_NOSIGNAL,
                 reinterpret_cast<sockaddr*>(&lastResort.addr), sizeof lastResort.addr);
    ::close(fd);
}

// Restores the default action and raises the signal again, so the process still ends by the same
// signal once the reply is out.
void OnFatalSignal(int signalNumber) {
    SendLastResortReply();
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}

void OnProcessExit() {
    SendLastResortReply();
}

// A crash, an abort (an uncaught exception ends in one) or a call of exit() still tells the caller
// that the wizard failed.
void InstallLastResortHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // exit() runs this too; after Finish has disarmed the reply it sends nothing.
    std::atexit(OnProcessExit);
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT})
        sigaction(signalNumber, &action, nullptr);
}

void ArmLastResortReply(int64_t handle, uint32_t msg, int32_t param) {
    if (!FillAddress(CallerSocketPath(handle), lastResort.addr)) return;
    char post[80];
    // With msg 1025 and param 7 the text is "post 1025 7 2": the failed result is fixed at arming
    // time.
    std::snprintf(post, sizeof post, "post %u %d %d", static_cast<unsigned>(msg), static_cast<int>(param),
                  static_cast<int>(kCallerResultFailed));
    const char* texts[3] = {"foreground", "enable", post};
    for (int i = 0; i < 3; ++i) {
        std::snprintf(lastResort.texts[i], sizeof lastResort.texts[i], "%s", texts[i]);
        lastResort.lengths[i] = std::strlen(lastResort.texts[i]);
    }
    // Handlers are installed once per process, on the first arming; the flag is raised last.
    InstallLastResortHandlers();
    lastResort.armed = 1;
}

} // namespace

std::string CallerSocketPath(int64_t handle) {
    std::string folder = RuntimeFolder();
    // Without a runtime folder the path is empty, FillAddress rejects it, and every send to that
    // handle fails quietly.
    if (folder.empty()) return {};
    return JoinPath(folder, "caller-" + std::to_string(handle) + ".sock");
}

bool SendToCaller(int64_t handle, const std::string& text) {
    // Handle 0 stands for no caller and is never contacted.
    if (handle == 0) return false;
    sockaddr_un addr{};
    if (!FillAddress(CallerSocketPath(handle), addr)) return false;
    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ssize_t sent =
        ::sendto(fd, text.data(), text.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::close(fd);
    // A datagram is sent whole or not at all, so any shorter count is a failure.
    return sent == static_cast<ssize_t>(text.size());
}

void DisableCallerWindow(int64_t handle) {
    SendToCaller(handle, "disable");
}
void EnableCallerWindow(int64_t handle) {
    SendToCaller(handle, "enable");
}
void BringCallerToFront(int64_t handle) {
    SendToCaller(handle, "foreground");
}
void PostCallerMessage(int64_t handle, uint32_t msg, int32_t wparam, int32_t lparam) {
    SendToCaller(handle,
                 "post " + std::to_string(msg) + " " + std::to_string(wparam) + " " + std::to_string(lparam));
}

TCallerReply::~TCallerReply() {
    Finish(kCallerResultFailed);
}

void TCallerReply::Begin(int64_t handle, uint32_t msg, int32_t param) {
    handle_ = handle;
    msg_ = msg;
    param_ = param;
    pending_ = true;
    // Handle 0 arms nothing; the disable below is then dropped by SendToCaller.
    if (handle != 0) ArmLastResortReply(handle, msg, param);
    DisableCallerWindow(handle);
}

void TCallerReply::Finish(int32_t result) {
    if (!pending_) return;
    pending_ = false;
    // Disarming before sending means a later exit() or crash cannot send a second reply.
    lastResort.armed = 0;
    BringCallerToFront(handle_);
    EnableCallerWindow(handle_);
    if (handle_ != 0) PostCallerMessage(handle_, msg_, param_, result);
}

TCallerListener::TCallerListener(int64_t handle) : path_(CallerSocketPath(handle)) {
    sockaddr_un addr{};
    if (!FillAddress(path_, addr)) return;
    ::unlink(path_.c_str());
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

TCallerListener::~TCallerListener() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

std::optional<std::string> TCallerListener::Receive(int timeoutMs) {
    if (fd_ < 0) return std::nullopt;
    pollfd pfd{fd_, POLLIN, 0};
    // A timeout, a poll error or an interrupted wait all give nullopt.
    if (::poll(&pfd, 1, timeoutMs) <= 0) return std::nullopt;
    char buf[512];
    ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
    if (n < 0) return std::nullopt;
    return std::string(buf, static_cast<size_t>(n));
}

} // namespace shosei
