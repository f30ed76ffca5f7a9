#pragma once
// The reply channel to the application that started the wizard. The caller's window handle names a
// Unix datagram socket "<runtime dir>/caller-<handle>.sock"; disabling, enabling and bringing the
// caller to the front and the final posted message travel there as one-line texts:
//   "disable", "enable", "foreground", "post <msg> <wparam> <lparam>".
// A handle with no socket behind it is ignored, as a window that no longer exists would be.
#include <cstdint>
#include <optional>
#include <string>

namespace shosei {

std::string CallerSocketPath(int64_t handle);

// Sends one text; false when nobody listens (which callers ignore).
bool SendToCaller(int64_t handle, const std::string& text);

void DisableCallerWindow(int64_t handle);
void EnableCallerWindow(int64_t handle);
void BringCallerToFront(int64_t handle);
void PostCallerMessage(int64_t handle, uint32_t msg, int32_t wparam, int32_t lparam);

// The results a caller is posted; the wizard exits with the same number.
inline constexpr int32_t kCallerResultCreated = 0;   // the intermediate file was created
inline constexpr int32_t kCallerResultCancelled = 1; // the user cancelled or closed the wizard
inline constexpr int32_t kCallerResultFailed = 2;    // failed or not finished

// The reply the caller is owed from the moment its window was disabled: brought to the front, enabled,
// and the posted message with the result. It is sent exactly once: by Finish(), or with result 2
// (failed) when the object goes away unfinished (an exception unwinding the start-up), when the
// process calls exit(), or when a fatal signal (a crash, an abort) ends it. Only one reply is pending
// in a process at a time.
class TCallerReply {
public:
    TCallerReply() = default;
    ~TCallerReply();
    TCallerReply(const TCallerReply&) = delete;
    TCallerReply& operator=(const TCallerReply&) = delete;

    // Disables the caller's window; from now on the reply is owed.
    void Begin(int64_t handle, uint32_t msg, int32_t param);
    // Brings the caller to the front, enables it and posts the result (no-op when nothing is owed).
    void Finish(int32_t result);
    bool Pending() const { return pending_; }

private:
    int64_t handle_ = 0;
    uint32_t msg_ = 0;
    int32_t param_ = 0;
    bool pending_ = false;
};

// The caller's end: binds the socket of a handle and receives the texts (used by callers and tests).
class TCallerListener {
public:
    explicit TCallerListener(int64_t handle);
    ~TCallerListener();
    TCallerListener(const TCallerListener&) = delete;
    TCallerListener& operator=(const TCallerListener&) = delete;

    bool Ok() const { return fd_ >= 0; }
    // Waits up to timeoutMs for the next text.
    std::optional<std::string> Receive(int timeoutMs);

private:
    std::string path_;
    int fd_ = -1;
};

} // namespace shosei
