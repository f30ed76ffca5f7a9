/*
 * Wraps a link in the shared-data steps, for a local connection only: ReceiveSharedForLink
 * acquires a shared data set before its working copy is opened, and StoreSharedAfterLink stores it
 * back afterwards. Both first turn the working-copy folder into its share path and the row's
 * NETDRIVE and KYOYULOCK flags, and those flags decide whether anything is to be done. The copy
 * runs inside the caller's runner, and an exception thrown there becomes a warning. The list's own
 * calls run silently, so their outcomes are turned into messages here.
 */
#include "dataselect/SharedLink.h"

#include "core/TextRoutines.h"
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuList.h"
#include "dataselect/SharedStore.h"
#include "db/DM.h"
#include "platform/AppSettings.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

namespace shosei {
namespace {

constexpr const char* kUnreachable = "共有サーバーが起動していない、接続が切断されている または "
                                     "共有サーバー上のデータ領域が削除された可能性があります。";
constexpr const char* kBackupAdvice =
    "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。";
constexpr const char* kDamagedNotStored =
    "合算・分散データに破損したデータが存在するため、共有データの自動保管を中止します。";
constexpr const char* kStillHeld =
    "共有データはこのコンピュータで取得したままです。後で共有保管を行って下さい。";

void Tell(const std::string& text, TMsgDlgType type) {
    MessageDlg(text, type, {TMsgDlgBtn::OK});
}

bool MarkedDamaged(const std::string& folder) {
    const TIniFile marks(TDataInfomation::IniFileName(folder));
    return marks.ReadInteger(TDataInfomation::kSectionStatus, "STATUS", dsFree) == dsDamaged;
}

} // namespace

TShareReceive ReceiveSharedForLink(TDataSentakuListCtl& list, const std::string& folder, bool automatic,
                                   const TShareWorkRunner& run) {
    // Other connection kinds have no shared rows to acquire, so their folder is opened as it is.
    if (AppSettings().connectionKind != kConnectLocal) return TShareReceive::Usable;
    std::string sharePath;
    int netDrive = 0, kyoyuLock = 0;
    if (!list.ConvLocalPathToSharePath(folder, sharePath, netDrive, kyoyuLock)) {
        Tell("共有データパスの変換に失敗しました。データ選択画面を開きます。", TMsgDlgType::Warning);
        return TShareReceive::Failed;
    }
    // NETDRIVE 1 with KYOYULOCK 0 is the only case to acquire. A row that is not shared, or is
    // already held here, is opened as it is.
    if (netDrive != 1 || kyoyuLock != 0) return TShareReceive::Usable;
    if (!automatic) return TShareReceive::NotAcquired;

    TDataSentakuRec row;
    int result = 0;
    try {
        run("共有データ受信中", "共有データから受信中…", [&] {
            list.GetSentakuRecFromPath(folder, row);
            // A folder that has no list row leaves REC at 0, so result stays 0 and the case is
            // told as a failure below.
            result = row.Rec.REC > 0 ? list.AcquireSharedData(row, true) : 0;
        });
    } catch (const std::exception& e) {
        Tell(e.what(), TMsgDlgType::Warning);
        return TShareReceive::Failed;
    }
    // Result 1 alone is not enough: the user database must also be in the folder, or the case
    // falls through to Failed.
    if (result == 1 && FileExists(JoinPath(folder, TDM::kUserDbFile))) return TShareReceive::Usable;
    // AcquireSharedData has already shown its box for a read copy, a refusal or damage.
    if (result == -1) return TShareReceive::Refused;
    // The acquire was silent: its reason, or the unreachable shared drive, is told here.
    const std::string reason = list.lastShare.message.empty() ? kUnreachable : list.lastShare.message;
    Tell(reason + "\r共有データパス: " + sharePath, TMsgDlgType::Information);
    return TShareReceive::Failed;
}

int StoreSharedAfterLink(TDataSentakuListCtl& list, const std::string& folder, bool automatic,
                         const TShareWorkRunner& run) {
    if (AppSettings().connectionKind != kConnectLocal || TrimWide(folder).empty()) return 1;
    if (!automatic) return 1;
    std::string sharePath;
    int netDrive = 0, kyoyuLock = 0;
    if (!list.ConvLocalPathToSharePath(folder, sharePath, netDrive, kyoyuLock)) {
        Tell("共有データパスの変換に失敗しました。共有データの自動保管は行えませんでした。",
             TMsgDlgType::Warning);
        return 0;
    }
    // Only KYOYULOCK 1, the hold taken by this computer, has anything to store.
    if (netDrive != 1 || kyoyuLock != 1) return 1; // nothing was acquired here
    // Damaged data is never stored back; the data set stays acquired here, and the user knows why.
    if (MarkedDamaged(folder)) {
        Tell(std::string(kDamagedNotStored) + "\r" + kBackupAdvice, TMsgDlgType::Information);
        return 0;
    }
    TSharedStoreResult stored;
    try {
        run("共有データ送信中", "共有データへ送信中…", [&] {
            TDataSentakuRec row;
            list.GetSentakuRecFromPath(folder, row);
            stored = StoreSharedChecked(list, row, true);
        });
    } catch (const std::exception& e) {
        Tell(std::string(e.what()) + "\r" + kStillHeld, TMsgDlgType::Warning);
        return 0;
    }
    switch (stored.outcome) {
    case TSharedStoreOutcome::Stored:
        return 1;
    case TSharedStoreOutcome::Damaged:
        Tell(std::string(kDamagedNotStored) + "\r" + kBackupAdvice, TMsgDlgType::Information);
        return 0;
    // Both fall through to the warning below, which uses stored's message or a general text,
    // followed by kStillHeld.
    case TSharedStoreOutcome::NotVerified:
    case TSharedStoreOutcome::NotStored:
        break;
    }
    Tell((stored.message.empty() ? std::string("共有データの自動保管を行えませんでした。") : stored.message) +
             "\r" + kStillHeld,
         TMsgDlgType::Warning);
    return 0;
}

} // namespace shosei
