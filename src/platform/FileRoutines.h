#pragma once
// File and folder routines: guarded copies, moves, renames and deletions that refuse to touch the
// system's root and the system directory, the special folders in which the program keeps its files, and
// a few small file helpers. Paths use "/"; the system directory is /usr and the system drive's root is
// "/" (see SpecialFolders.h). Drive-letter roots ("C:", "C:\") are refused as well, so that a path
// written in the Windows way never reaches an operation.
//
// The routines live in their own namespace because their documents folder, unlike the plain lookup of
// SpecialFolders.h, falls back to the program's folder.
#include <cstdint>
#include <string>
#include <vector>

namespace shosei::FileRoutines {

// False for a protected path: a blank path, the system directory (in any letter case), the root "/"
// (also when written as "/..", "//" or relative to a current folder of "/") or a drive root.
bool IsUnprotectedFolder(const std::string& path);

// Deletes a file or a folder tree without asking, into the trash (the desktop's recycle bin, see
// TrashFolder) when `toTrash` is set. A last path component with "*" or "?" deletes every match in that
// folder. A protected path is refused with a message box naming it and gives false; other failures show
// their text in an error box only when `showErrors` is set.
bool ShellDelete(const std::string& path, bool toTrash, bool showErrors);
// Renames (or moves within one file system) a file or folder. A protected path is refused with a
// message box naming it; a failure shows its text in an error box.
bool ShellRename(const std::string& path, const std::string& newPath);
// Copy or move without asking, replacing files of the same name and creating missing folders. The
// target is the folder to copy into when it exists as a folder, else the new name of the copy; a source
// whose last component has "*" or "?" copies every match into the target folder. When either path is
// protected, a message box names both and the result is false; a failure shows its text in an error
// box. Each file is written under a temporary name and renamed into place.
bool ShellCopy(const std::string& source, const std::string& target);
bool ShellMove(const std::string& source, const std::string& target);
// Copies one file over the target (replacing it); false on failure, the previous target then stays.
bool CopyFileOver(const std::string& source, const std::string& target);
// The short form of an existing path (the path itself: this system has no short names); throws
// EFileError "ファイルが見つかりません。" when nothing exists there.
std::string ShortPath(const std::string& path);
// True when the folder exists, or when it could be created with its missing parents; a blank path or a
// bare root or drive is never created.
bool ForceFolder(const std::string& path);

// The system directory.
std::string SystemFolder();
// The user's documents folder when it exists, else the program's folder.
std::string DocumentsFolder();
// The all-users (`common`) or the user's application-data folder; the program's folder when the
// system names none.
std::string AppDataFolder(bool common);
// "desktop": the desktop folder; "mydocument": DocumentsFolder(); any other name: an empty text.
std::string SpecialFolder(const std::string& name);
// The folder named by TEMP when it exists and no other user can write to it (without a trailing
// "/"), else `defaultFolder`.
std::string TempFolder(const std::string& defaultFolder);
// The network (UNC-like) name of a path on a network file system ("//server/share/rest" for SMB,
// "server:/export/rest" for NFS); other paths are returned unchanged. Reads the mount table
// /proc/self/mountinfo, or the given file in its format; throws EFileError when it cannot be read.
std::string UncPath(const std::string& path);
std::string UncPath(const std::string& path, const std::string& mountTable);
// The sub-folders of a folder, as names or as full paths, ordered by name without regard to case.
std::vector<std::string> SubFolders(const std::string& folder, bool namesOnly);
// The size of a file; 0 when nothing exists there; -1 when it cannot be read or is not a file.
int64_t FileSizeOf(const std::string& path);

// Checks a folder chosen for saving. When it is the system drive's root and the user may not save
// there (the registry's user-account-control value EnableLUA is 1, or the root is not writable for this
// process), asks whether to save in the documents folder instead, with Yes and No: Yes replaces the folder by
// the documents folder and gives true, No gives false and leaves the folder as it was. Otherwise the folder
// gets a trailing "/" and the result is true.
bool CheckSaveFolder(std::string& folder);
// The same for a file path: its folder is checked and the file name kept.
bool CheckSaveFilePath(std::string& filePath);

// All "name=value" lines of an ini section.
std::vector<std::string> ReadIniSection(const std::string& file, const std::string& section);
// Replaces an ini section by the lines (each "name=value"; a line without a name is skipped) and saves
// the file. Throws EFileError when it cannot be written.
void WriteIniSection(const std::string& file, const std::string& section,
                     const std::vector<std::string>& lines);

// The trash folder used by ShellDelete ($XDG_DATA_HOME/Trash, or ~/.local/share/Trash).
std::string TrashFolder();

} // namespace shosei::FileRoutines
