#include "platform/AtomicFile.h"

#include "platform/Paths.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace shosei {
namespace {

// Temporary files are named ".<target>.shosei-tmp.<computer>.<process>.<6 random characters>", so that a
// later run can tell its own leftovers from anybody else's files, and see whether their writer still runs.
constexpr std::string_view kTempMarker = ".shosei-tmp.";

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

// True when the name is one of our temporary files, made on this computer by a process that has ended.
bool IsStaleTemporaryName(const std::string& name, const std::string& host) {
    if (name.empty() || name.front() != '.') return false;
    const size_t marker = name.rfind(kTempMarker);
    if (marker == std::string::npos || marker == 0) return false;
    const std::string rest = name.substr(marker + kTempMarker.size()); // <host>.<pid>.<random>
    if (rest.size() < 9 || rest[rest.size() - 7] != '.') return false;
    const std::string front = rest.substr(0, rest.size() - 7);
    const size_t dot = front.rfind('.');
    if (dot == std::string::npos || front.substr(0, dot) != host) return false;
    const std::string digits = front.substr(dot + 1);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid <= 0) return false;
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

} // namespace

std::string TemporaryFileTemplate(const std::string& path) {
    std::string folder = ExtractFileDir(path);
    if (folder.empty()) folder = ".";
    return JoinPath(folder, "." + ExtractFileName(path) + std::string(kTempMarker) + HostName() + "." +
                                std::to_string(::getpid()) + ".XXXXXX");
}

int RemoveStaleTemporaryFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    const std::string host = HostName();
    int removed = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder.empty() ? "." : folder, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        if (!it->is_regular_file(ignored) || !IsStaleTemporaryName(it->path().filename().string(), host))
            continue;
        if (fs::remove(it->path(), ignored)) ++removed;
    }
    return removed;
}

namespace {

// Writes every byte to the open file; false with errno set on failure.
bool WriteAll(int fd, std::string_view bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

[[noreturn]] void Fail(const char* what, const std::string& path, int error) {
    throw EFileError(std::string(what) + ": " + path + " (" + std::strerror(error) + ")");
}

// Rewrites an existing file through its own inode, which keeps its owner, group and mode whoever
// writes. Used only where a replacement could not carry them (another user's file in a shared
// installation, or a folder this user may not create files in).
void RewriteInPlace(const std::string& path, std::string_view bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) Fail("ファイルを開けません", path, errno);
    const bool ok =
        WriteAll(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
    const int saved = errno;
    if (::close(fd) != 0 && ok) Fail("ファイルに書き込めません", path, errno);
    if (!ok) Fail("ファイルに書き込めません", path, saved);
}

// Gives the new file the group of its folder; a user who is not a member keeps the file in his own.
void TakeGroupOfFolder(int fd, const std::string& folder) {
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) == 0) (void)!::fchown(fd, static_cast<uid_t>(-1), dir.st_gid);
}

} // namespace

void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
    std::string folder = ExtractFileDir(path);
    if (folder.empty()) folder = ".";
    struct stat existing {};
    const bool replacing = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);

    RemoveStaleTemporaryFiles(folder);
    std::string tmpl = TemporaryFileTemplate(path);
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        if (replacing && (errno == EACCES || errno == EPERM || errno == EROFS))
            return RewriteInPlace(path, bytes);
        Fail("ファイルを作成できません", path, errno);
    }
    auto fail = [&](const char* what) {
        int saved = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        Fail(what, path, saved);
    };

    // A replaced file keeps its owner, group and mode, so that every user of a shared installation can
    // still read it. A new file gets the requested mode and the group of its folder (the installation's
    // group), as a folder with the set-group-id bit would give it.
    if (replacing) {
        if (::fchown(fd, existing.st_uid, existing.st_gid) != 0) {
            // Only the owner's own process (or an administrator) can do so; anyone else rewrites the
            // file where it is.
            ::close(fd);
            ::unlink(tmpl.c_str());
            return RewriteInPlace(path, bytes);
        }
        if (::fchmod(fd, existing.st_mode & 07777) != 0) fail("ファイルの属性を設定できません");
    } else {
        TakeGroupOfFolder(fd, folder);
        if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) fail("ファイルの属性を設定できません");
    }

    if (!WriteAll(fd, bytes)) fail("ファイルに書き込めません");
    if (::fsync(fd) != 0) fail("ファイルに書き込めません");
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(tmpl.c_str());
        Fail("ファイルに書き込めません", path, saved);
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmpl.c_str());
        Fail("ファイルを保存できません", path, saved);
    }
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    bytes = std::move(buffer).str();
    return true;
}

} // namespace shosei
