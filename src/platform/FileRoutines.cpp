/*
 * Provides shell-style delete, rename, copy and move for the application, each refused up front
 * when a path is blank, a drive root, the root folder or the system folder, with failures shown to
 * the user as message dialogs. Copies are written under a temporary name and renamed into place,
 * so a failed copy leaves the previous target as it was. Deletion either removes outright or moves
 * into the user's trash folder together with an information file holding the original path and the
 * time. The rest are folder lookups (documents, application data, desktop, temporary), a
 * mount-table lookup that turns a path on a network mount into its network source, checks of save
 * locations, and whole-section reads and writes of ini files.
 */
#include "platform/FileRoutines.h"
#include "platform/MountTable.h"

#include "core/TextRoutines.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fnmatch.h>
#include <fstream>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace shosei::FileRoutines {
namespace fs = std::filesystem;
namespace {

// Message templates whose "%s" markers are filled in order by Fill.
const char kDeleteRefused[] = "ルート・システムディレクトリは、削除できません。<%s> ";
const char kRenameRefused[] = "ルート・システムディレクトリは、変更できません。<%s> ";
const char kCopyRefused[] = "指定ディレクトリ[%s->%s]の複写・移動はできません。 ";
const char kNoPermissionAtRoot[] = "この場所に保存するアクセス許可がありません。\r"
                                   "管理者に連絡してアクセス許可を取得してください。\r\r"
                                   "代わりに［ドキュメント］フォルダに保存しますか？\r";
const char kNotFound[] = "ファイルが見つかりません。";
const char kUacKey[] = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

// Fills each "%s" of the message in turn.
std::string Fill(std::string format, std::initializer_list<std::string> values) {
    size_t pos = 0;
    for (auto& value : values) {
        pos = format.find("%s", pos);
        if (pos == std::string::npos) break;
        format.replace(pos, 2, value);
        // Searching on after the inserted value keeps a "%s" inside a value from being filled:
        // Fill("[%s->%s]", {"a%s", "b"}) gives "[a%s->b]". Extra values are ignored and unfilled
        // markers stay.
        pos += value.size();
    }
    return format;
}

void ShowError(const std::string& text) {
    MessageDlg(text, TMsgDlgType::Error, {TMsgDlgBtn::OK});
}

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool IsBlank(const std::string& path) {
    // True when nothing but spaces, tabs and line breaks remains after TrimWide.
    std::string rest = TrimWide(path);
    return rest.find_first_not_of(" \t\r\n") == std::string::npos;
}

// "C:", "c:\" or "C:/".
bool IsDriveRoot(const std::string& path) {
    if (path.size() < 2 || path.size() > 3 || path[1] != ':') return false;
    const char letter = path[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) return false;
    return path.size() == 2 || path[2] == '\\' || path[2] == '/';
}

// The absolute path with "." and ".." resolved and no trailing "/" (the root stays "/").
std::string Normalized(const std::string& path) {
    // A relative path is made absolute against the current folder; if that folder can't be read it
    // stays relative. lexically_normal follows no links: "/a/b/../c/" becomes "/a/c".
    fs::path p(path);
    if (p.is_relative()) {
        std::error_code ec;
        fs::path current = fs::current_path(ec);
        if (!ec) p = current / p;
    }
    std::string text = p.lexically_normal().string();
    return ExcludeTrailingDelimiter(text.empty() ? path : text);
}

bool HasWildcard(const std::string& path) {
    return ExtractFileName(path).find_first_of("*?") != std::string::npos;
}

bool IsRootOrSystemFolder(const std::string& normal) {
    // The system folder is compared case-insensitively in ASCII.
    return normal == "/" || AsciiUpper(normal) == AsciiUpper(SystemFolder());
}

// Protected as written and where it leads: "link/" through a link to the root is the root itself.
// A wildcard path is as dangerous as the folder it names: "/*" is the root.
bool IsProtected(const std::string& path) {
    if (IsBlank(path) || IsDriveRoot(path)) return true;
    if (HasWildcard(path)) {
        std::string folder = ExtractFileDir(path);
        return IsProtected(folder.empty() ? "." : folder);
    }
    if (IsRootOrSystemFolder(Normalized(path))) return true;
    std::error_code ec;
    // weakly_canonical resolves links in the existing part of the path; if it fails, only the
    // lexical check above applies.
    const fs::path real = fs::weakly_canonical(path, ec);
    return !ec && IsRootOrSystemFolder(ExcludeTrailingDelimiter(real.string()));
}

std::string ErrorText(const std::error_code& ec, const std::string& path) {
    return ec.message() + "\r<" + path + ">";
}

// symlink_status does not follow links, so a dangling link still counts as existing.
bool Exists(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// The paths a source names: itself, or every match of its wildcard name in its folder.
// Paths are used in their normal form (no trailing "/" or "."), the form the protection check judged,
// so that "link/" never reaches into the folder a link points to.
std::vector<fs::path> Expand(const std::string& source) {
    // FNM_PERIOD keeps "*" from matching names that begin with a dot. The matches are sorted so
    // they are handled in a fixed order; an error while listing silently yields fewer matches.
    if (!HasWildcard(source)) return {fs::path(Normalized(source))};
    std::vector<fs::path> matches;
    const std::string pattern = ExtractFileName(source);
    const std::string folder = Normalized(ExtractFileDir(source).empty() ? "." : ExtractFileDir(source));
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec))
        if (::fnmatch(pattern.c_str(), it->path().filename().c_str(), FNM_PERIOD) == 0)
            matches.push_back(it->path());
    std::sort(matches.begin(), matches.end());
    return matches;
}

