/*
 * Holds the rules of the shared-data chooser that need no widgets, built on three-way replies
 * (yes, no, unknown) from folder and file checks. A computer's hold on a folder is read from its
 * share marker first, then from SHARE_STATUS in the folder's information file. Choice and edit
 * checks show their own refusal boxes and return false. ApplyServerSyosaiResult writes the details
 * dialog's result to the information file and then to the mirror row.
 */
#include "dataselect/ServerSentaku.h"

#include "core/TextRoutines.h"
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSyosai.h"
#include "db/DM.h"
#include "platform/FileRoutines.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "platform/SharedDrives.h"

#include <cctype>

namespace shosei {
namespace {

// Message texts shared by the choice and edit checks below.
constexpr const char* kBoxTitle = "選択データの状態";
constexpr const char* kMayBeMade = "この領域は、現在データが作成されている可能性があるため選択できません。";
constexpr const char* kUnreachable = "共有サーバーが起動していない、接続が切断されている または "
                                     "共有サーバー上のデータ領域が削除された可能性があります。";
constexpr const char* kPressRefresh =
    "共有サーバーが起動している場合は [更新]ボタンを押しデータリストの再作成を行って下さい。";
constexpr const char* kDamaged =
    "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
    "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
constexpr const char* kHoldNotRead = "共有データの取得状態を確認できませんでした。";
constexpr const char* kHeldElsewhere =
    "このデータは、コンピュータが共有取得しているため処理がおこなえません。";

// Every refusal is a box with OK alone; the type only picks its icon.
void Refuse(const std::string& text, TMsgDlgType type) {
    MessageDlg(text, type, {TMsgDlgBtn::OK});
}

// Whether a computer holds the shared folder acquired: its share marker is there, or its information
// file says acquired (a folder without one is not held). Unknown when either can't be read.
TReply AskHeld(const std::string& folder) {
    // The marker is checked first; without one, SHARE_STATUS 2 means held, and a missing key
    // defaults to 1, which means not held.
    try {
        TShareMarker holder;
        if (ReadShareMarker(folder, holder)) return TReply::Yes();
        const TIniFile ini(TDataInfomation::IniFileName(folder));
        return TReply::Of(ini.ReadInteger(TDataInfomation::kSectionStatus, "SHARE_STATUS", 1) == 2);
    } catch (const std::exception& e) {
        return TReply::Unknown(e.what());
    }
}

// A folder counts as a data set only when the user database file is in it.
bool HasDataFile(const std::string& folder) {
    return FileExists(JoinPath(folder, TDM::kUserDbFile));
}

// A distributed data set of the shared folder that is damaged: as mirrored, or as its information file
// says now.
bool HasDamagedChild(const TDataSentakuRec& row) {
    // The mirrored children are checked first, then the folders on the drive. A sub-folder with a
    // data file is damaged only when its information reads with result 1 and says damaged.
    for (const TDataListRec& child : row.Children)
        if (child.DATA_STATUS == kDataStatusDamaged) return true;
    for (const std::string& sub :
         FileRoutines::SubFolders(ExcludeTrailingDelimiter(row.Rec.PASNAME), false)) {
        if (!HasDataFile(sub)) continue;
        TDataInfomation info;
        info.connectionKind = kConnectLocal;
        if (info.ReadIniFile(sub) == 1 && info.Rec().status == dsDamaged) return true;
    }
    return false;
}

} // namespace

// With drives S and T and a last setting of "t:", the result is 1; a letter that matches neither
// gives 0, and an empty list gives -1.
int PreselectedDriveIndex(const std::vector<TSharedDrive>& drives, const std::string& lastDrive) {
    if (drives.empty()) return -1;
    if (!lastDrive.empty())
        for (size_t i = 0; i < drives.size(); ++i)
            if (std::toupper(static_cast<unsigned char>(drives[i].letter)) ==
                std::toupper(static_cast<unsigned char>(lastDrive[0])))
                return static_cast<int>(i);
    return 0;
}

// 'S' gives "S:".
std::string DriveSettingText(char letter) {
    return std::string(1, letter) + ":";
}

bool ServerListRebuildWanted(bool autoUpdate, int mirroredRows) {
    return autoUpdate || mirroredRows == 0;
}

std::set<std::string> HeldSharedFolders(const std::vector<TDataSentakuRec>& list) {
    std::set<std::string> held;
    // The set is keyed by PASNAME as listed, with any trailing delimiter, while the lookup uses
    // the trimmed folder.
    auto look = [&](const TDataListRec& rec) {
        // A hold that can't be read may well be one: it is never shown as free.
        if (!AskHeld(ExcludeTrailingDelimiter(rec.PASNAME)).IsNo()) held.insert(rec.PASNAME);
    };
    // Parents and all their children are checked alike, so a held child is reported even under a
    // free parent.
    for (const TDataSentakuRec& row : list) {
        look(row.Rec);
        for (const TDataListRec& child : row.Children)
            look(child);
    }
    return held;
}

bool CheckServerChoice(const TDataSentakuRec& row) {
    const TDataListRec& rec = row.Rec;
    const std::string folder = ExcludeTrailingDelimiter(rec.PASNAME);
    const TReply exists = AskDirectoryExists(folder);
    // Both a missing folder and one that can't be looked at refuse the choice; only the unknown
    // case adds its cause.
    if (!exists.IsYes()) {
        std::string text = std::string(kUnreachable) + "\r" + kPressRefresh;
        if (exists.IsUnknown()) text += "\r(" + exists.Message() + ")";
        Refuse(text, TMsgDlgType::Warning);
        return false;
    }
    // The hold check applies only to rows whose entry text names a free slot.
    if (IsFreeSlotName(rec.ENTTEXT)) {
        const TReply held = AskHeld(folder);
        if (held.IsUnknown()) {
            Refuse(std::string(kHoldNotRead) + "\r(" + held.Message() + ")", TMsgDlgType::Error);
            return false;
        }
        if (held.IsYes()) {
            Refuse(kMayBeMade, TMsgDlgType::Warning);
            return false;
        }
    }
    // The damage scan runs only for consolidated kinds, which have children.
    if (HasChildrenKind(rec.GASSAN) && HasDamagedChild(row)) {
        TDataInfomation info;
        info.connectionKind = kConnectLocal;
        // The read result is not checked; the box shows whatever the information record holds.
        info.ReadIniFile(folder);
        Refuse(ShareBoxText(folder, info.Rec(), kDamaged), TMsgDlgType::Error);
        return false;
    }
    return true;
}

bool CheckServerEditStatus(const TDataListRec& rec) {
    const std::string folder = ExcludeTrailingDelimiter(rec.PASNAME);
    TDataInfomation info;
    info.connectionKind = kConnectLocal;
    info.ReadIniFile(folder);
    const int status = info.Rec().status;
    // Only free and damaged data sets may be deleted; any other status is named in the box.
    if (status != dsFree && status != dsDamaged) {
        Refuse(
            DataOperatorBoxText(kBoxTitle, folder, info.Rec(),
                                "このデータは、" + DataStatusName(status) + "のため処理がおこなえません。"),
            TMsgDlgType::Warning);
        return false;
    }
    // A data set a computer holds is that computer's work until it stores it back.
    TShareMarker holder;
    bool held = false;
    // A marker that can't be read refuses as an error, while a marker that is there refuses as a
    // warning.
    try {
        held = ReadShareMarker(folder, holder);
    } catch (const std::exception& e) {
        Refuse(std::string(kHoldNotRead) + "\r(" + e.what() + ")", TMsgDlgType::Error);
        return false;
    }
    if (held) {
        Refuse(std::string(kBoxTitle) + "\r【データフォルダ】\r　" + folder + "\r\r" +
                   ShareHolderText(holder) + "\r\r" + kHeldElsewhere,
               TMsgDlgType::Warning);
        return false;
    }
    return true;
}

bool ApplyServerSyosaiResult(TDataSentakuListCtl& list, TDataInfomation& info, const TSyosaiResult& result,
                             TDataListRec& rec) {
    bool changed = false;
    // Clearing the status needs both ok and statusCleared, while a rebuild counts on its own.
    if (result.ok && result.statusCleared) {
        info.SetDataStatus(ExcludeTrailingDelimiter(rec.PASNAME), dsFree);
        rec.DATALOCK = 0;
        changed = true;
    }
    if (result.rebuilt) {
        rec.DATA_STATUS = kDataStatusSound;
        changed = true;
    }
    // The mirror row is written once, even when both changes apply.
    if (changed) list.UpdateServerDataListRecord(rec, false, true);
    return changed;
}

} // namespace shosei
