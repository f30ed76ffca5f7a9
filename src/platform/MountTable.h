#pragma once
// The mount table of this process (/proc/self/mountinfo): which file system is mounted where, of what
// type and from which source. Network paths and the shared drives are found through it.
#include <string>
#include <vector>

namespace shosei {

struct TMountEntry {
    std::string root;   // the part of the source file system mounted here
    std::string point;  // mount point
    std::string type;   // file system type ("nfs4", "cifs", "fuse.sshfs", …)
    std::string source; // "server:/export", "//server/share", …
};

// The entries of a table in the mountinfo format, in table order. Throws EFileError when it can't be
// read: an unreadable table never reads as "nothing mounted".
std::vector<TMountEntry> ReadMountTable(const std::string& mountTable = "/proc/self/mountinfo");

// True for the types of file systems that live on another computer.
bool IsNetworkFileSystem(const std::string& type);

} // namespace shosei