// Copies one file under a temporary name in the target's folder and renames it into place, so that a
// failure never leaves a half-written target or destroys the previous one.
std::error_code CopyOneFile(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    std::string temp = TemporaryFileTemplate(target.string());
    // mkstemp reserves a unique name in the target's folder; copy_file then overwrites that
    // placeholder.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return {errno, std::generic_category()};
    ::close(fd);
    if (fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec)) {
        // Failing to copy the permissions is ignored, so the copy goes ahead with the mode mkstemp
        // gave.
        fs::permissions(temp, fs::status(source, ec).permissions(), ec);
        ec.clear();
        fs::rename(temp, target, ec);
        if (!ec) return {};
    }
    // copy_file can return false without setting an error; that case is reported as an I/O error.
    if (!ec) ec = std::make_error_code(std::errc::io_error);
    std::error_code ignored;
    fs::remove(temp, ignored);
    return ec;
}

std::error_code CopyTree(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    // symlink_status makes links copied as links rather than followed. Existing target folders are
    // merged into, and the first failure stops the copy with the earlier parts already in place.
    const fs::file_status status = fs::symlink_status(source, ec);
    if (ec) return ec;
    if (fs::is_directory(status)) {
        if (!fs::is_directory(target, ec)) {
            fs::create_directories(target, ec);
            if (ec) return ec;
        }
        for (auto it = fs::directory_iterator(source, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            if (auto failure = CopyTree(it->path(), target / it->path().filename())) return failure;
        return ec;
    }
    if (fs::is_symlink(status)) {
        const fs::path link = fs::read_symlink(source, ec);
        if (ec) return ec;
        // An existing entry at the target is removed first because create_symlink does not replace
        // one.
        fs::remove(target, ec);
        fs::create_symlink(link, target, ec);
        return ec;
    }
    if (fs::is_regular_file(status)) return CopyOneFile(source, target);
    // Sockets, devices and pipes are not copied.
    return std::make_error_code(std::errc::operation_not_supported);
}

std::error_code MoveTree(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    // Into an existing folder of the same name: move the contents one by one, then drop the source.
    if (fs::is_directory(fs::symlink_status(source, ec)) &&
        fs::is_directory(fs::symlink_status(target, ec))) {
        for (auto it = fs::directory_iterator(source, ec); !ec && it != fs::directory_iterator();
             it.increment(ec))
            if (auto failure = MoveTree(it->path(), target / it->path().filename())) return failure;
        if (ec) return ec;
        fs::remove(source, ec);
        return ec;
    }
    // The status checks above may have set ec for a missing target; it must not leak into the
    // rename result.
    ec.clear();
    fs::rename(source, target, ec);
    // Only a move across file systems falls back to copy and delete; a failed copy leaves the
    // source in place.
    if (ec != std::errc::cross_device_link) return ec;
    if (auto failure = CopyTree(source, target)) return failure;
    ec.clear();
    fs::remove_all(source, ec);
    return ec;
}

// True when `inner` is `outer` or lies below it.
bool IsSameOrBelow(const std::string& inner, const std::string& outer) {
    const std::string a = Normalized(inner), b = Normalized(outer);
    // The appended "/" keeps "/a/bc" from counting as below "/a/b". An outer "/" matches every
    // absolute path.
    return a == b || a.starts_with(b == "/" ? b : b + "/");
}

// Copies or moves one source to the target, which is the folder to put it in when it is an existing
// folder (always for several sources) and the new name otherwise.
std::string Transfer(const std::string& sourcePath, const std::string& targetName, bool move) {
    // Returns an empty string on success, otherwise the message text for the first failure; the
    // caller decides whether to show it.
    const std::string targetPath = Normalized(targetName);
    const bool several = HasWildcard(sourcePath);
    const std::vector<fs::path> sources = Expand(sourcePath);
    if (sources.empty() || !Exists(sources.front()))
        return ErrorText(std::make_error_code(std::errc::no_such_file_or_directory), sourcePath);
    std::error_code ec;
    // An existing folder as target receives the source inside it: copying "/x/f" to an existing
    // "/y" gives "/y/f". Otherwise the target is the new name. A wildcard always means a folder,
    // which is created when missing.
    const bool intoFolder = several || fs::is_directory(targetPath, ec);
    if (several) {
        fs::create_directories(targetPath, ec);
        if (ec) return ErrorText(ec, targetPath);
    }
    for (auto& source : sources) {
        const fs::path target = intoFolder ? fs::path(targetPath) / source.filename() : fs::path(targetPath);
        // A folder copied into itself or one of its subfolders would keep copying its own new
        // contents.
        if (fs::is_directory(fs::symlink_status(source, ec)) &&
            IsSameOrBelow(target.string(), source.string()))
            return "コピー先がコピー元のフォルダの中にあります。\r<" + target.string() + ">";
        if (target.has_parent_path() && !fs::is_directory(target.parent_path(), ec)) {
            fs::create_directories(target.parent_path(), ec);
            if (ec) return ErrorText(ec, target.parent_path().string());
        }
        if (auto failure = move ? MoveTree(source, target) : CopyTree(source, target))
            return ErrorText(failure, source.string());
    }
    return {};
}

// Percent-encodes a path for a trash information file.
std::string EncodePath(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char ch : path) {
        // Letters, digits and "/-_.~" pass; every other byte becomes %XX. "a b" becomes "a%20b",
        // since a space is 0x20, and each byte of a multibyte character is encoded separately.
        if (std::isalnum(ch) || std::strchr("/-_.~", ch)) {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += kHex[ch >> 4];
            out += kHex[ch & 15];
        }
    }
    return out;
}

// Moves one path into the trash with the information file that lets a file manager restore it.
std::error_code MoveToTrash(const fs::path& path) {
    const fs::path trash = TrashFolder();
    const fs::path files = trash / "files", info = trash / "info";
    std::error_code ec;
    if (!ForceDirectories(trash.parent_path().string()))
        return std::make_error_code(std::errc::no_such_file_or_directory);
    // The trash folders are made private (mode 0700) when missing; one created in between by
    // someone else (EEXIST) is accepted.
    for (auto& folder : {trash, files, info}) {
        if (fs::is_directory(folder, ec)) continue;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return {errno, std::generic_category()};
    }
    const std::string absolute = Normalized(path.string());
    const std::string base = fs::path(absolute).filename().string();
    // Reserve a free name by creating its information file exclusively.
    for (int n = 1; n < 10000; ++n) {
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const fs::path infoFile = info / (name + ".trashinfo");
        if (Exists(files / name)) continue;
        const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return {errno, std::generic_category()};
        }
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        // The deletion time is local time without a zone.
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
        const std::string text =
            "[Trash Info]\nPath=" + EncodePath(absolute) + "\nDeletionDate=" + stamp + "\n";
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (written) {
            ec = MoveTree(absolute, files / name);
            if (!ec) return {};
        } else {
            ec = std::make_error_code(std::errc::io_error);
        }
        std::error_code ignored;
        // Whether writing or moving failed, the reserved info file goes, so no entry points at a
        // file that isn't in the trash.
        fs::remove(infoFile, ignored);
        return ec;
    }
    return std::make_error_code(std::errc::file_exists);
}

