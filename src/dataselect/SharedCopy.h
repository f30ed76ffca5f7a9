#pragma once
// The file side of shared data: the share marker that says which computer holds a shared data set, the
// copies of the data files between the shared folder and the working copy, and the record of what was
// acquired.
//
// - The marker "qvshare.lock" beside the information file of the shared folder is created exclusively
//   (O_EXCL): of two computers acquiring at the same moment exactly one creates it. It names the
//   computer, the installation (its system folder), the operator and the process, and stays until the
//   holder stores the data set back (or it is cleared, see ClearShareHold).
// - A copy writes every data file ("qvacc" with any extension) to a temporary name in the target folder,
//   flushes it, and renames all of them into place only when every one is complete: a failure or a kill
//   leaves the previous files whole.
// - "qvshare.acquired" in the working copy records the data files of the shared folder as acquired (size,
//   time, SHA-256), so that a store over a shared copy that changed since is refused.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace shosei {

// How an acquire or a store ended, for callers that tell the cases apart (the rendo commands).
enum class TShareOutcome {
    Done,     // acquired (or stored)
    ReadCopy, // held by another computer: a read copy was taken, nothing is held here
    Refused,  // refused with a message (damaged, held elsewhere, changed since, no right)
    Failed,   // could not be done (unreachable, a copy or a mark failed); nothing changed
};
struct TShareResult {
    TShareOutcome outcome = TShareOutcome::Done;
    std::string message; // the message shown (or that would have been shown when silent)
};

inline constexpr const char* kShareMarkerFile = "qvshare.lock";
inline constexpr const char* kAcquiredRecordFile = "qvshare.acquired";

struct TShareMarker {
    std::string computer;
    std::string place; // system folder of the installation that holds it
    int opCode = 0;
    std::string opName;
    int process = 0;
    std::string time; // "yyyy/mm/dd hh:mm:ss" UTC
};

// The marker of this computer, installation, operator and process.
TShareMarker OwnShareMarker();
// Held by this computer and installation (any process, any operator of it).
bool IsOwnShareMarker(const TShareMarker& marker);

enum class TMarkerTake { Taken, HeldHere, HeldElsewhere };
// Creates the marker exclusively, or reads the one that is there into `holder`. Throws EFileError when
// the marker can neither be created nor read.
TMarkerTake TakeShareMarker(const std::string& sharedFolder, TShareMarker& holder);
// False when there is no marker; throws EFileError when one is there but can't be read.
bool ReadShareMarker(const std::string& sharedFolder, TShareMarker& marker);
// Removes the marker; a missing one is fine. Throws EFileError on failure.
void ReleaseShareMarker(const std::string& sharedFolder);

struct TFileStamp {
    std::string name;
    int64_t size = 0;
    int64_t mtime = 0;
    std::string sha256;
};

// The data files of a folder ("qvacc" with any extension, regular files), by name. The information
// file is left out when `withInfoFile` is false. Throws EFileError when the folder can't be read.
std::vector<std::string> DataFileNames(const std::string& folder, bool withInfoFile);
// Their stamps (information file left out: the share marks rewrite it). Throws EFileError.
std::vector<TFileStamp> StampDataFiles(const std::string& folder);

// A copy of every data file of `from` into `to`, staged under temporary names until Commit().
class TStagedCopy {
public:
    // Copies and flushes; throws EFileError (with what failed) after removing what it wrote.
    TStagedCopy(const std::string& from, const std::string& to);
    ~TStagedCopy();
    TStagedCopy(const TStagedCopy&) = delete;
    TStagedCopy& operator=(const TStagedCopy&) = delete;
    // The copied files as they were read (the information file left out).
    const std::vector<TFileStamp>& Stamps() const { return stamps_; }
    // Renames every staged file into place and flushes the folder. Throws EFileError.
    void Commit();

private:
    struct TStaged {
        std::string temp, target;
    };
    std::string to_;
    std::vector<TStaged> staged_;
    std::vector<TFileStamp> stamps_;
};

// The record of a working copy: the shared files as acquired, and the ones a store is writing (so a
// store killed half-way can be done again). Reading gives false when there is none.
struct TAcquiredRecord {
    std::vector<TFileStamp> acquired, pending;
};
bool ReadAcquiredRecord(const std::string& localFolder, TAcquiredRecord& record);
void WriteAcquiredRecord(const std::string& localFolder, const TAcquiredRecord& record);
void RemoveAcquiredRecord(const std::string& localFolder);
// True when every data file of the shared folder is as acquired or as the pending store writes it, and
// none is missing or added.
bool SharedCopyUnchanged(const TAcquiredRecord& record, const std::vector<TFileStamp>& current);

// "【コンピュータ】…【オペレータ】…【オペレータ名】…" lines naming the holder of a marker.
std::string ShareHolderText(const TShareMarker& marker);

} // namespace shosei
