// Acquiring and storing a shared data set as a data-list row: the row takes the shared data set's
// identity, the files are copied with their marks (SharedFiles.cpp), and the distributed data sets of a
// consolidated data set follow their parent.
#include "dataselect/DataSentakuList.h"

#include "core/TextRoutines.h"
#include "dataselect/DataInfomation.h"
#include "db/DM.h"
#include "platform/FileRoutines.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

namespace shosei {
namespace {

constexpr const char* kBoxTitle = "選択データの状態";
constexpr const char* kFreeArea = "空き領域";
constexpr const char* kUnreachableBox = "共有サーバーが起動していない、接続が切断されている または "
                                        "共有サーバー上のデータ領域が削除された可能性があります。";
constexpr const char* kDamagedBox =
    "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
    "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
constexpr const char* kInUse = "共有データは現在使用されています。";

bool HasDataFile(const std::string& folder) {
    return FileExists(JoinPath(folder, TDM::kUserDbFile));
}

} // namespace

std::string ShareBoxText(const std::string& folder, const TDataInfomationRec& info,
                         const std::string& message) {
    const int group = AppSettings().groupId * 10000;
    const int opNumber =
        group != 0 && info.shareOpCode >= group ? info.shareOpCode % group : info.shareOpCode;
    std::string text =
        std::string(kBoxTitle) + "\r【データフォルダ】\r　" + folder + "\r\r【オペレータ】\r　";
    if (info.shareOpCode != 0) text += std::to_string(opNumber);
    return text + "\r\r【オペレータ名】\r　" + info.shareOpName + "\r\r" + message;
}

namespace {

// The working copy of a child: its shared folder with the parent's shared folder replaced by the parent's
// working copy.
std::string ChildLocalPath(const TDataListRec& parent, const TDataListRec& child) {
    const std::string shared = ExcludeTrailingDelimiter(parent.PASNAME);
    const std::string path = ExcludeTrailingDelimiter(child.PASNAME);
    if (path.compare(0, shared.size() + 1, shared + "/") == 0)
        return JoinPath(ExcludeTrailingDelimiter(parent.LocalPath), path.substr(shared.size() + 1));
    return TDataSentakuListCtl::MakeLocalPath(child);
}

} // namespace

int TDataSentakuListCtl::AcquireSharedData(TDataSentakuRec& row, bool automatic) {
    lastShare = TShareResult{};
    TDataListRec& rec = row.Rec;
    const std::string shared = ExcludeTrailingDelimiter(rec.PASNAME);
    TDataInfomation info;
    info.connectionKind = connectionKind;
    auto box = [&](const std::string& text) { MessageDlg(text, TMsgDlgType::Error, {TMsgDlgBtn::OK}); };

    // 1. The shared folder must be there (an empty area has no information yet).
    const bool readable = DirectoryExists(shared) && info.ReadIniFile(shared) == 1;
    if (!readable && (!IsFreeSlotName(rec.ENTTEXT) || !DirectoryExists(shared))) {
        const std::string text =
            std::string(kBoxTitle) + "\r【共有データパス】\r　" + shared + "\r\r" + kUnreachableBox;
        lastShare = TShareResult{TShareOutcome::Failed, text};
        if (!automatic) box(text);
        return 0;
    }
    const TDataInfomationRec shareInfo = info.Rec();

    // 2. The row takes the shared data set's identity.
    TDataInfomationRec identity = shareInfo;
    const std::string fallback = IsFreeSlotName(rec.ENTTEXT) ? std::string(kFreeArea) : rec.ENTTEXT;
    if (identity.dataName.empty()) identity.dataName = fallback;
    if (identity.shougou.empty()) identity.shougou = fallback;
    SetDataListRecFromInfo(identity, rec);
    rec.DispText = rec.ENTTEXT;
    // KYOYULOCK stays as it is until the files say otherwise: a computer that holds the data set and
    // fails to acquire it again still holds it, and must still be able to store it.
    rec.LocalPath = MakeLocalPath(rec);
    if (!UpdateDataListRecord(rec, true)) {
        lastShare = TShareResult{TShareOutcome::Failed, "データリストの更新に失敗しました。"};
        return 0;
    }
    TDataListRec allChildren = rec;
    allChildren.ROWNO = 0;
    DeleteDataListChildRecord(allChildren, true);
    row.Children.clear();
    row.ChildCount = 0;

    // 3. The distributed data sets of a consolidated data set: every sub-folder with a data file, by its
    // place in the folder listing.
    bool damaged = shareInfo.status == dsDamaged;
    if (HasChildrenKind(rec.GASSAN) && !damaged) {
        int position = 0;
        for (const std::string& sub : FileRoutines::SubFolders(shared, false)) {
            ++position;
            if (!HasDataFile(sub)) continue;
            TDataInfomation childInfo;
            childInfo.connectionKind = connectionKind;
            childInfo.ReadIniFile(sub);
            TDataListRec child;
            child.REC = rec.REC;
            child.GROUPID = rec.GROUPID;
            SetDataListRecFromInfo(childInfo.Rec(), child);
            child.ROWNO = position;
            child.NETDRIVE = rec.NETDRIVE;
            child.UPDATE_LOCK = rec.UPDATE_LOCK;
            child.GASSAN = 10;
            child.KYOYULOCK = 0;
            child.PASNAME = sub;
            child.LocalPath = ChildLocalPath(rec, child);
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "%.2d ", position);
            child.DispText = prefix + child.ENTTEXT;
            if (childInfo.Rec().status == dsDamaged) {
                child.DATA_STATUS = kDataStatusDamaged;
                damaged = true;
            }
            row.Children.push_back(child);
            ++row.ChildCount;
            UpdateDataListChildRecord(child, true);
        }
    }