bool UserMayNotSaveAtRoot() {
    // Saving at the root counts as possibly denied when the registry value under kUacKey is "1",
    // or when this process can't write to the system drive root.
    if (TRegistry().ReadString(kUacKey, "EnableLUA") == "1") return true;
    return ::access(SystemDriveRoot().c_str(), W_OK) != 0;
}

} // namespace

bool IsUnprotectedFolder(const std::string& path) {
    return !IsProtected(path);
}

bool ShellDelete(const std::string& path, bool toTrash, bool showErrors) {
    // The refusal is shown even when showErrors is false.
    if (IsProtected(path)) {
        ShowError(Fill(kDeleteRefused, {path}));
        return false;
    }
    const std::vector<fs::path> targets = Expand(path);
    std::string failure;
    if (targets.empty() || !Exists(targets.front())) {
        failure = ErrorText(std::make_error_code(std::errc::no_such_file_or_directory), path);
    } else {
        // Stops at the first failure; targets handled before it are already deleted or trashed.
        for (auto& target : targets) {
            std::error_code ec;
            if (toTrash)
                ec = MoveToTrash(target);
            else
                fs::remove_all(target, ec);
            if (ec) {
                failure = ErrorText(ec, target.string());
                break;
            }
        }
    }
    if (failure.empty()) return true;
    if (showErrors) ShowError(failure);
    return false;
}

