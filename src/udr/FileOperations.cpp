/*
 * Carries out the file and folder requests by mode name, comparing the mode without regard to
 * case. Each operation first passes its path through ConfinePath with the configured roots and, on
 * success, acts with the *at system calls relative to the returned folder descriptor and leaf
 * name. Entry kinds are read without following symbolic links, so a link at the leaf is not taken
 * for the file or folder it points to.
 */
#include "udr/FileOperations.h"

#include "udr/ConfinedPath.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shosei::udr {
namespace {

bool ModeIs(const std::string& mode, const char* name) {
    return ::strcasecmp(mode.c_str(), name) == 0;
}

// The kind of the entry itself; a symbolic link is never followed.
mode_t EntryType(const TConfinedPath& place) {
    struct stat st {};
    if (place.isRoot) return S_IFDIR;
    // A missing or unreadable entry yields 0, which matches neither S_IFREG nor S_IFDIR, so every
    // test on it answers false.
    if (::fstatat(place.folder.Get(), place.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    return st.st_mode & S_IFMT;
}

bool IsRegularFile(const std::vector<std::string>& roots, const std::string& path) {
    const auto place = ConfinePath(roots, path);
    return place && EntryType(*place) == S_IFREG;
}

bool IsFolder(const std::vector<std::string>& roots, const std::string& path) {
    const auto place = ConfinePath(roots, path);
    return place && EntryType(*place) == S_IFDIR;
}

bool DeleteFile(const std::vector<std::string>& roots, const std::string& path) {
    const auto place = ConfinePath(roots, path);
    if (!place || EntryType(*place) != S_IFREG) return false;
    return ::unlinkat(place->folder.Get(), place->leaf.c_str(), 0) == 0;
}

bool MakeFolder(const std::vector<std::string>& roots, const std::string& path) {
    // The walk makes missing folders only after every existing one on the way was accepted: a refused
    // path makes nothing.
    const auto place = ConfinePath(roots, path, TMissingFolders::Create);
    if (!place) return false;
    if (place->isRoot) return true;
    if (::mkdirat(place->folder.Get(), place->leaf.c_str(), 0777) == 0) return true;
    // An existing folder counts as made; an existing file or link of that name answers false.
    return errno == EEXIST && EntryType(*place) == S_IFDIR;
}

bool RemoveFolder(const std::vector<std::string>& roots, const std::string& path) {
    const auto place = ConfinePath(roots, path);
    if (!place || place->isRoot) return false;
    return ::unlinkat(place->folder.Get(), place->leaf.c_str(), AT_REMOVEDIR) == 0;
}

// Copies until read returns 0 at end of file, retrying on EINTR; a short write resumes at the
// offset reached, e.g. 40000 of 65536 bytes written leads to a write of the other 25536 from
// buffer plus 40000.
bool CopyBytes(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
    }
}

bool CopyFile(const std::vector<std::string>& roots, const std::string& from, const std::string& to) {
    const auto source = ConfinePath(roots, from);
    const auto target = ConfinePath(roots, to);
    if (!source || !target || source->isRoot || target->isRoot) return false;
    const mode_t existing = EntryType(*target);
    // A missing target (0) or a regular file may be replaced; a folder, link or other kind refuses
    // the copy.
    if (existing != 0 && existing != S_IFREG) return false;

    TUniqueFd in(::openat(source->folder.Get(), source->leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // The type is checked on the opened descriptor, so the file checked is the file read;
    // O_NOFOLLOW makes a link at the source fail to open.
    if (!in.Valid() || ::fstat(in.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;

    // A new file under a temporary name in the target's folder, renamed over the target when complete.
    std::random_device random;
    std::string temporary;
    TUniqueFd out;
    // O_EXCL makes a taken name fail with EEXIST, which picks another random name, at most 16
    // tries; any other error ends the copy. Keeping only the read and write bits of the source
    // mode drops execute and special bits.
    for (int attempt = 0; attempt < 16 && !out.Valid(); ++attempt) {
        temporary = "." + target->leaf + ".copy-" + std::to_string(random());
        out = TUniqueFd(::openat(target->folder.Get(), temporary.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 0666));
        if (!out.Valid() && errno != EEXIST) return false;
    }
    if (!out.Valid()) return false;
    // fsync comes before the rename so the contents are on disk before the target name points at
    // them; close is checked too because it can report a write error.
    const bool written = CopyBytes(in.Get(), out.Get()) && ::fsync(out.Get()) == 0;
    const bool closed = ::close(out.Release()) == 0;
    // renameat within the one folder replaces the target in one step; on any failure the temporary
    // file is removed and the target is left as it was.
    if (written && closed &&
        ::renameat(target->folder.Get(), temporary.c_str(), target->folder.Get(), target->leaf.c_str()) == 0)
        return true;
    ::unlinkat(target->folder.Get(), temporary.c_str(), 0);
    return false;
}

} // namespace

bool RunFileOperation(const std::vector<std::string>& roots, const std::string& mode,
                      const std::string& path1, const std::string& path2) {
    if (ModeIs(mode, "FEXIST")) return IsRegularFile(roots, path1);
    if (ModeIs(mode, "FDEL")) return DeleteFile(roots, path1);
    if (ModeIs(mode, "FCOPY")) return CopyFile(roots, path1, path2);
    return false;
}

bool RunDirectoryTest(const std::vector<std::string>& roots, const std::string& mode,
                      const std::string& path) {
    if (ModeIs(mode, "DEXIST")) return IsFolder(roots, path);
    if (ModeIs(mode, "MKDIR")) return MakeFolder(roots, path);
    if (ModeIs(mode, "RMDIR")) return RemoveFolder(roots, path);
    return false;
}

} // namespace shosei::udr
