#include "dataselect/SharedAreaEdit.h"

#include "core/Reply.h"
#include "core/TextRoutines.h"
#include "db/DM.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/FileRoutines.h"
#include "platform/Paths.h"
#include "platform/SpecialFolders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace shosei {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBoxTitle = "選択データの状態";
constexpr const char* kNewArea = "新しい領域";
constexpr const char* kFreeArea = "空き領域";
constexpr const char* kInUse = "共有データは現在使用されています。";
constexpr const char* kUnreachable = "共有サーバーが起動していない、接続が切断されている または "
                                     "共有サーバー上のデータ領域が削除された可能性があります。";
constexpr const char* kNoData = "このフォルダには財務データがありません。\r";
constexpr const char* kCheckFailed = "共有データの状態を確認できませんでした。";
constexpr const char* kDeleteFailed = "データの削除に失敗しました。\r削除処理を中止しました。";
constexpr const char* kInsideSource = "貼付先にコピー元のパスが含まれています。処理を中断します。";
constexpr const char* kCopyFailed = "データのコピーに失敗しました。貼付先のデータは元のまま残っています。";
constexpr const char* kCopyMarksFailed =
    "データはコピーしましたが、貼付先のデータの状態を書き込めませんでした。";
// A deleted folder is renamed to "." + its name + this + computer + "." + process before removal.
constexpr const char* kDeletingTag = ".shosei-deleting.";

TAreaResult Result(TAreaOutcome outcome, std::string message = {}) {
    return TAreaResult{outcome, std::move(message), {}};
}

std::string WithCause(const std::string& message, const std::exception& e) {
    return message + "\r(" + e.what() + ")";
}

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

bool IsHiddenName(const std::string& name) {
    return !name.empty() && name.front() == '.';
}

// The first `count` characters of a UTF-8 text.
std::string FirstCharacters(const std::string& text, int count) {
    size_t end = 0;
    for (int n = 0; end < text.size(); ++end) {
        const auto byte = static_cast<unsigned char>(text[end]);
        if ((byte & 0xC0) != 0x80 && n++ == count) break;
    }
    return text.substr(0, end);
}

// What one shared folder says about itself.
struct TFolderState {
    bool hasData = false;
    TDataInfomationRec info;
};

TAreaResult ReadFolderState(const std::string& folder, TFolderState& state) {
    const TReply there = AskDirectoryExists(folder);
    if (there.IsUnknown())
        return Result(TAreaOutcome::Failed, std::string(kCheckFailed) + "\r" + there.Message());
    if (there.IsNo())
        return Result(TAreaOutcome::Failed,
                      std::string(kBoxTitle) + "\r【共有データパス】\r　" + folder + "\r\r" + kUnreachable);
    const TReply data = AskFileExists(JoinPath(folder, TDM::kUserDbFile));
    if (data.IsUnknown())
        return Result(TAreaOutcome::Failed, std::string(kCheckFailed) + "\r" + data.Message());
    TDataInfomation info;
    info.connectionKind = kConnectLocal;
    // An area without data reads as free.
    if (info.ReadIniFile(folder) == kStatusNotRead) return Result(TAreaOutcome::Failed, kCheckFailed);
    state.hasData = data.IsYes();
    state.info = info.Rec();
    return Result(TAreaOutcome::Done);
}

TAreaResult HeldBy(const std::string& folder, const TShareMarker& holder) {
    return Result(TAreaOutcome::Refused, std::string(kBoxTitle) + "\r【データフォルダ】\r　" + folder +
                                             "\r\r" + kInUse + "\r\r" + ShareHolderText(holder));
}

// Refused unless no computer holds the folder (by its marker, or by a share status written without one:
// an older program's hold is a hold all the same) and its state is free or damaged. The marker is asked
// first: a state such as "貼り付け中" is what its holder is doing, and the box names the holder.
TAreaResult CheckEditable(const std::string& folder, const TDataInfomationRec& info) {
    TShareMarker holder;
    if (ReadShareMarker(folder, holder)) return HeldBy(folder, holder);
    if (info.status != dsFree && info.status != dsDamaged)
        return Result(TAreaOutcome::Refused,
                      DataOperatorBoxText(kBoxTitle, folder, info,
                                          "このデータは、" + DataStatusName(info.status) +
                                              "のため処理がおこなえません。"));
    if (info.shareStatus == 2) {
        TDataInfomationRec sharer = info;
        sharer.opCode = info.shareOpCode;
        sharer.opName = info.shareOpName;
        return Result(TAreaOutcome::Refused, DataOperatorBoxText(kBoxTitle, folder, sharer, kInUse));
    }
    return Result(TAreaOutcome::Done);
}

