#include "dataselect/SharedStore.h"

#include "db/DM.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

namespace shosei {
namespace {

constexpr const char* kConsolidatedDamaged =
    "合算・分散データに破損したデータが存在するため、共有データの保管を中止します。\r"
    "データのバックアップを行っている場合は、適正な方法で破損前の状態へ戻して下さい。\r"
    "ご不明な点がございましたら、お問い合わせ先をご確認の上ご連絡下さい。";
constexpr const char* kDamaged = "データ検証の結果、このデータは破損している恐れがあるため、"
                                 "共有データの保管を中止します。";
constexpr const char* kNotVerified = "データの検証を行えなかったため、共有データの保管を中止します。";

enum class TCopyState { Sound, Damaged, NotVerified };

// One working copy: a row already marked damaged counts without a new verification; a verification
// that found damage marks the row (the verification marked the list entry and the information file).
TCopyState VerifyCopy(TDataListRec& rec, bool silent) {
    if (rec.DATA_STATUS == kDataStatusDamaged) return TCopyState::Damaged;
    const int answer = DM().CheckDataDamage(AppSettings().hostName, rec.LocalPath, false, silent);
    if (answer == 1) return TCopyState::Sound;
    if (answer == 0) {
        rec.DATA_STATUS = kDataStatusDamaged;
        return TCopyState::Damaged;
    }
    return TCopyState::NotVerified;
}

bool HasWorkingCopy(const TDataListRec& rec) {
    return FileExists(JoinPath(rec.LocalPath, TDM::kUserDbFile));
}

} // namespace

std::optional<TSharedStoreResult> VerifySharedCopies(TDataSentakuRec& row, bool automatic) {
    const bool consolidated = HasChildrenKind(row.Rec.GASSAN);
    // A single data set's verification tells its finding itself (unless automatic); for a consolidated
    // one every copy is verified quietly and the finding told once for all of them.
    const bool verifyTells = !automatic && !consolidated && row.Rec.DATA_STATUS != kDataStatusDamaged;
    TCopyState worst = VerifyCopy(row.Rec, !verifyTells);
    if (consolidated) {
        for (TDataListRec& child : row.Children) {
            if (!HasWorkingCopy(child)) continue; // nothing of it to store
            const TCopyState state = VerifyCopy(child, true);
            if (state == TCopyState::Damaged || worst == TCopyState::Sound) worst = state;
        }
    }
    if (worst == TCopyState::Sound) return std::nullopt;
    const bool damaged = worst == TCopyState::Damaged;
    const std::string text = !damaged ? kNotVerified : consolidated ? kConsolidatedDamaged : kDamaged;
    // The verification's own box told the damage it found; anything else is told here.
    const bool told = verifyTells && damaged;
    if (!automatic && !told) MessageDlg(text, TMsgDlgType::Error, {TMsgDlgBtn::OK});
    return TSharedStoreResult{damaged ? TSharedStoreOutcome::Damaged : TSharedStoreOutcome::NotVerified,
                              text};
}

TSharedStoreResult StoreSharedChecked(TDataSentakuListCtl& list, TDataSentakuRec& row, bool automatic) {
    if (auto unsound = VerifySharedCopies(row, automatic)) return *unsound;
    if (list.StoreSharedData(row, automatic) == 1) return {TSharedStoreOutcome::Stored, ""};
    return {TSharedStoreOutcome::NotStored, list.lastShare.message};
}

} // namespace shosei