bool ShellRename(const std::string& path, const std::string& newPath) {
    // Both the old and the new name are checked, so nothing can be renamed into the place of a
    // protected folder.
    for (auto* guarded : {&path, &newPath}) {
        if (IsProtected(*guarded)) {
            ShowError(Fill(kRenameRefused, {*guarded}));
            return false;
        }
    }
    std::error_code ec;
    const std::string from = Normalized(path), to = Normalized(newPath);
    if (!Exists(from))
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    else if (Exists(to))
        ec = std::make_error_code(std::errc::file_exists); // never replace silently
    else
        fs::rename(from, to, ec);
    if (!ec) return true;
    ShowError(ErrorText(ec, path));
    return false;
}

bool ShellCopy(const std::string& source, const std::string& target) {
    // Either side being protected refuses the whole copy, and the message names both paths.
    if (IsProtected(source) || IsProtected(target)) {
        ShowError(Fill(kCopyRefused, {source, target}));
        return false;
    }
    const std::string failure = Transfer(source, target, false);
    if (failure.empty()) return true;
    ShowError(failure);
    return false;
}

bool ShellMove(const std::string& source, const std::string& target) {
    // The same guard as ShellCopy; afterwards the source is gone only where MoveTree finished.
    if (IsProtected(source) || IsProtected(target)) {
        ShowError(Fill(kCopyRefused, {source, target}));
        return false;
    }
    const std::string failure = Transfer(source, target, true);
    if (failure.empty()) return true;
    ShowError(failure);
    return false;
}

