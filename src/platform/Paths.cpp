#include "platform/Paths.h"

#include <cerrno>
#include <sys/stat.h>

namespace shosei {

std::string ExcludeTrailingDelimiter(std::string_view path) {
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
    if (out.back() != '/') out += '/';
    out += name;
    return out;
}

std::string ExtractFileDir(std::string_view path) {
    size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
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

bool ForceDirectories(const std::string& path) {
    std::string folder = ExcludeTrailingDelimiter(path);
    if (folder.empty() || folder == "/") return false;
    if (DirectoryExists(folder)) return true;
    std::string parent = ExtractFileDir(folder);
    if (!parent.empty() && parent != "/" && !ForceDirectories(parent)) return false;
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) return false;
    return DirectoryExists(folder);
}

} // namespace shosei
