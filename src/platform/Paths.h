#pragma once
// Path helpers. Paths use "/" separators; parts are joined with exactly one separator.
#include "core/Reply.h"

#include <string>
#include <string_view>

namespace shosei {

// Joins two parts with one "/" (an empty part adds nothing).
std::string JoinPath(std::string_view folder, std::string_view name);
// Folder part of a path without its trailing separator ("/a/b/c.txt" -> "/a/b", "c.txt" -> "").
std::string ExtractFileDir(std::string_view path);
// Name part after the last separator ("/a/b/c.txt" -> "c.txt").
std::string ExtractFileName(std::string_view path);
// The path without trailing separators (the root "/" stays as it is).
std::string ExcludeTrailingDelimiter(std::string_view path);
bool DirectoryExists(const std::string& path);
bool FileExists(const std::string& path);
// The same as three-way answers: yes, no (nothing there, or something of the other kind), or unknown
// when the path can't be looked at (no permission, an I/O error, a link loop), with the reason.
TReply AskDirectoryExists(const std::string& path);
TReply AskFileExists(const std::string& path);
// Creates the folder and every missing parent; true when the folder exists afterwards. The root and an
// empty path are never created.
bool ForceDirectories(const std::string& path);

} // namespace shosei