bool CopyFileOver(const std::string& source, const std::string& target) {
    std::error_code ec;
    // Only a regular file onto a non-folder target. It replaces an existing target through the
    // temporary-file rename and shows no message.
    if (!fs::is_regular_file(source, ec) || fs::is_directory(target, ec)) return false;
    return !CopyOneFile(source, target);
}

std::string ShortPath(const std::string& path) {
    // Returns the path unchanged; only an empty or missing path is an error, thrown rather than
    // shown.
    if (path.empty() || !Exists(path)) throw EFileError(kNotFound);
    return path;
}

bool ForceFolder(const std::string& path) {
    if (DirectoryExists(path)) return true;
    // Refuses to create blank paths, drive roots and the root folder.
    if (IsBlank(path) || IsDriveRoot(path) || Normalized(path) == "/") return false;
    return ForceDirectories(path);
}

std::string SystemFolder() {
    return ExcludeTrailingDelimiter(SystemDirectory());
}

std::string DocumentsFolder() {
    const std::string documents = shosei::DocumentsFolder();
    // Falls back to the program folder when the documents folder doesn't exist.
    if (DirectoryExists(documents)) return documents;
    return ExcludeTrailingDelimiter(AppSettings().programFolder);
}

std::string AppDataFolder(bool common) {
    std::string folder;
    if (common) {
        folder = CommonAppDataFolder();
    } else {
        // For one user: XDG_DATA_HOME, else home plus ".local/share"; the program folder is the
        // last fallback for both kinds.
        folder = Env("XDG_DATA_HOME");
        if (folder.empty() && !HomeFolder().empty()) folder = JoinPath(HomeFolder(), ".local/share");
    }
    if (folder.empty()) folder = AppSettings().programFolder;
    return ExcludeTrailingDelimiter(folder);
}

std::string SpecialFolder(const std::string& name) {
    // The name is matched case-insensitively; any name other than "mydocument" and "desktop" gives
    // an empty string.
    const std::string lower = AsciiLower(name);
    if (lower == "mydocument") return DocumentsFolder();
    if (lower != "desktop") return {};
    const std::string home = HomeFolder();
    if (home.empty()) return {};
    std::string desktop = XdgUserFolder(home, "XDG_DESKTOP_DIR");
    return desktop.empty() ? JoinPath(home, "Desktop") : desktop;
}

std::string TempFolder(const std::string& defaultFolder) {
    const std::string temp = ExcludeTrailingDelimiter(Env("TEMP"));
    struct stat st {};
    // Working files go only where nobody else can plant or read them.
    if (!temp.empty() && ::stat(temp.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
        (st.st_mode & 0022) == 0)
        return temp;
    return defaultFolder;
}

std::string UncPath(const std::string& path) {
    return UncPath(path, "/proc/self/mountinfo");
}

std::string UncPath(const std::string& path, const std::string& mountTable) {
    // The mount table is read even for blank paths, which are then returned as given.
    const std::vector<TMountEntry> entries = ReadMountTable(mountTable);
    if (IsBlank(path)) return path;
    const std::string absolute = Normalized(path);
    const TMountEntry* best = nullptr;
    for (const TMountEntry& entry : entries) {
        if (!IsSameOrBelow(absolute, entry.point)) continue;
        // The longest mount point containing the path wins; at equal length the later entry
        // replaces the earlier one.
        if (best && entry.point.size() < best->point.size()) continue;
        best = &entry;
    }
    // Paths not on a network file system come back exactly as given, not normalized.
    if (!best || !IsNetworkFileSystem(best->type)) return path;
    // Mount point "/mnt/share" from source "//srv/data" with root "/" turns "/mnt/share/a/b" into
    // "//srv/data/a/b". A mount root other than "/" is put in front of the rest.
    std::string rest = absolute.substr(best->point == "/" ? 0 : best->point.size());
    if (best->root != "/") rest = best->root + rest;
    return ExcludeTrailingDelimiter(best->source) + rest;
}

std::vector<std::string> SubFolders(const std::string& folder, bool namesOnly) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        std::error_code statusError;
        // is_directory follows links, so links to folders are listed too; an entry whose status
        // can't be read is skipped.
        if (it->is_directory(statusError)) names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string ua = AsciiUpper(a), ub = AsciiUpper(b);
        // Sorted ignoring ASCII case, names equal in that order by their exact bytes, so "a" and
        // "A" keep a fixed order.
        return ua != ub ? ua < ub : a < b;
    });
    if (!namesOnly)
        for (auto& name : names)
            name = JoinPath(folder, name);
    return names;
}

