/*
 * Confines a client path to one of the data roots. It splits the path and each root into name
 * parts and matches them, first against the root as written and then against the root as realpath
 * resolves it. It then walks down from an open descriptor of the root, one folder at a time, with
 * openat and O_NOFOLLOW. The result holds the descriptor of the last folder and the final name, so
 * callers act relative to that descriptor. TUniqueFd owns every descriptor opened on the way.
 */
#include "udr/ConfinedPath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shosei::udr {
namespace {

// The parts of an absolute path; nothing when it is relative or holds a ".." part or a NUL byte.
std::optional<std::vector<std::string>> SplitAbsolute(const std::string& path) {
    // An embedded NUL would cut the name short at c_str, so such a path is refused before any
    // system call sees it.
    if (path.empty() || path[0] != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 1;
    // `<=` lets the part after the last slash be read; e.g. "/a//b/" gives {a, b}, since empty and
    // "." parts are dropped.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

// The parts of `path` below `root`, when `root`'s parts begin it.
std::optional<std::vector<std::string>> PartsBelow(const std::vector<std::string>& root,
                                                   const std::vector<std::string>& path) {
    if (path.size() < root.size()) return std::nullopt;
    for (size_t i = 0; i < root.size(); ++i)
        if (root[i] != path[i]) return std::nullopt;
    // Example: root {data} and path {data, x, f} give {x, f}; a path equal to the root gives an
    // empty vector, which ConfinePath takes as the root itself.
    return std::vector<std::string>(path.begin() + static_cast<std::ptrdiff_t>(root.size()), path.end());
}

std::optional<std::string> Resolved(const std::string& path) {
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr) return std::nullopt;
    return std::string(buffer);
}

} // namespace

TUniqueFd::~TUniqueFd() {
    if (fd_ >= 0) ::close(fd_);
}

TUniqueFd& TUniqueFd::operator=(TUniqueFd&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.Release();
    }
    return *this;
}

int TUniqueFd::Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

std::optional<TConfinedPath> ConfinePath(const std::vector<std::string>& roots, const std::string& path,
                                         TMissingFolders missing) {
    const auto parts = SplitAbsolute(path);
    if (!parts) return std::nullopt;
    for (const std::string& root : roots) {
        const auto rootParts = SplitAbsolute(root);
        if (!rootParts) continue;
        // The root as written, or the folder it resolves to when links lead to it.
        auto below = PartsBelow(*rootParts, *parts);
        // The resolved root is tried only when the written one does not match; the path itself is
        // never resolved.
        if (!below) {
            const auto resolved = Resolved(root);
            const auto resolvedParts = resolved ? SplitAbsolute(*resolved) : std::nullopt;
            if (resolvedParts) below = PartsBelow(*resolvedParts, *parts);
        }
        if (!below) continue;

        TConfinedPath place;
        // The root is opened by its own name, so a link in the root is followed here; only the
        // parts below are walked without following links.
        place.folder = TUniqueFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!place.folder.Valid()) return std::nullopt;
        if (below->empty()) {
            place.isRoot = true;
            return place;
        }
        // `i + 1 < size` opens every part but the last, which becomes `leaf` unopened and so need
        // not exist yet.
        for (size_t i = 0; i + 1 < below->size(); ++i) {
            const char* name = (*below)[i].c_str();
            int fd = ::openat(place.folder.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0 && errno == ENOENT && missing == TMissingFolders::Create) {
                // EEXIST is let through when the folder appears between openat and mkdirat; the
                // second openat still refuses a link.
                if (::mkdirat(place.folder.Get(), name, 0777) != 0 && errno != EEXIST) return std::nullopt;
                fd = ::openat(place.folder.Get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            }
            // A link on the way (ELOOP), a file where a folder should be, or no such folder.
            if (fd < 0) return std::nullopt;
            // Assigning closes the parent folder's descriptor.
            place.folder = TUniqueFd(fd);
        }
        place.leaf = below->back();
        return place;
    }
    return std::nullopt;
}

} // namespace shosei::udr
