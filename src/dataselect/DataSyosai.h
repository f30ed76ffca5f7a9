#pragma once
// What the details dialog ("データの詳細情報") shows of a data set and what it lets the user do there,
// worked out from the caller's row, the data information record and the logged-on operator, without
// widgets.
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuList.h"

#include <string>

namespace shosei {

// Given by the caller before the dialog is shown.
struct TSyosaiParams {
    int callerKind = 0;    // 0 the data selection dialog, 1 the shared-data chooser
    std::string folder;    // the data set's folder (its case kept: the path opens files)
    bool readOnly = false; // the chooser always; the selection dialog for a shared row not acquired
    std::string dataName;  // the row's ENTTEXT
    int updateLock = 0;    // the row's UPDATE_LOCK
    TDataListRec row;
};

// The logged-on operator as far as the dialog asks about it.
struct TSyosaiOperator {
    int opCode = 0; // group id × 10000 + operator number
    int groupId = 10000;
    bool mayUseAllData = false;  // restriction off, all-data flag or operator kind 9
    bool restrictionOff = false; // SYSTEMINI record 20, RESERVE1 = 1
    std::string appDataFolder;   // replaced in the folder text whatever the case of its letters
    std::string appTitle;        // the accounting application's display name
};
// The logged-on operator of the process settings.
TSyosaiOperator CurrentSyosaiOperator();

struct TSyosaiView {
    bool readOnly = false;
    bool rebuildAllowed = false;
    bool statusClearShown = false;
    bool okShown = true;
    bool restrictionLabelShown = false;
    std::string status; // status name
    std::string folderText, folderHint;
    std::string code, dataKind, shougou, kana, dataName, nendo, kikan, tanto, bumon, siten, siwake;
};

// The name of a data kind (DATAKBN, CODEKBN) as the dialog shows it; "設定なし" for any other pair.
std::string SyosaiDataKindName(int dataKbn, int codeKbn);
TSyosaiView MakeSyosaiView(const TSyosaiParams& params, const TDataInfomationRec& rec,
                           const TSyosaiOperator& op);

// What the user settled in the details dialog.
struct TSyosaiResult {
    bool ok = false; // closed with OK
    std::string dataName;
    int updateLock = 0;
    bool statusCleared = false;
    bool rebuilt = false; // a rebuild succeeded while the dialog was open (OK or not)
};

// Writes the result back for the data selection dialog: on OK a cleared status sets STATUS 1 and the
// row's DATALOCK 0 first; then, when the data set's status allows it (1; 1 or 2 in the server kinds),
// the name and update lock go into the data set, the row and the information file. A rebuild clears the
// row's damage mark. The row is written when anything changed; true then. Failures are reported.
// `details` is the record the dialog showed.
bool ApplySyosaiResult(TDataSentakuListCtl& list, TDataInfomation& info, const std::string& folder,
                       const TDataInfomationRec& details, const TSyosaiResult& result, TDataListRec& rec);

// The caption of F7: "F7:再構築" when the rebuild is allowed and no input method is composing in the name.
std::string RebuildKeyCaption(bool rebuildAllowed, bool inputMethodOn);

} // namespace shosei
