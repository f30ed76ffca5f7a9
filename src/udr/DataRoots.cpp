/*
 * Reads the list of data roots from a line-based configuration file. Blank lines and lines
 * starting with '#' are skipped; every other line must be 'DataRoot = path', with an absolute path
 * that has no '..' segment and names an existing folder. The first bad line stops the reading with
 * problem set and keeps the roots accepted before it, so callers must check problem before using
 * roots. LoadDataRoots looks for the file in the folder of the shared module that holds this code.
 */
#include "udr/DataRoots.h"

#include <dlfcn.h>
#include <fstream>
#include <sys/stat.h>

namespace shosei::udr {
namespace {

std::string Trimmed(const std::string& text) {
    // Strips spaces, tabs and a trailing carriage return from both ends, so CRLF files read like
    // LF ones; a line of only blanks becomes empty.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

bool IsUsableRoot(const std::string& root) {
    if (root.empty() || root[0] != '/' || root.find("/../") != std::string::npos ||
        (root.size() >= 3 && root.compare(root.size() - 3, 3, "/..") == 0))
        return false;
    struct stat st {};
    return ::stat(root.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of this module as the server loaded it.
std::string ModuleFolder() {
    Dl_info info{};
    // dladdr on this function's own address names the loaded module file, not the server
    // executable.
    if (::dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || info.dli_fname == nullptr) return {};
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

TDataRoots LoadDataRootsFrom(const std::string& configFile) {
    TDataRoots result;
    result.configFile = configFile;
    std::ifstream in(configFile);
    if (!in) {
        result.problem = configFile + ": データルートの設定ファイルを読めません。";
        return result;
    }
    std::string line;
    while (std::getline(in, line)) {
        line = Trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        const auto equals = line.find('=');
        // The key is trimmed and compared case-sensitively, so 'DataRoot=/x' and '  DataRoot  =
        // /x' pass while 'dataroot=/x' does not; only the first '=' splits.
        if (equals == std::string::npos || Trimmed(line.substr(0, equals)) != "DataRoot") {
            result.problem = configFile + ": 読めない行があります (" + line + ")。";
            return result;
        }
        const std::string root = Trimmed(line.substr(equals + 1));
        if (!IsUsableRoot(root)) {
            result.problem = configFile + ": データルート " + root + " は絶対パスのフォルダではありません。";
            return result;
        }
        result.roots.push_back(root);
    }
    // A readable file holding only comments or blank lines is still a problem.
    if (result.roots.empty()) result.problem = configFile + ": データルートが設定されていません。";
    return result;
}

TDataRoots LoadDataRoots() {
    const std::string folder = ModuleFolder();
    return LoadDataRootsFrom((folder.empty() ? std::string(".") : folder) + "/" + kConfigFileName);
}

} // namespace shosei::udr
