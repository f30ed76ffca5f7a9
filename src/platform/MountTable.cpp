/*
 * Parses the kernel's mountinfo format into TMountEntry records and sorts file system types into
 * network and local. Each line is split on single spaces. The optional fields vary in number, so
 * they are skipped by finding the lone "-" field; the type and source come right after it. Path
 * fields are decoded from the octal escapes the table uses.
 */
#include "platform/MountTable.h"

#include "platform/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace shosei {
namespace {

// Paths in the table are written with octal escapes for blanks and backslashes.
std::string UnescapeMountField(const std::string& field) {
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // Needs three characters after the backslash. Example: "\040" becomes one blank, and the
        // index moves past the digits. A backslash without three octal digits after it is copied
        // as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string digits = field.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

} // namespace

std::vector<TMountEntry> ReadMountTable(const std::string& mountTable) {
    std::ifstream in(mountTable);
    if (!in) throw EFileError(std::strerror(errno) + std::string(": ") + mountTable);
    std::vector<TMountEntry> entries;
    std::string line;
    while (std::getline(in, line)) {
        // id parent major:minor root mount-point options [optional fields] - type source super-options
        std::vector<std::string> fields;
        size_t pos = 0;
        while (pos < line.size()) {
            const size_t end = line.find(' ', pos);
            fields.push_back(line.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
            if (end == std::string::npos) break;
            pos = end + 1;
        }
        const auto dash = std::find(fields.begin(), fields.end(), "-");
        // Lines with fewer than six fields, with no "-", or with fewer than two fields after it
        // are skipped instead of failing the read.
        if (fields.size() < 6 || dash == fields.end() || fields.end() - dash < 3) continue;
        entries.push_back(TMountEntry{UnescapeMountField(fields[3]), UnescapeMountField(fields[4]),
                                      *(dash + 1), UnescapeMountField(*(dash + 2))});
    }
    // bad() tells a read error apart from the normal end of file, since both end the loop.
    if (in.bad()) throw EFileError(std::strerror(errno) + std::string(": ") + mountTable);
    return entries;
}

bool IsNetworkFileSystem(const std::string& type) {
    static const char* const kTypes[] = {"cifs",  "smb3",       "smbfs",       "nfs",           "nfs4",
                                         "ncpfs", "afs",        "ceph",        "glusterfs",     "9p",
                                         "davfs", "fuse.sshfs", "fuse.rclone", "fuse.glusterfs"};
    return std::any_of(std::begin(kTypes), std::end(kTypes), [&](const char* t) { return type == t; });
}

} // namespace shosei
