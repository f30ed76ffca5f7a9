/*
 * Finds the folders, files and names the program runs with, each from an environment variable when
 * one is set and from a fixed or system-derived default otherwise. The helpers at the top check
 * folders with lstat, so a symbolic link is never taken for a folder, and they demand the
 * process's uid and clear permission bits. RuntimeFolder falls back to UserStateFolder, and
 * PrivateTempFolder's fallback below RuntimeFolder goes through the same 0700 check.
 */
#include "platform/SpecialFolders.h"

#include "platform/Paths.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shosei {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and one set to an empty string both give an empty string, so callers
    // cannot tell them apart.
    return value ? std::string(value) : std::string();
}

// A folder of ours whose permission bits in `forbidden` are all clear.
bool IsOwnFolder(const std::string& path, mode_t forbidden) {
    struct stat st {};
    // lstat does not follow a symbolic link, so a link to a folder fails S_ISDIR. All four
    // conditions must hold, including ownership by the real uid of this process.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & forbidden) == 0;
}

bool IsPrivateFolder(const std::string& path) {
    // 0077 demands that no group or other bit is set: for example, mode 0700 passes and 0750
    // fails.
    return IsOwnFolder(path, 0077);
}

// Creates the folder with mode 0700 when missing and checks that it is ours and private.
std::string EnsurePrivateFolder(const std::string& path) {
    if (path.empty()) return {};
    if (!DirectoryExists(path)) {
        // The parent chain is created first. For a path right below the root the parent is "/",
        // which is accepted even when ForceDirectories reports failure for it.
        if (!ForceDirectories(ExtractFileDir(path)) && ExtractFileDir(path) != "/") return {};
        ::mkdir(path.c_str(), 0700);
    }
    // The check also runs on a folder that already existed, so a folder at this path owned by
    // someone else, or one with wider permissions, gives an empty result instead of being used.
    return IsPrivateFolder(path) ? path : std::string();
}

} // namespace

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (home.empty())
        if (const passwd* pw = ::getpwuid(::getuid())) home = pw->pw_dir ? pw->pw_dir : "";
    return ExcludeTrailingDelimiter(home);
}

std::string XdgUserFolder(const std::string& home, const std::string& key) {
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty()) config = JoinPath(home, ".config");
    std::ifstream in(JoinPath(config, "user-dirs.dirs"));
    std::string line;
    const std::string prefix = key + "=";
    while (std::getline(in, line)) {
        if (!line.starts_with(prefix)) continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // Only a leading "$HOME" is replaced: the line XDG_DOCUMENTS_DIR="$HOME/Docs" loses its
        // quotes and becomes `home` + "/Docs". The first line with the key wins.
        if (value.starts_with("$HOME")) value = home + value.substr(5);
        return ExcludeTrailingDelimiter(value);
    }
    return {};
}

// The installation is one for all users of the computer, as the accounting application installs it:
// its data lies in the system's variable-state folder and its registry beside the system settings,
// never below one user's home.
std::string CommonAppDataFolder() {
    std::string folder = Env("SHOSEI_COMMON_APPDATA");
    if (folder.empty()) folder = "/var/lib";
    return ExcludeTrailingDelimiter(folder);
}

std::string RegistryFile() {
    std::string file = Env("SHOSEI_REGISTRY");
    return file.empty() ? std::string("/etc/shosei/registry.ini") : file;
}

std::string DocumentsFolder() {
    std::string folder = Env("SHOSEI_DOCUMENTS");
    if (folder.empty()) {
        std::string home = HomeFolder();
        if (home.empty()) return {};
        folder = XdgUserFolder(home, "XDG_DOCUMENTS_DIR");
        if (folder.empty()) folder = JoinPath(home, "Documents");
    }
    return ExcludeTrailingDelimiter(folder);
}

std::string RuntimeFolder() {
    std::string folder = Env("SHOSEI_RUNTIME_DIR");
    if (!folder.empty()) {
        folder = ExcludeTrailingDelimiter(folder);
        ForceDirectories(folder);
        return DirectoryExists(folder) ? folder : std::string();
    }
    folder = Env("XDG_RUNTIME_DIR");
    if (!folder.empty() && DirectoryExists(folder)) return ExcludeTrailingDelimiter(folder);
    return UserStateFolder();
}

std::string UserStateFolder() {
    return EnsurePrivateFolder("/tmp/shosei-" + std::to_string(::getuid()));
}

std::string PrivateTempFolder() {
    std::string temp = ExcludeTrailingDelimiter(Env("TEMP"));
    if (!temp.empty() && IsOwnFolder(temp, 0022)) return temp; // nobody else may write there
    std::string runtime = RuntimeFolder();
    if (runtime.empty()) return {};
    return EnsurePrivateFolder(JoinPath(runtime, "temp"));
}

std::string SystemDirectory() {
    return "/usr";
}
std::string SystemDriveRoot() {
    return "/";
}

std::string ComputerName() {
    char name[256] = {};
    // gethostname gets one byte less than the buffer, so the zeroed last byte keeps the name
    // terminated even when it is cut.
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "PCNAME-ERROR";
    return name;
}

std::string LoginUserName() {
    if (const passwd* pw = ::getpwuid(::getuid()))
        if (pw->pw_name) return pw->pw_name;
    return Env("USER");
}

} // namespace shosei
