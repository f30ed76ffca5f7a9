/*
 * Implements the lock-file mutex with a non-blocking flock. Create keeps the open descriptor, and
 * the lock lasts while that descriptor stays open. Exists probes by trying the lock itself and
 * letting go of it at once.
 */
#include "platform/NamedMutex.h"

#include "platform/Paths.h"
#include "platform/SpecialFolders.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace shosei {
namespace {

int OpenLockFile(const std::string& name) {
    std::string folder = RuntimeFolder();
    if (folder.empty()) return -1;
    return ::open(JoinPath(folder, name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
}

} // namespace

TNamedMutex::~TNamedMutex() {
    Release();
}

bool TNamedMutex::Exists(const std::string& name) {
    int fd = OpenLockFile(name);
    if (fd < 0) return false;
    // Only EWOULDBLOCK counts as held; any other flock failure reads as not held.
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd); // closing drops our own probe lock, if we got it
    return held;
}

bool TNamedMutex::Create(const std::string& name) {
    // Lets go of any lock this object already holds before it takes another.
    Release();
    int fd = OpenLockFile(name);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void TNamedMutex::Release() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace shosei