void ReleaseQuietly(const std::string& folder) {
    try {
        ReleaseShareMarker(folder);
    } catch (const std::exception&) {
    }
}

// Remainders of deletions that stopped half-way (hidden, renamed aside) are removed; whoever removes
// them, nothing of a data set is left that could be taken for one.
void RemoveDeletionRemainders(const std::string& root) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(root, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsHiddenName(name) && name.find(kDeletingTag) != std::string::npos) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

// The sub-folders of a data folder that hold a data file (a consolidated data set's children), by name.
// EFileError when the folder or a sub-folder can't be looked at: never taken for "no children".
std::vector<std::string> ChildFolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsHiddenName(name) || !it->is_directory(ec) || ec) continue;
        const TReply data = AskFileExists(JoinPath(it->path().string(), TDM::kUserDbFile));
        if (data.IsUnknown()) throw EFileError(data.Message());
        if (data.IsYes()) names.push_back(name);
    }
    if (ec) throw EFileError(folder + ": " + ec.message());
    std::sort(names.begin(), names.end());
    return names;
}

// Name, file, size and time of every data file of a folder: unchanged while nothing wrote them.
std::vector<std::string> FileIdentities(const std::string& folder) {
    std::vector<std::string> ids;
    for (const std::string& name : DataFileNames(folder, true)) {
        struct stat st {};
        const std::string path = JoinPath(folder, name);
        if (::stat(path.c_str(), &st) != 0) throw EFileError(Errno(path));
        ids.push_back(name + "|" + std::to_string(st.st_ino) + "|" + std::to_string(st.st_size) + "|" +
                      std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
    }
    return ids;
}

struct TCopyPair {
    std::string from, to;
};

// The target's data files that the source does not have go, so the target is the source's data set
// alone (a distributed data set the source lacks included).
void RemoveFilesNotCopied(const std::vector<TCopyPair>& pairs, const std::string& target) {
    std::vector<std::string> folders{target};
    for (const std::string& name : ChildFolderNames(target))
        folders.push_back(JoinPath(target, name));
    for (const std::string& folder : folders) {
        const auto pair =
            std::find_if(pairs.begin(), pairs.end(), [&](const TCopyPair& p) { return p.to == folder; });
        const std::vector<std::string> keep =
            pair != pairs.end() ? DataFileNames(pair->from, true) : std::vector<std::string>{};
        for (const std::string& name : DataFileNames(folder, true)) {
            if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
            const std::string path = JoinPath(folder, name);
            if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw EFileError(Errno(path));
        }
    }
}

// The row of a folder as its information says, or an empty area.
TDataListRec MirrorRowOf(const std::string& folder, int rowNo) {
    TDataListRec r = TDataSentakuListCtl::SharedAreaRow(folder, kFreeArea, rowNo);
    TDataInfomation info;
    info.connectionKind = kConnectLocal;
    if (!FileExists(JoinPath(folder, TDM::kUserDbFile)) || info.ReadIniFile(folder) != 1) return r;
    TDataSentakuListCtl::SetDataListRecFromInfo(info.Rec(), r);
    if (rowNo > 0) r.GASSAN = 10;
    r.DATA_STATUS = info.Rec().status == dsDamaged ? kDataStatusDamaged : kDataStatusSound;
    return r;
}

// The pasted folder and its sub-folders in the mirror, as a rebuild would write them.
void MirrorPastedFolder(TDataSentakuListCtl& ctl, const std::string& folder) {
    if (!ctl.UpdateServerDataListRecord(MirrorRowOf(folder, 0), true, true)) return;
    TDataListRec below;
    below.PASNAME = folder;
    if (!ctl.DeleteServerDataListChildRecord(below, TDataSentakuListCtl::kMirrorChildrenBelowFolder, true))
        return;
    int position = 0;
    for (const std::string& name : FileRoutines::SubFolders(folder, true)) {
        if (IsHiddenName(name)) continue;
        if (!ctl.UpdateServerDataListChildRecord(MirrorRowOf(JoinPath(folder, name), ++position), true))
            return;
    }
}

} // namespace

// ---- F4

std::string NormalizeAreaName(const std::string& typed) {
    return TrimWide(FirstCharacters(AsciiLower(TrimWide(typed)), kMaxAreaNameLength));
}

