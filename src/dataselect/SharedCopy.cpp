/*
 * Holds the on-disk rules for shared data folders. A marker file, created only if absent, works as
 * a lock and names the holder's computer, place, operator, process and UTC time. Data files, whose
 * names begin with the data stem, are listed sorted and fingerprinted by size, time and SHA-256.
 * TStagedCopy copies a folder's data files into temporaries beside their targets, and Commit
 * renames them into place with the information file last. A local record of acquired and pending
 * stamps lets SharedCopyUnchanged tell whether the shared files changed since they were taken.
 */
#include "dataselect/SharedCopy.h"

#include "core/Sha256.h"
#include "core/TextRoutines.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/SpecialFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shosei {
namespace {

constexpr const char* kDataStem = "qvacc.";
constexpr const char* kInfoFile = "qvacc.ini";
// Read and copy buffer of 1 MiB, so large data files never sit in memory whole.
constexpr size_t kChunk = 1 << 20;

// Formats "what: reason" from the current errno, so it must run before any other call can
// overwrite errno; the callers below save and restore errno around close for this.
std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// UTC, which ShareHolderText labels "(UTC)", so computers in different time zones show the same
// time for a marker.
std::string NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
    return buf;
}

// Takes the value after "key=" on the first line with that prefix, or empty when no line has it.
std::string ValueOf(const std::string& text, const std::string& key) {
    for (const std::string& line : SplitText(text, "\n"))
        if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
    return {};
}

// A missing or unparsable number reads as 0.
int IntOf(const std::string& text) {
    const auto value = ParseDecimalAs<int>(text);
    return value ? *value : 0;
}

// Loops because write may store only part of the data. EINTR retries, and a write of zero bytes
// counts as a failure rather than looping forever.
void WriteAll(int fd, const char* data, size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw EFileError(Errno(path));
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// Flushing the folder itself makes the renames and unlinks done in it durable, not just the file
// contents.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw EFileError(Errno(folder));
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    // Some network file systems can't flush a folder; the renames are still done by the server.
    if (rc != 0 && err != EINVAL && err != EROFS) {
        errno = err;
        throw EFileError(Errno(folder));
    }
}

// Reads `source` once: into `target` (an open descriptor) when one is given, always into the digest.
TFileStamp ReadFile(const std::string& folder, const std::string& name, int target,
                    const std::string& targetPath) {
    const std::string path = JoinPath(folder, name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFileError(Errno(path));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        errno = err;
        throw EFileError(Errno(path));
    }
    // The stamp keeps the source's size and modification time; the digest is filled in once the
    // whole file is read.
    TFileStamp stamp{name, static_cast<int64_t>(st.st_size), static_cast<int64_t>(st.st_mtime), {}};
    TSha256 sha;
    std::string buffer(kChunk, '\0');
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            errno = err;
            throw EFileError(Errno(path));
        }
        if (n == 0) break;
        sha.Update(std::string_view(buffer.data(), static_cast<size_t>(n)));
        if (target >= 0) {
            try {
                WriteAll(target, buffer.data(), static_cast<size_t>(n), targetPath);
            } catch (...) {
                ::close(fd);
                throw;
            }
        }
    }
    ::close(fd);
    // Gives the copy the source's permission bits, since mkstemp creates it with owner-only
    // access.
    if (target >= 0) ::fchmod(target, st.st_mode & 0777);
    stamp.sha256 = sha.HexDigest();
    return stamp;
}

std::string StampLine(const TFileStamp& s) {
    return s.name + "\t" + std::to_string(s.size) + "\t" + std::to_string(s.mtime) + "\t" + s.sha256;
}

// Accepts exactly four tab-separated fields, as StampLine writes them: name, decimal size, decimal
// time, and a 64-character hex SHA-256.
bool ParseStamp(const std::string& line, TFileStamp& stamp) {
    const std::vector<std::string> f = SplitText(line, "\t");
    if (f.size() != 4) return false;
    const auto size = ParseDecimalAs<int64_t>(f[1]);
    const auto mtime = ParseDecimalAs<int64_t>(f[2]);
    if (!size || !mtime || f[3].size() != 64) return false;
    stamp = TFileStamp{f[0], *size, *mtime, f[3]};
    return true;
}

const TFileStamp* Find(const std::vector<TFileStamp>& stamps, const std::string& name) {
    for (const auto& s : stamps)
        if (s.name == name) return &s;
    return nullptr;
}

// Compares size and digest only, so a file rewritten with the same bytes but a new time counts as
// unchanged; a null entry never matches.
bool SameContent(const TFileStamp* a, const TFileStamp& b) {
    return a && a->size == b.size && a->sha256 == b.sha256;
}

} // namespace