    // 4. Damaged shared data is never copied.
    if (damaged) {
        const std::string text = ShareBoxText(shared, shareInfo, kDamagedBox);
        lastShare = TShareResult{TShareOutcome::Refused, text};
        box(text);
        return -1;
    }

    // 5. The files.
    const int result = info.AcquireSharedFiles(shared, rec.LocalPath, automatic);
    lastShare = info.lastShare;
    if (result == -1) {
        // Held elsewhere: the message names the holder of the share marker.
        const std::string text =
            info.lastShare.outcome == TShareOutcome::ReadCopy ||
                    info.lastShare.outcome == TShareOutcome::Refused
                ? std::string(kBoxTitle) + "\r【データフォルダ】\r　" + shared + "\r\r" +
                      info.lastShare.message
                : ShareBoxText(shared, shareInfo, shareInfo.status == dsDamaged ? kDamagedBox : kInUse);
        lastShare.message = text;
        box(text);
    }
    if (result == 0) return 0; // nothing was taken: the shared marks are as they were
    rec.KYOYULOCK = result == 1 ? 1 : 0;
    UpdateDataListRecord(rec, true);
    if (!HasChildrenKind(rec.GASSAN)) return result;
    for (const std::string& sub : FileRoutines::SubFolders(rec.LocalPath, false))
        if (HasDataFile(sub)) FileRoutines::ShellDelete(sub, false, false);
    for (TDataListRec& child : row.Children) {
        TDataInfomation childInfo;
        childInfo.connectionKind = connectionKind;
        if (childInfo.AcquireSharedFiles(child.PASNAME, child.LocalPath, true) == 0) {
            lastShare = childInfo.lastShare;
            break;
        }
        child.KYOYULOCK = rec.KYOYULOCK;
        UpdateDataListChildRecord(child, true);
    }
    return result;
}

int TDataSentakuListCtl::StoreSharedData(TDataSentakuRec& row, bool automatic) {
    lastShare = TShareResult{};
    TDataListRec& rec = row.Rec;
    const std::string shared = ExcludeTrailingDelimiter(rec.PASNAME);
    TDataInfomation info;
    info.connectionKind = connectionKind;
    // The children go first, each under its own mark; the parent's hold is released last, so that a
    // store that stops half-way leaves the whole data set held and can be done again.
    if (HasChildrenKind(rec.GASSAN)) {
        for (TDataListRec& child : row.Children) {
            if (!HasDataFile(child.LocalPath)) continue;
            TDataInfomation childInfo;
            childInfo.connectionKind = connectionKind;
            if (childInfo.StoreSharedFiles(child.PASNAME, child.LocalPath, true) != 1) {
                lastShare = childInfo.lastShare;
                if (!automatic) MessageDlg(lastShare.message, TMsgDlgType::Error, {TMsgDlgBtn::OK});
                return 0;
            }
        }
    }
    const int result = info.StoreSharedFiles(shared, rec.LocalPath, automatic);
    lastShare = info.lastShare;
    if (result != 1) return 0;
    rec.KYOYULOCK = 0;
    UpdateDataListRecord(rec, true);
    for (TDataListRec& child : row.Children) {
        child.KYOYULOCK = rec.KYOYULOCK;
        UpdateDataListChildRecord(child, true);
    }
    return 1;
}

} // namespace shosei
