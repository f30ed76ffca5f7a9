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
// EFileError is thrown. `mode` applies to a newly created file (e.g. 0600 for files holding secrets).
void WriteFileAtomic(const std::string& path, std::string_view bytes, unsigned mode = 0644);

// Reads a whole file; false when it does not exist or cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

} // namespace shosei
