/*
 * String helpers for "/"-separated paths, plus stat-based checks of what a path names and a folder
 * creator that works recursively. The Ask variants share AskPathKind, which turns stat's errno
 * into a three-way TReply so that a missing path and an unreadable one are told apart.
 */
#include "platform/Paths.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace shosei {

std::string ExcludeTrailingDelimiter(std::string_view path) {
    // A lone "/" is kept, so the root never becomes empty. Example: "/a/b//" gives "/a/b".
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return std::string(path);
}

std::string JoinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    if (name.empty()) return std::string(folder);
    std::string out = ExcludeTrailingDelimiter(folder);
    while (!name.empty() && name.front() == '/')
        name.remove_prefix(1);
    // Example: JoinPath("/a/", "/b") trims the folder to "/a", strips the slash from "/b" and
    // gives "/a/b". For folder "/" the trim leaves "/", so no second separator is added: "/b".
    if (out.back() != '/') out += '/';
    out += name;
    return out;
}

std::string ExtractFileDir(std::string_view path) {
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // A path directly under the root, such as "/x", has "/" as its folder.
    if (slash == 0) return "/";
    return ExcludeTrailingDelimiter(path.substr(0, slash));
}

std::string ExtractFileName(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool DirectoryExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// Yes when the path is of the kind `isKind` tells, no when nothing is there or something else is,
// unknown when stat fails for any other reason than a missing path.
TReply AskPathKind(const std::string& path, bool (*isKind)(mode_t)) {
    if (path.empty()) return TReply::No();
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return TReply::Of(isKind(st.st_mode));
    // ENOTDIR also means nothing is there: part of the path is not a folder, so the path can't
    // exist.
    if (errno == ENOENT || errno == ENOTDIR) return TReply::No();
    return TReply::Unknown("「" + path + "」を調べられませんでした。\r" + std::strerror(errno));
}

} // namespace

TReply AskDirectoryExists(const std::string& path) {
    return AskPathKind(path, [](mode_t mode) { return S_ISDIR(mode); });
}

TReply AskFileExists(const std::string& path) {
    return AskPathKind(path, [](mode_t mode) { return S_ISREG(mode); });
}

bool ForceDirectories(const std::string& path) {
    std::string folder = ExcludeTrailingDelimiter(path);
    if (folder.empty() || folder == "/") return false;
    if (DirectoryExists(folder)) return true;
    std::string parent = ExtractFileDir(folder);
    if (!parent.empty() && parent != "/" && !ForceDirectories(parent)) return false;
    // EEXIST is tolerated because the folder may appear between the checks; the final check
    // confirms it really is a folder.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
    return DirectoryExists(folder);
}

} // namespace shosei
