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