TShareMarker OwnShareMarker() {
    const TAppSettings& s = AppSettings();
    return TShareMarker{ComputerName(), s.systemFolder, s.opCode, s.opName, static_cast<int>(::getpid()),
                        NowText()};
}

// The process is not compared, so another run from the same computer and system folder counts as
// held here.
bool IsOwnShareMarker(const TShareMarker& marker) {
    return marker.computer == ComputerName() && marker.place == AppSettings().systemFolder;
}

bool ReadShareMarker(const std::string& sharedFolder, TShareMarker& marker) {
    const std::string path = JoinPath(sharedFolder, kShareMarkerFile);
    std::string text;
    // When the read fails, lstat tells an absent marker (not held) from one that exists but can't
    // be read, which throws.
    if (!ReadWholeFile(path, text)) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return false;
        throw EFileError(Errno(path));
    }
    // A marker being written is held all the same, by a holder not yet named.
    marker = TShareMarker{ValueOf(text, "COMPUTER"),       ValueOf(text, "PLACE"),
                          IntOf(ValueOf(text, "OPCODE")),  ValueOf(text, "OPERATOR"),
                          IntOf(ValueOf(text, "PROCESS")), ValueOf(text, "TIME")};
    return true;
}

TMarkerTake TakeShareMarker(const std::string& sharedFolder, TShareMarker& holder) {
    const std::string path = JoinPath(sharedFolder, kShareMarkerFile);
    // Creating can fail because the marker exists and then vanish before it is read. Each such
    // race costs an attempt, and after three the state is reported as undecidable.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // O_CREAT with O_EXCL makes creation atomic, so of two computers racing only one gets a
        // descriptor.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            holder = OwnShareMarker();
            const std::string text =
                "COMPUTER=" + holder.computer + "\nPLACE=" + holder.place +
                "\nOPCODE=" + std::to_string(holder.opCode) + "\nOPERATOR=" + holder.opName +
                "\nPROCESS=" + std::to_string(holder.process) + "\nTIME=" + holder.time + "\n";
            // If writing or flushing fails, the half-written marker is removed so the folder isn't
            // left held by a nameless holder.
            try {
                WriteAll(fd, text.data(), text.size(), path);
                if (::fsync(fd) != 0) throw EFileError(Errno(path));
            } catch (...) {
                ::close(fd);
                ::unlink(path.c_str());
                throw;
            }
            ::close(fd);
            return TMarkerTake::Taken;
        }
        if (errno != EEXIST) throw EFileError(Errno(path));
        // Released between the two steps: try to take it again.
        if (ReadShareMarker(sharedFolder, holder))
            return IsOwnShareMarker(holder) ? TMarkerTake::HeldHere : TMarkerTake::HeldElsewhere;
    }
    throw EFileError(path + ": 取得状態を確定できませんでした。");
}

void ReleaseShareMarker(const std::string& sharedFolder) {
    const std::string path = JoinPath(sharedFolder, kShareMarkerFile);
    // A marker already gone is not an error; the folder is then synced so the release is durable.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw EFileError(Errno(path));
    SyncFolder(sharedFolder);
}

std::vector<std::string> DataFileNames(const std::string& folder, bool withInfoFile) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) throw EFileError(Errno(folder));
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Case-insensitive, so "QVACC.DAT" passes. A name that is only the stem, six characters,
        // is skipped.
        if (AsciiLower(name).compare(0, 6, kDataStem) != 0 || name.size() == 6) continue;
        if (!withInfoFile && AsciiLower(name) == kInfoFile) continue;
        struct stat st {};
        // Keeps only regular files; an entry that stat can't read is skipped rather than failing
        // the listing.
        if (::stat(JoinPath(folder, name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
        errno = 0;
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0) {
        errno = err;
        throw EFileError(Errno(folder));
    }
    // Sorted so listings and stamp vectors come out in the same order on every file system.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<TFileStamp> StampDataFiles(const std::string& folder) {
    std::vector<TFileStamp> stamps;
    for (const std::string& name : DataFileNames(folder, false))
        stamps.push_back(ReadFile(folder, name, -1, {}));
    return stamps;
}

// Each file is copied into a mkstemp temporary in the target folder, on the same file system as
// its final name, so that Commit's rename replaces it in one step.
TStagedCopy::TStagedCopy(const std::string& from, const std::string& to) : to_(to) {
    RemoveStaleTemporaryFiles(to); // leftovers of a copy that was killed
    for (const std::string& name : DataFileNames(from, true)) {
        const std::string target = JoinPath(to, name);
        std::string temp = TemporaryFileTemplate(target);
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) throw EFileError(Errno(to));
        // Recorded before the copy so the temporary is known for removal even if copying it fails.
        staged_.push_back(TStaged{temp, target});
        const TFileStamp stamp = [&] {
            try {
                TFileStamp s = ReadFile(from, name, fd, temp);
                if (::fsync(fd) != 0) throw EFileError(Errno(temp));
                return s;
            } catch (...) {
                ::close(fd);
                throw;
            }
        }();
        if (::close(fd) != 0) throw EFileError(Errno(temp));
        // The information file is copied but left out of the stamps, matching StampDataFiles,
        // which also leaves it out.
        if (AsciiLower(name) != kInfoFile) stamps_.push_back(stamp);
    }
}

