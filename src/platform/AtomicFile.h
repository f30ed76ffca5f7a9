#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

namespace shosei {

class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the bytes to a temporary file in the target's folder, flushes it and renames it over the
// target. On any failure the temporary file is removed, the previous file stays untouched and
// EFileError is thrown. A replaced file keeps its owner, group and mode; where the replacement can't
// carry them (another user's file, a folder this user can't create files in) the file is rewritten in
// place instead. A new file gets `mode` (e.g. 0640 for files holding secrets) and its folder's group.
void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode = 0644);

// The mkstemp() template of a temporary file for `path`, in the same folder: a hidden name that says
// which computer and process made it.
std::string TemporaryFileTemplate(const std::string& path);

// Removes the temporary files of the naming above in `folder` that were left by an ended process of
// this computer (killed between writing and renaming); they may hold copies of secrets. Returns how
// many were removed. Files of running processes, of other computers and of any other naming stay.
int RemoveStaleTemporaryFiles(const std::string& folder);

// Reads a whole file; false when it does not exist or cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

} // namespace shosei