TAreaResult AddSharedArea(TDataSentakuListCtl& ctl, const std::string& sharedRoot,
                          const std::string& typedName) {
    const std::string name = NormalizeAreaName(typedName);
    const std::string folder = JoinPath(ExcludeTrailingDelimiter(sharedRoot), name);
    const std::string failed = "\"" + folder + "\"の作成に失敗しました。";
    // One plain folder directly below the root; hidden names are left to the program's own work.
    if (name.empty() || IsHiddenName(name) || name.find_first_of("/\\") != std::string::npos)
        return Result(TAreaOutcome::Refused, failed);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) == 0)
        return Result(TAreaOutcome::Refused, "\"" + folder + "\"は既に作成されています。");
    if (errno != ENOENT) return Result(TAreaOutcome::Failed, failed + "\r(" + std::strerror(errno) + ")");
    // Created exclusively: of two computers adding the same name, the second is told it is there.
    if (::mkdir(folder.c_str(), 0777) != 0)
        return errno == EEXIST ? Result(TAreaOutcome::Refused, "\"" + folder + "\"は既に作成されています。")
                               : Result(TAreaOutcome::Failed, failed + "\r(" + std::strerror(errno) + ")");
    if (!ctl.UpdateServerDataListRecord(TDataSentakuListCtl::SharedAreaRow(folder, kNewArea, 0), true,
                                        true)) {
        ::rmdir(folder.c_str()); // the mirror's failure was reported; the drive is left as it was
        return Result(TAreaOutcome::Failed);
    }
    TAreaResult done = Result(TAreaOutcome::Done);
    done.folder = folder;
    return done;
}

// ---- F5

TAreaResult CheckSharedDelete(const TDataListRec& row) {
    if (row.ROWNO > 0 || row.GASSAN == 10)
        return Result(TAreaOutcome::Refused); // children go with their parent
    const std::string folder = ExcludeTrailingDelimiter(row.PASNAME);
    try {
        TFolderState state;
        const TAreaResult read = ReadFolderState(folder, state);
        if (read.outcome != TAreaOutcome::Done) return read;
        return CheckEditable(folder, state.info);
    } catch (const std::exception& e) {
        return Result(TAreaOutcome::Failed, WithCause(kCheckFailed, e));
    }
}

TAreaResult DeleteSharedData(TDataSentakuListCtl& ctl, const TDataListRec& row) {
    const TAreaResult check = CheckSharedDelete(row);
    if (check.outcome != TAreaOutcome::Done) return check;
    const std::string folder = ExcludeTrailingDelimiter(row.PASNAME);
    const std::string root = ExtractFileDir(folder);
    RemoveDeletionRemainders(root);
    // Held while it goes: nobody acquires or pastes into a data set that is being deleted.
    TShareMarker holder;
    try {
        if (TakeShareMarker(folder, holder) != TMarkerTake::Taken) return HeldBy(folder, holder);
    } catch (const std::exception& e) {
        return Result(TAreaOutcome::Failed, WithCause(kDeleteFailed, e));
    }
    const std::string aside = JoinPath(root, "." + ExtractFileName(folder) + kDeletingTag + ComputerName() +
                                                 "." + std::to_string(::getpid()));
    if (::rename(folder.c_str(), aside.c_str()) != 0) {
        const std::string cause = std::strerror(errno);
        ReleaseQuietly(folder);
        return Result(TAreaOutcome::Failed, std::string(kDeleteFailed) + "\r(" + cause + ")");
    }
    // The area is gone whole; a removal that stops here leaves a hidden remainder for the next deletion.
    std::error_code ec;
    fs::remove_all(aside, ec);
    ctl.RebuildServerDataList(root, false, 5);
    return Result(TAreaOutcome::Done);
}

// ---- F2

std::vector<TDataDifference> CompareDataInfo(const TDataInfomationRec& source,
                                             const TDataInfomationRec& target) {
    std::vector<TDataDifference> differences;
    if (source.shougou != target.shougou)
        differences.push_back({"会社名に違いがありました。", source.shougou, target.shougou, false});
    if (source.kishu != target.kishu)
        differences.push_back({"期首に違いがありました。", source.kishu, target.kishu, false});
    if (source.kimatu != target.kimatu)
        differences.push_back({"期末に違いがありました。", source.kimatu, target.kimatu, false});
    if (source.totalSiwake < target.totalSiwake)
        differences.push_back({"仕訳件数(修正・削除仕訳含む)が減っています。",
                               std::to_string(source.totalSiwake), std::to_string(target.totalSiwake), true});
    return differences;
}

std::vector<std::string> DifferenceTextLines(const std::vector<TDataDifference>& differences) {
    std::vector<std::string> lines;
    for (const TDataDifference& d : differences) {
        const std::string unit = d.isCount ? " 件" : "";
        lines.push_back(d.message);
        lines.push_back("　【コピー元】：" + d.source + unit);
        lines.push_back("　【コピー先】：" + d.target + unit);
    }
    return lines;
}

