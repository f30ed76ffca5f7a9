#pragma once
// Named mutexes shared between processes of one user: a lock file "<runtime dir>/<NAME>.lock" held
// with flock. A mutex "exists" while a live process holds it; the kernel releases it when that
// process ends, so a crash never leaves a stale lock behind.
#include <string>

namespace shosei {

class TNamedMutex {
public:
    TNamedMutex() = default;
    ~TNamedMutex();
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;

    // True when another holder has the mutex of this name.
    static bool Exists(const std::string& name);
    // Takes the mutex; false when somebody else holds it or the lock file can't be made.
    bool Create(const std::string& name);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace shosei