int64_t FileSizeOf(const std::string& path) {
    struct stat st {};
    // A missing path gives 0 and any other stat error gives -1, as does anything that isn't a
    // regular file.
    if (::stat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
    if (!S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

bool CheckSaveFolder(std::string& folder) {
    if (folder.empty()) return true; // nothing chosen yet: nothing to check
    const std::string withDelimiter = folder.ends_with('/') ? folder : folder + "/";
    std::string root = SystemDriveRoot();
    if (!root.ends_with('/')) root += '/';
    const std::string normal = Normalized(folder);
    // Only the system drive root itself, in any letter case, where saving may be denied asks the
    // user. Yes switches to the documents folder; No returns false with the folder untouched.
    if (!IsBlank(folder) && AsciiUpper(normal.ends_with('/') ? normal : normal + "/") == AsciiUpper(root) &&
        UserMayNotSaveAtRoot()) {
        const int answer =
            MessageDlg(kNoPermissionAtRoot, TMsgDlgType::Warning, {TMsgDlgBtn::Yes, TMsgDlgBtn::No});
        if (answer != mrYes) return false;
        folder = DocumentsFolder() + "/";
        return true;
    }
    // Every accepted folder leaves here ending with "/", which CheckSaveFilePath relies on to join
    // the name by plain concatenation.
    folder = withDelimiter;
    return true;
}

bool CheckSaveFilePath(std::string& filePath) {
    std::string folder = ExtractFileDir(filePath);
    const std::string name = ExtractFileName(filePath);
    if (folder.empty()) return true; // a bare name has no folder to check
    if (!CheckSaveFolder(folder)) return false;
    // The name is appended to the checked folder, which may have been replaced by the documents
    // folder.
    filePath = folder + name;
    return true;
}

std::vector<std::string> ReadIniSection(const std::string& file, const std::string& section) {
    return TIniFile(file).ReadSectionValues(section);
}

void WriteIniSection(const std::string& file, const std::string& section,
                     const std::vector<std::string>& lines) {
    TIniFile ini(file);
    // The whole section is erased first, so keys missing from lines disappear.
    ini.EraseSection(section);
    for (auto& line : lines) {
        const size_t equals = line.find('=');
        // Lines with no "=" or an empty key are skipped; the value keeps everything after the
        // first "=", further "=" signs included.
        if (equals == std::string::npos || equals == 0) continue;
        ini.WriteString(section, line.substr(0, equals), line.substr(equals + 1));
    }
    // All changes go to the file in one save at the end.
    ini.Save();
}

std::string TrashFolder() {
    std::string data = Env("XDG_DATA_HOME");
    // Falls back to home plus ".local/share" when XDG_DATA_HOME is unset, the same base
    // AppDataFolder uses for one user.
    if (data.empty()) data = JoinPath(HomeFolder(), ".local/share");
    return JoinPath(ExcludeTrailingDelimiter(data), "Trash");
}

} // namespace shosei::FileRoutines
