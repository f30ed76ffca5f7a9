#include "dataselect/DataLock.h"

#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuRows.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"

#include <chrono>
#include <thread>

namespace shosei {
namespace {

// How long (in steps of 50 ms) another operator's lock may take to be committed.
constexpr int kUncommittedWaits = 100;

void ShowHeldByAnother(const std::string& folder, const TDataInfomationRec& state, const char* message) {
    MessageDlg(DataOperatorBoxText("ロックデータの状態", folder, state, message), TMsgDlgType::Warning,
               {TMsgDlgBtn::OK});
}

// Another operator changed the row between the listing and the click: the row is read again and the
// operator told who holds it now.
bool TellChangedRow(TDataSentakuListCtl& list, TDataInfomation& info, TDataListRec& rec) {
    TDataListRec now = rec;
    if (!list.GetDataListRecord(false, now, true)) return false;
    // The other operator's change may not be committed yet (the write met their uncommitted update): the
    // row then still reads as shown, and is read again until their change shows.
    for (int wait = 0; wait < kUncommittedWaits && now.DATALOCK == rec.DATALOCK; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!list.GetDataListRecord(false, now, true)) return false;
    }
    rec = now;
    const std::string folder = SentakuFolderOf(rec);
    // Without the holder's state the operator is only told that the row changed.
    const bool stateRead = info.ReadIniFile(folder) != kStatusNotRead;
    const TDataInfomationRec& state = info.Rec();
    if (stateRead && rec.DATALOCK != 0 && state.status == dsLocked && state.opCode != AppSettings().opCode) {
        ShowHeldByAnother(folder, state,
                          "このデータは、違うオペレータが先にロックしたためロックは行えません。");
    } else {
        MessageDlg("このデータのロックは、他のコンピュータで変更されました。\r最新の状態を表示します。",
                   TMsgDlgType::Information, {TMsgDlgBtn::OK});
    }
    return true;
}

} // namespace

bool ToggleDataLock(TDataSentakuListCtl& list, TDataInfomation& info, TDataListRec& rec) {
    const std::string folder = SentakuFolderOf(rec);
    // A state that could not be read (shown already) is no free data set to lock.
    if (info.ReadIniFile(folder) == kStatusNotRead) return false;
    const TDataInfomationRec& state = info.Rec();
    switch (state.status) {
    case dsNoData:
        return false;
    case dsFree:
    case dsLocked: {
        if (rec.DATALOCK != 0 && state.status == dsLocked && state.opCode != AppSettings().opCode) {
            ShowHeldByAnother(folder, state,
                              "このデータは、違うオペレータによりロックされているため解除は行えません。");
            return false;
        }
        const int lock = rec.DATALOCK != 0 ? 0 : AppSettings().opNumber;
        switch (list.WriteDataLock(rec, lock, true)) {
        case TDataSentakuListCtl::TLockWrite::Written:
            rec.DATALOCK = lock;
            return true;
        case TDataSentakuListCtl::TLockWrite::Changed:
            return TellChangedRow(list, info, rec);
        case TDataSentakuListCtl::TLockWrite::Failed:
            return false;
        }
        return false;
    }
    default:
        MessageDlg(DataOperatorBoxText("選択データの状態", folder, state, StatusForbidsText(state.status)),
                   TMsgDlgType::Warning, {TMsgDlgBtn::OK});
        return false;
    }
}

} // namespace shosei