// Unlinks every temporary not yet renamed; after a full Commit the list is empty.
TStagedCopy::~TStagedCopy() {
    for (const TStaged& s : staged_)
        ::unlink(s.temp.c_str());
}

// stable_partition keeps the sorted order of the data files. Each entry is erased right after its
// rename, so if a rename throws, the rest stay listed for the destructor to remove.
void TStagedCopy::Commit() {
    // The data files first, the information file last: it says what state the folder is in.
    std::stable_partition(staged_.begin(), staged_.end(), [](const TStaged& s) {
        return AsciiLower(ExtractFileName(s.target)) != kInfoFile;
    });
    while (!staged_.empty()) {
        const TStaged& s = staged_.front();
        if (::rename(s.temp.c_str(), s.target.c_str()) != 0) throw EFileError(Errno(s.target));
        staged_.erase(staged_.begin());
    }
    SyncFolder(to_);
}

bool ReadAcquiredRecord(const std::string& localFolder, TAcquiredRecord& record) {
    const std::string path = JoinPath(localFolder, kAcquiredRecordFile);
    std::string text;
    if (!ReadWholeFile(path, text)) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) return false;
        throw EFileError(Errno(path));
    }
    // Reset first so a record read into a used object holds no stamps from before.
    record = TAcquiredRecord{};
    std::vector<TFileStamp>* part = nullptr;
    for (const std::string& line : SplitText(text, "\n")) {
        if (line == "[ACQUIRED]") {
            part = &record.acquired;
        } else if (line == "[PENDING]") {
            part = &record.pending;
        } else if (!line.empty()) {
            TFileStamp stamp;
            // A stamp line before any section header, or one ParseStamp rejects, marks the whole
            // record as broken.
            if (!part || !ParseStamp(line, stamp)) throw EFileError(path + ": 記録が壊れています。");
            part->push_back(stamp);
        }
    }
    return true;
}

void WriteAcquiredRecord(const std::string& localFolder, const TAcquiredRecord& record) {
    std::string text = "[ACQUIRED]\n";
    for (const auto& s : record.acquired)
        text += StampLine(s) + "\n";
    text += "[PENDING]\n";
    for (const auto& s : record.pending)
        text += StampLine(s) + "\n";
    WriteFileAtomic(JoinPath(localFolder, kAcquiredRecordFile), text);
}

void RemoveAcquiredRecord(const std::string& localFolder) {
    const std::string path = JoinPath(localFolder, kAcquiredRecordFile);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw EFileError(Errno(path));
}

// Every current file must match its acquired or pending stamp. A missing acquired file counts as a
// change only when pending is empty or also lists it. Example: acquired {a,b}, pending {a},
// current {a} gives true, because the pending set dropped b.
bool SharedCopyUnchanged(const TAcquiredRecord& record, const std::vector<TFileStamp>& current) {
    for (const TFileStamp& now : current)
        if (!SameContent(Find(record.acquired, now.name), now) &&
            !SameContent(Find(record.pending, now.name), now))
            return false;
    // A file acquired (and not left out by the pending store) that is gone is a change too.
    for (const TFileStamp& was : record.acquired)
        if (!Find(current, was.name) && (record.pending.empty() || Find(record.pending, was.name)))
            return false;
    return true;
}

std::string ShareHolderText(const TShareMarker& marker) {
    const int group = AppSettings().groupId * 10000;
    // The group prefix is stripped for display. Example: groupId 3 gives group 30000, so opCode
    // 30012 shows as 12; with groupId 0 the code shows as stored.
    const int opNumber = group != 0 && marker.opCode >= group ? marker.opCode % group : marker.opCode;
    return "【コンピュータ】\r　" + marker.computer + "\r\r【オペレータ】\r　" + std::to_string(opNumber) +
           "\r\r【オペレータ名】\r　" + marker.opName + "\r\r【取得日時】\r　" + marker.time + " (UTC)";
}

} // namespace shosei
