#include "dataselect/DataVerify.h"

#include "dataselect/DataInfomation.h"

#include "db/DM.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

namespace shosei {
int VerifyData(const std::string& host, const std::string& folder, bool silent) {
    TDM& dm = DM();
    // The connection kind decides, never the host text: the server validates the files it holds.
    const bool local = AppSettings().connectionKind == kConnectLocal;
    const TReply sound =
        dm.ValidateAccDat(local ? 3 : 0, local ? std::string() : host, JoinPath(folder, TDM::kUserDbFile));
    if (sound.IsYes()) return 1;
    if (sound.IsUnknown()) {
        if (!silent) MessageDlg(sound.Message(), TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return -1;
    }
    if (!silent)
        MessageDlg("データ検証の結果、このデータは破損している恐れがあります。\rデータのバックアップを行って"
                   "いる場合は、"
                   "適正な方法で破損前の状態へ戻して下さい。\rご不明な点がございましたら、お問い合わせ先をご"
                   "確認の上ご連絡下さい。",
                   TMsgDlgType::Error, {TMsgDlgBtn::OK});
    try {
        int rec = 0, rowNo = 0;
        dm.GetDataListRec(folder, rec, rowNo);
        if (rec > 0) {
            TFbTransaction& tr = dm.IBTransactionDEF;
            InTransaction(tr, [&] {
                TFbQuery q(tr);
                // Only the row of this group: another group's data list is not ours to mark.
                if (rowNo == 0) {
                    q.SetSQL("UPDATE DATALIST SET DATA_STATUS=1\nWHERE REC=:REC AND GROUPID=:GROUPID");
                } else {
                    q.SetSQL("UPDATE CHILD_DATALIST SET DATA_STATUS=1\nWHERE REC=:REC AND ROWNO=:ROWNO AND "
                             "GROUPID=:GROUPID");
                    q.ParamByName("ROWNO").SetInteger(rowNo);
                }
                q.ParamByName("REC").SetInteger(rec);
                q.ParamByName("GROUPID").SetInteger(AppSettings().groupId);
                q.ExecSQL();
            });
        }
        TDataInfomation info;
        info.connectionKind = AppSettings().connectionKind;
        info.SetDataStatus(folder, dsDamaged);
    } catch (const std::exception&) {
        // Marking is a courtesy to the next user; the check's answer stands without it.
    }
    return 0;
}

} // namespace shosei
