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

void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
    std::string folder = ExtractFileDir(path);
    if (folder.empty()) folder = ".";
    RemoveStaleTemporaryFiles(folder);
    std::string tmpl = TemporaryFileTemplate(path);
    int fd = ::mkstemp(tmpl.data());
    if (fd < 0)
        throw EFileError("ファイルを作成できません: " + path + " (" + std::strerror(errno) + ")");

    auto fail = [&](const char* what) {
        int saved = errno;
        ::close(fd);
        ::unlink(tmpl.c_str());
        throw EFileError(std::string(what) + ": " + path + " (" + std::strerror(saved) + ")");
    };

    // Keep the permissions of a file being replaced; a new file gets the requested mode.
    struct stat st {};
    mode_t wanted = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : static_cast<mode_t>(mode);
    if (::fchmod(fd, wanted) != 0) fail("ファイルの属性を設定できません");

    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail("ファイルに書き込めません");
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) fail("ファイルに書き込めません");
    if (::close(fd) != 0) {
        int saved = errno;
        ::unlink(tmpl.c_str());
        throw EFileError("ファイルに書き込めません: " + path + " (" + std::strerror(saved) + ")");
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        int saved = errno;
        ::unlink(tmpl.c_str());
        throw EFileError("ファイルを保存できません: " + path + " (" + std::strerror(saved) + ")");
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
