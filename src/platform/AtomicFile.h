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

// Reads a whole file; false when it does not exist or cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

} // namespace shosei
