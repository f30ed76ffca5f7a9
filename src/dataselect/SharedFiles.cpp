// Acquiring and storing the files of shared data: the status marks of the information files, the share
// marker and the staged copies (SharedCopy.h), each step undone when a later one fails.
#include "dataselect/DataInfomation.h"

#include "db/AccInfo.h"
#include "db/DM.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/FileRoutines.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

namespace shosei {
namespace {

constexpr const char* kUnreachable =
    "共有サーバーが起動していない、接続が切断されている \rまたは "
    "共有サーバー上のデータ領域が削除された可能性があります。\r処理を中止します。";
constexpr const char* kDamaged =
    "共有サーバー上のデータが破損しているため、共有データの取得を中止します。\r"
    "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
constexpr const char* kInUse = "共有データは現在使用されています。";
constexpr const char* kLocalWorkKept =
    "このコンピュータで取得していた共有データは、他のコンピュータが取得しています。\r"
    "作業中のデータを上書きしないよう、読み取り用のコピーは行いませんでした。";
constexpr const char* kNotHeld =
    "この共有データは、このコンピュータで取得されていないか、取得状態が解除されています。\r"
    "共有データの保管を中止しました。共有データは変更していません。";
constexpr const char* kNoRecord =
    "共有データを取得したときの記録がないため、共有データの保管を中止しました。\r"
    "共有データは変更していません。";
constexpr const char* kChanged = "共有データは、取得した後に変更されています。\r"
                                 "保管するとその変更が失われるため、共有データの保管を中止しました。"
                                 "共有データは変更していません。";
constexpr const char* kCopyFailed =
    "共有データのコピーに失敗しました。コピー先のファイルは元のまま残っています。";
constexpr const char* kMarkFailed = "共有データの取得状態を確認できませんでした。";
constexpr const char* kClearRefused = "共有データの取得状態を解除できるのは、取得したオペレータか、"
                                      "すべてのデータを使用できるオペレータだけです。";
constexpr const char* kLocalOnly = "共有データはローカルのインストールでのみ扱えます。";

// The data status of a folder as its information file holds it, to be put back after a failed step.
struct TStatusMark {
    int status = dsFree;
    std::string opCode, opName;
};

TStatusMark ReadStatusMark(const std::string& folder) {
    const TIniFile ini(TDataInfomation::IniFileName(folder));
    return TStatusMark{ini.ReadInteger(TDataInfomation::kSectionStatus, "STATUS", dsFree),
                       ini.ReadString(TDataInfomation::kSectionStatus, "OPCODE"),
                       ini.ReadString(TDataInfomation::kSectionStatus, "OPERATOR")};
}

// Puts the mark back; a failure here is left as it is (the failure being reported is the first one).
void RestoreStatusMark(const std::string& folder, const TStatusMark& mark) {
    try {
        TIniFile ini(TDataInfomation::IniFileName(folder));
        ini.WriteInteger(TDataInfomation::kSectionStatus, "STATUS", mark.status);
        ini.WriteString(TDataInfomation::kSectionStatus, "OPCODE", mark.opCode);
        ini.WriteString(TDataInfomation::kSectionStatus, "OPERATOR", mark.opName);
        ini.Save();
    } catch (const std::exception&) {
    }
}

std::string WithCause(const char* message, const std::exception& e) {
    return std::string(message) + "\r(" + e.what() + ")";
}

} // namespace

int TDataInfomation::AcquireSharedFiles(const std::string& sharedFolder, const std::string& localFolder,
                                        bool silent) {
    auto end = [&](TShareOutcome outcome, const std::string& message, TMsgDlgType type, int result) {
        lastShare = TShareResult{outcome, message};
        if (!silent && !message.empty()) MessageDlg(message, type, {TMsgDlgBtn::OK});
        return result;
    };
    if (!LocalKind()) return end(TShareOutcome::Failed, kLocalOnly, TMsgDlgType::Error, 0);
    if (!FileRoutines::ForceFolder(localFolder))
        return end(TShareOutcome::Failed, "\"" + localFolder + "\"の作成に失敗しました。", TMsgDlgType::Error,
                   0);
    if (!DirectoryExists(sharedFolder))
        return end(TShareOutcome::Failed, kUnreachable, TMsgDlgType::Error, 0);

    TShareMarker holder;
    TMarkerTake take;
    try {
        ReadIniFile(sharedFolder);
        if (rec_.status == dsDamaged) return end(TShareOutcome::Refused, kDamaged, TMsgDlgType::Error, -1);
        take = TakeShareMarker(sharedFolder, holder);
    } catch (const std::exception& e) {
        return end(TShareOutcome::Failed, WithCause(kMarkFailed, e), TMsgDlgType::Error, 0);
    }

    if (take == TMarkerTake::HeldElsewhere) {
        const std::string held = std::string(kInUse) + "\r\r" + ShareHolderText(holder);
        try {
            // Work acquired here earlier and not stored is never overwritten by the other holder's copy.
            TAcquiredRecord mine;
            if (ReadAcquiredRecord(localFolder, mine))
                return end(TShareOutcome::Refused, held + "\r\r" + kLocalWorkKept, TMsgDlgType::Warning, -1);
            TStagedCopy copy(sharedFolder, localFolder);
            copy.Commit();
        } catch (const std::exception& e) {
            return end(TShareOutcome::Failed, WithCause(kCopyFailed, e), TMsgDlgType::Error, 0);
        }
        // The caller tells that the data set is in use (with its holder).
        lastShare = TShareResult{TShareOutcome::ReadCopy, held};
        return -1;
    }
    // Held here already and completely acquired: the working copy is this computer's work, never replaced
    // by the shared one. (An acquire that was killed has left no record: it is done again.)
    try {
        TAcquiredRecord mine;
        if (take == TMarkerTake::HeldHere && ReadAcquiredRecord(localFolder, mine)) {
            lastShare = TShareResult{TShareOutcome::Done, {}};
            return 1;
        }
    } catch (const std::exception& e) {
        return end(TShareOutcome::Failed, WithCause(kMarkFailed, e), TMsgDlgType::Error, 0);
    }

    const TStatusMark before = ReadStatusMark(sharedFolder);
    try {
        SetDataStatus(sharedFolder, dsPasting);
        TStagedCopy copy(sharedFolder, localFolder);
        copy.Commit();
        // Recorded only once the files are in place: the record says the working copy is complete.
        WriteAcquiredRecord(localFolder, TAcquiredRecord{copy.Stamps(), {}});
    } catch (const std::exception& e) {
        RestoreStatusMark(sharedFolder, before);
        try {
            RemoveAcquiredRecord(localFolder);
            if (take == TMarkerTake::Taken) ReleaseShareMarker(sharedFolder);
        } catch (const std::exception&) {
        }
        return end(TShareOutcome::Failed, WithCause(kCopyFailed, e), TMsgDlgType::Error, 0);
    }
    try {
        SetDataStatus(sharedFolder, dsFree);
        SetDataStatus(localFolder, dsFree);
        SetShareStatus(localFolder, 2);
        SetShareStatus(sharedFolder, 2);
    } catch (const std::exception& e) {
        // The files are here and the marker holds the data set: only the information files lag behind.
        return end(TShareOutcome::Done, WithCause("共有データの状態を書き込めませんでした。", e),
                   TMsgDlgType::Warning, 1);
    }
    lastShare = TShareResult{TShareOutcome::Done, {}};
    return 1;
}

int TDataInfomation::StoreSharedFiles(const std::string& sharedFolder, const std::string& localFolder,
                                      bool silent) {
    auto end = [&](TShareOutcome outcome, const std::string& message, int result) {
        lastShare = TShareResult{outcome, message};
        if (!silent && !message.empty())
            MessageDlg(message, outcome == TShareOutcome::Refused ? TMsgDlgType::Warning : TMsgDlgType::Error,
                       {TMsgDlgBtn::OK});
        return result;
    };
    if (!LocalKind()) return end(TShareOutcome::Failed, kLocalOnly, 0);
    if (!DirectoryExists(sharedFolder)) return end(TShareOutcome::Failed, kUnreachable, 0);

    TAcquiredRecord record;
    try {
        TShareMarker holder;
        if (!ReadShareMarker(sharedFolder, holder) || !IsOwnShareMarker(holder))
            return end(TShareOutcome::Refused, kNotHeld, 0);
        if (!ReadAcquiredRecord(localFolder, record)) return end(TShareOutcome::Refused, kNoRecord, 0);
        if (!SharedCopyUnchanged(record, StampDataFiles(sharedFolder)))
            return end(TShareOutcome::Refused, kChanged, 0);
    } catch (const std::exception& e) {
        return end(TShareOutcome::Failed, WithCause(kMarkFailed, e), 0);
    }

    const TStatusMark before = ReadStatusMark(sharedFolder);
    try {
        SetDataStatus(sharedFolder, dsPasting);
        // The copy that goes to the shared folder says it is stored.
        SetShareStatus(localFolder, 1);
        TStagedCopy copy(localFolder, sharedFolder);
        // Recorded before the renames: a store killed between them is recognised as this store's.
        WriteAcquiredRecord(localFolder, TAcquiredRecord{record.acquired, copy.Stamps()});
        copy.Commit();
    } catch (const std::exception& e) {
        RestoreStatusMark(sharedFolder, before);
        try {
            SetShareStatus(localFolder, 2);
        } catch (const std::exception&) {
        }
        return end(TShareOutcome::Failed, WithCause(kCopyFailed, e), 0);
    }
    try {
        SetDataStatus(sharedFolder, dsFree);
        SetShareStatus(sharedFolder, 1);
        SetDataStatus(localFolder, dsFree);
        // The hold goes last: until here a repeated store finds everything as this store left it.
        ReleaseShareMarker(sharedFolder);
        RemoveAcquiredRecord(localFolder);
    } catch (const std::exception& e) {
        return end(TShareOutcome::Failed, WithCause("共有データの状態を書き込めませんでした。", e), 0);
    }
    lastShare = TShareResult{TShareOutcome::Done, {}};
    return 1;
}

bool TDataInfomation::ChangeShareStatus(const std::string& folder, int status) {
    ReadIniFile(folder);
    if (rec_.shareStatus == status) return false;
    SetShareStatus(folder, status);
    return true;
}

int TDataInfomation::ClearShareHold(const std::string& sharedFolder, bool silent) {
    auto end = [&](TShareOutcome outcome, const std::string& message, int result) {
        lastShare = TShareResult{outcome, message};
        if (!silent && !message.empty()) MessageDlg(message, TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return result;
    };
    if (!LocalKind()) return end(TShareOutcome::Failed, kLocalOnly, 0);
    if (!DirectoryExists(sharedFolder)) return end(TShareOutcome::Failed, kUnreachable, 0);
    try {
        TShareMarker holder;
        if (!ReadShareMarker(sharedFolder, holder)) return end(TShareOutcome::Done, {}, 1);
        if (holder.opCode != AppSettings().opCode && !AllSisetuOpen())
            return end(TShareOutcome::Refused, std::string(kClearRefused) + "\r\r" + ShareHolderText(holder),
                       0);
        ReleaseShareMarker(sharedFolder);
        const TStatusMark mark = ReadStatusMark(sharedFolder);
        if (mark.status == dsPasting) SetDataStatus(sharedFolder, dsFree);
        SetShareStatus(sharedFolder, 1);
    } catch (const std::exception& e) {
        return end(TShareOutcome::Failed, WithCause(kMarkFailed, e), 0);
    }
    return end(TShareOutcome::Done, {}, 1);
}

} // namespace shosei
