// The selection dialog's "情報" button: the details dialog for the current row.
#include "dataselect/DataSentakuRows.h"
#include "dataselect/DataSyosai.h"
#include "dataselect/ui/DataSentakuBox.h"
#include "dataselect/ui/DataSentakuModel.h"
#include "dataselect/ui/DataSyosaiInfoBox.h"
#include "db/DM.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"

#include <QTableView>

namespace shosei {

TDataSyosaiInfoBox* TDataSentakuBox::SyosaiBox() {
    if (!syosaiBox_) syosaiBox_ = new TDataSyosaiInfoBox(this);
    return syosaiBox_;
}

void TDataSentakuBox::ShowDetails() {
    if (!GridResponsive()) {
        MessageDlg("データリストが応答状態ではないので処理は行えません。", TMsgDlgType::Warning,
                   {TMsgDlgBtn::OK});
        return;
    }
    const QModelIndex current = Grid()->currentIndex();
    if (!current.isValid() || current.row() >= Model()->rowCount()) return;
    const int row = current.row();
    TDataListRec rec = Model()->Rec(row);
    const std::string folder = SentakuFolderOf(rec);
    // A data set with dates and no damage mark is verified first (when the damage-check setting is on);
    // only a verification that found damage marks it, not one that could not be run.
    if (!rec.KISHU.IsNull() && rec.DATA_STATUS != kDataStatusDamaged &&
        DM().CheckDataDamage(AppSettings().hostName, folder, false, false) == 0) {
        rec.DATA_STATUS = kDataStatusDamaged;
        Model()->Rec(row).DATA_STATUS = kDataStatusDamaged;
        Model()->RowChanged(row);
    }

    TDataSyosaiInfoBox* box = SyosaiBox();
    box->params = TSyosaiParams{};
    box->params.callerKind = 0;
    box->params.folder = folder;
    box->params.readOnly = rec.NETDRIVE == 1 && rec.KYOYULOCK == 0;
    box->params.dataName = rec.ENTTEXT;
    box->params.updateLock = rec.UPDATE_LOCK;
    box->params.row = rec;
    box->list = &list_;
    box->LoadDetails();
    TSyosaiResult result;
    result.ok = box->exec() == mrOk;
    result.dataName = box->DataName();
    result.updateLock = box->UpdateLock();
    result.statusCleared = box->StatusCleared();
    result.rebuilt = box->Rebuilt();
    if (ApplySyosaiResult(list_, info_, folder, box->InfoRec(), result, rec)) {
        ReadListing();
        for (int r = 0; r < Model()->rowCount(); ++r)
            if (Model()->Rec(r).REC == rec.REC && Model()->Rec(r).ROWNO == rec.ROWNO) {
                SelectRow(r);
                break;
            }
    }
}

} // namespace shosei
