#pragma once
// The shared drives: where offices without a database server keep the data sets that several computers
// work on. On this system a drive is a mounted network file system (nfs, cifs/smb3, sshfs, 9p, …, from
// the mount table) whose shared root, the mount point joined with the product's share folder name
// (ShareDir), exists. SHOSEI_SHARED_DRIVES="S=/mnt/office;T=/srv/share" names drives and their letters
// explicitly (also a local folder, which is how tests and single machines declare a shared drive).
// Mounts found in the table without a letter of their own get the letters from Z downwards that are
// still free, in the order of their mount points, so the same mounts always get the same letters.
#include <string>
#include <vector>

namespace shosei {

struct TSharedDrive {
    char letter = 0;
    std::string mountPoint;
    std::string root; // mountPoint joined with ShareDir
};

// The shared drives in letter order: every drive whose shared root exists. Throws EFileError when the
// mount table can't be read; a declaration that is not "letter=absolute folder" throws EFileError too.
std::vector<TSharedDrive> SharedDrives(const std::string& shareDir);
// The same with the declarations and the mount table given (the form the tests use).
std::vector<TSharedDrive> SharedDrives(const std::string& shareDir, const std::string& declared,
                                       const std::string& mountTable);

// The drive whose shared root holds `path` (the root itself included); nullptr when none does.
const TSharedDrive* DriveOfPath(const std::vector<TSharedDrive>& drives, const std::string& path);
// The drive with the letter (either case); nullptr when none has it.
const TSharedDrive* DriveOfLetter(const std::vector<TSharedDrive>& drives, char letter);

} // namespace shosei