TPastePlan PlanSharedPaste(const TDataListRec& source, const TDataListRec& target) {
    TPastePlan plan;
    const std::string from = ExcludeTrailingDelimiter(source.PASNAME);
    const std::string to = ExcludeTrailingDelimiter(target.PASNAME);
    if (to == from || to.starts_with(from + "/")) {
        plan.check = Result(TAreaOutcome::Refused, kInsideSource);
        return plan;
    }
    try {
        TFolderState src, dst;
        plan.check = ReadFolderState(from, src);
        if (plan.check.outcome != TAreaOutcome::Done) return plan;
        if (!src.hasData) {
            plan.check = Result(TAreaOutcome::Refused, kNoData);
            return plan;
        }
        // The source may be held by a computer: its shared copy is what was stored last.
        if (src.info.status != dsFree && src.info.status != dsDamaged) {
            plan.check = CheckEditable(from, src.info);
            return plan;
        }
        plan.check = ReadFolderState(to, dst);
        if (plan.check.outcome != TAreaOutcome::Done) return plan;
        plan.check = CheckEditable(to, dst.info);
        if (plan.check.outcome != TAreaOutcome::Done) return plan;
        plan.sourceDamaged = src.info.status == dsDamaged || source.DATA_STATUS == kDataStatusDamaged;
        if (!plan.sourceDamaged && dst.hasData) plan.differences = CompareDataInfo(src.info, dst.info);
    } catch (const std::exception& e) {
        plan.check = Result(TAreaOutcome::Failed, WithCause(kCheckFailed, e));
    }
    return plan;
}

TAreaResult PasteSharedData(TDataSentakuListCtl& ctl, const TDataListRec& source,
                            const TDataListRec& target) {
    const TPastePlan plan = PlanSharedPaste(source, target);
    if (plan.check.outcome != TAreaOutcome::Done) return plan.check;
    const std::string from = ExcludeTrailingDelimiter(source.PASNAME);
    const std::string to = ExcludeTrailingDelimiter(target.PASNAME);
    TShareMarker holder;
    try {
        if (TakeShareMarker(to, holder) != TMarkerTake::Taken) return HeldBy(to, holder);
    } catch (const std::exception& e) {
        return Result(TAreaOutcome::Failed, WithCause(kCopyFailed, e));
    }

    std::vector<TCopyPair> pairs{{from, to}};
    std::vector<std::string> made; // target sub-folders made by this paste, removed again on failure
    std::vector<std::unique_ptr<TStagedCopy>> copies;
    try {
        TDataInfomation info;
        info.connectionKind = kConnectLocal;
        info.ReadIniFile(from);
        if (HasChildrenKind(info.Rec().gassanKbn))
            for (const std::string& name : ChildFolderNames(from))
                pairs.push_back({JoinPath(from, name), JoinPath(to, name)});
        std::vector<std::vector<std::string>> before;
        for (const TCopyPair& p : pairs)
            before.push_back(FileIdentities(p.from));
        for (const TCopyPair& p : pairs) {
            if (::mkdir(p.to.c_str(), 0777) == 0)
                made.push_back(p.to);
            else if (errno != EEXIST)
                throw EFileError(Errno(p.to));
            copies.push_back(std::make_unique<TStagedCopy>(p.from, p.to));
        }
        // A source written while it was read (a store of its holder) would give a mixed copy.
        for (size_t i = 0; i < pairs.size(); ++i)
            if (FileIdentities(pairs[i].from) != before[i])
                throw EFileError(pairs[i].from + ": コピー中にコピー元が変更されました。");
        // The distributed data sets first, the parent last: its information says what the area holds.
        for (auto it = copies.rbegin(); it != copies.rend(); ++it)
            (*it)->Commit();
    } catch (const std::exception& e) {
        copies.clear(); // removes what was staged and not renamed
        for (const std::string& folder : made)
            ::rmdir(folder.c_str());
        ReleaseQuietly(to);
        return Result(TAreaOutcome::Failed, WithCause(kCopyFailed, e));
    }

    TAreaResult done = Result(TAreaOutcome::Done);
    try {
        RemoveFilesNotCopied(pairs, to);
        // The copy is stored on the drive and held by nobody, whatever the source's information said.
        TDataInfomation info;
        info.connectionKind = kConnectLocal;
        for (const TCopyPair& p : pairs)
            info.SetShareStatus(p.to, 1);
    } catch (const std::exception& e) {
        done.message = WithCause(kCopyMarksFailed, e);
    }
    try {
        ReleaseShareMarker(to);
    } catch (const std::exception& e) {
        done.message = WithCause(kCopyMarksFailed, e);
    }
    MirrorPastedFolder(ctl, to);
    return done;
}

} // namespace shosei
