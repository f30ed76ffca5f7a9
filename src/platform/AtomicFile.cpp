#include "platform/AtomicFile.h"

#include "platform/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace shosei {

void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode) {
    std::string folder = ExtractFileDir(path);
    if (folder.empty()) folder = ".";
    std::string tmpl = JoinPath(folder, "." + ExtractFileName(path) + ".XXXXXX");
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
