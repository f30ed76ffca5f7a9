// The selection dialog's shared buttons (local installations): "共有取得" takes a shared data set into
// its working copy on this computer, "共有保管" stores it back. The copies run off the GUI thread behind a
// progress window, so the dialog keeps repainting.
#include "core/QtText.h"
#include "dataselect/DataInfomation.h"
#include "dataselect/ServerSentaku.h"
#include "dataselect/SharedStore.h"
#include "dataselect/ui/DataSentakuBox.h"
#include "dataselect/ui/DataSentakuModel.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "forms/BackgroundWork.h"
#include "forms/ProgressDialog.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "platform/SharedDrives.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableView>

namespace shosei {
namespace {

// Runs `work` on a worker thread with the progress window over `owner`.
template <class TWork> auto WithProgress(QWidget* owner, const char* caption, const char* info, TWork work) {
    TxAnimeProgressDialog progress;
    progress.SetCaption(Q(caption));
    progress.SetInfoLabel(Q(info));
    progress.SetAviFile(Q(JoinPath(AppSettings().programFolder, "progress.avi")));
    progress.SetCancelBtnShow(false);
    progress.Show(owner);
    struct TCloser {
        TxAnimeProgressDialog& p;
        ~TCloser() { p.Close(); }
    } closer{progress};
    return RunInBackground(work, &progress);
}

// After an acquire that did not take the data set, the working copy must not claim to hold it. Only the
// working copy is touched: the shared folder's hold may be another computer's.
void WorkingCopyNotHeld(const std::string& localPath) {
    if (!FileExists(TDataInfomation::IniFileName(localPath))) return;
    TDataInfomation info;
    info.connectionKind = kConnectLocal;
    try {
        info.ChangeShareStatus(localPath, 1);
    } catch (const std::exception&) {
        // The working copy's own mark; the next acquire or store writes it again.
    }
}

} // namespace

void TDataSentakuBox::UpdateSharedButtons() {
    const TDataListRec* rec = CurrentRec();
    const bool offered = !IsServerConnection(AppSettings().connectionKind) && rec && GridResponsive() &&
                         !autoCheck_->isChecked() && rec->GASSAN != 10;
    const bool freeSlot = rec && rec->NETDRIVE == 0 && IsFreeSlotName(rec->ENTTEXT);
    const bool shared = rec && rec->NETDRIVE == 1 && !IsFreeSlotName(rec->ENTTEXT);
    sharedGetButton_->setEnabled(offered && (freeSlot || (shared && rec->KYOYULOCK != 1)));
    sharedPutButton_->setEnabled(offered && shared && rec->KYOYULOCK == 1 &&
                                 rec->DATA_STATUS != kDataStatusDamaged);
}

void TDataSentakuBox::ReadListingAt(int rec) {
    ReadListing();
    for (int r = 0; r < model_->rowCount(); ++r)
        if (model_->Rec(r).REC == rec && model_->Rec(r).ROWNO == 0) {
            SelectRow(r);
            break;
        }
    UpdateKeys();
}

void TDataSentakuBox::AcquireShared() {
    if (!sharedGetButton_->isEnabled()) return;
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid()) return;
    if (model_->Rec(current.row()).NETDRIVE == 1)
        AcquireSharedRow(current.row());
    else
        AcquireIntoSlot(current.row());
}

void TDataSentakuBox::AcquireSharedRow(int row) {
    const bool automatic = SysDef().kyoyuAuto != 0;
    if (!automatic && MessageDlg("共有データの取得を行います。よろしいですか？", TMsgDlgType::Confirmation,
                                 {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) != mrYes)
        return;
    TDataSentakuRec& listed = list_.DataList()[static_cast<size_t>(model_->Row(row).parent)];
    TDataSentakuRec work = listed;
    const int result = WithProgress(this, "共有データ受信中", "共有データから受信中…",
                                    [&] { return list_.AcquireSharedData(work, automatic); });
    if (result != 1) WorkingCopyNotHeld(work.Rec.LocalPath);
    ReadListingAt(work.Rec.REC);
}

void TDataSentakuBox::AcquireIntoSlot(int row) {
    TDataSentakuRec& listed = list_.DataList()[static_cast<size_t>(model_->Row(row).parent)];
    if (!IsFreeSlotName(listed.Rec.ENTTEXT)) {
        MessageDlg("選択したフォルダには既にデータが登録されています。\r", TMsgDlgType::Warning,
                   {TMsgDlgBtn::OK});
        return;
    }
    std::string sharedFolder, name;
    if (!chooseSharedFolder_ || !chooseSharedFolder_(this, sharedFolder, name)) return;
    sharedFolder = ExcludeTrailingDelimiter(sharedFolder);

    // The drive chosen last is where the chooser opens next time.
    try {
        const std::vector<TSharedDrive> drives = SharedDrives(ProductInfo().shareDir);
        if (const TSharedDrive* drive = DriveOfPath(drives, sharedFolder))
            SysDef().zenkaiDrive = DriveSettingText(drive->letter);
    } catch (const std::exception&) {
        // The drives can't be read now: the drive chosen before stays the one remembered.
    }
    DM().fnPutSysDef();

    TDataSentakuRec slot;
    slot.Rec = listed.Rec;
    slot.Rec.NETDRIVE = 1;
    slot.Rec.PASNAME = sharedFolder;
    slot.Rec.ENTTEXT = name;
    slot.Rec.DispText = name;
    slot.Rec.LocalPath = TDataSentakuListCtl::MakeLocalPath(slot.Rec);
    const int result = WithProgress(this, "共有データ受信中", "共有データから受信中…",
                                    [&] { return list_.AcquireSharedData(slot, false); });
    if (result != 1) WorkingCopyNotHeld(slot.Rec.LocalPath);
    // The slot as the data list now holds it (acquired, or shared and not acquired).
    ReadListingAt(slot.Rec.REC);
}

void TDataSentakuBox::StoreShared() {
    if (!sharedPutButton_->isEnabled()) return;
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid()) return;
    const int row = current.row();
    const bool automatic = SysDef().kyoyuAuto != 0;
    TDataSentakuRec& listed = list_.DataList()[static_cast<size_t>(model_->Row(row).parent)];
    TDataSentakuRec work = listed;

    // Only sound working copies go back: a damaged one is marked and nothing is stored.
    const std::optional<TSharedStoreResult> unsound = WithProgress(
        this, "データ検証中", "データを検証中です…", [&] { return VerifySharedCopies(work, automatic); });
    if (unsound) {
        listed.Rec.DATA_STATUS = work.Rec.DATA_STATUS;
        for (size_t c = 0; c < listed.Children.size() && c < work.Children.size(); ++c)
            listed.Children[c].DATA_STATUS = work.Children[c].DATA_STATUS;
        model_->RowChanged(row);
        UpdateKeys();
        return;
    }
    if (!automatic && MessageDlg("共有データの保管を行います。よろしいですか？", TMsgDlgType::Confirmation,
                                 {TMsgDlgBtn::Yes, TMsgDlgBtn::No}) != mrYes)
        return;
    WithProgress(this, "共有データ送信中", "共有データへ送信中…",
                 [&] { return list_.StoreSharedData(work, automatic); });
    ReadListingAt(work.Rec.REC);
}

} // namespace shosei
