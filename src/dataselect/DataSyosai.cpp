/*
 * Works out the details dialog's state without widgets and writes its outcome back.
 * CurrentSyosaiOperator gathers the operator from the process settings. MakeSyosaiView combines
 * the operator with the caller's parameters and the data information record into flags and display
 * texts. After the dialog closes, ApplySyosaiResult takes that same record and the dialog's
 * result, and updates the data set, its information file and the list row.
 */
#include "dataselect/DataSyosai.h"

#include "core/Periods.h"
#include "core/TextRoutines.h"
#include "db/AccInfo.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"

#include <cstdio>

namespace shosei {
namespace {

constexpr const char* kNone = "設定なし";

std::string Format(const char* format, int value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Accepts "y/m/d" only, such as "2023/4/1". Fewer than three numbers or an invalid date give an
// empty TDate, which the period text treats as missing.
TDate ParseSlashDate(const std::string& text) {
    int y = 0, m = 0, d = 0;
    if (std::sscanf(text.c_str(), "%d/%d/%d", &y, &m, &d) != 3) return {};
    const TDate date{y, m, d};
    return date.IsValid() ? date : TDate{};
}

// Every occurrence of `from`, compared without regard to the case of ASCII letters, replaced by `to`.
std::string ReplaceAllIgnoringCase(std::string text, const std::string& from, const std::string& to) {
    if (from.empty()) return text;
    const std::string key = AsciiUpper(from);
    // Each search upper-cases the updated text, so positions match it. Each search also restarts
    // after the inserted text, so `to` is never searched again. With from "D:/Data" and to "~",
    // "d:/data/A" becomes "~/A".
    for (size_t at = AsciiUpper(text).find(key); at != std::string::npos;
         at = AsciiUpper(text).find(key, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The operator number of a full operator code (group id × 10000 + number).
int OperatorNumber(int opCode, int groupId) {
    // Strips the group part: opCode 20003 with group 2 gives 20003 % 20000 = 3. A group of 0 or
    // less leaves the code unchanged.
    return groupId > 0 ? opCode % (groupId * 10000) : opCode;
}

} // namespace

TSyosaiOperator CurrentSyosaiOperator() {
    TSyosaiOperator op;
    const TAppSettings& s = AppSettings();
    op.opCode = s.opCode;
    op.groupId = s.groupId;
    op.mayUseAllData = AllSisetuOpen();
    op.restrictionOff = SysDef().sisetuSeigen.reserve[0] == 1;
    op.appDataFolder = s.appDataFolder;
    op.appTitle = ProductInfo().appTitle;
    return op;
}

std::string SyosaiDataKindName(int dataKbn, int codeKbn) {
    struct TKind {
        int dataType, codeType;
        const char* name;
    };
    static constexpr TKind kKinds[] = {{1, 1, "法人"},     {2, 1, "個人(一般)"},       {2, 2, "個人(不動産)"},
                                       {3, 1, "医療法人"}, {2, 3, "個人(クリニック)"}, {2, 4, "個人(農業)"}};
    for (const TKind& k : kKinds)
        if (k.dataType == dataKbn && k.codeType == codeKbn) return k.name;
    return kNone;
}

TSyosaiView MakeSyosaiView(const TSyosaiParams& p, const TDataInfomationRec& rec, const TSyosaiOperator& op) {
    TSyosaiView v;
    const bool named = !rec.shougou.empty();
    // Editing is off when the caller asks for it, when there is no data or it is locked, or when
    // the record has no shougou.
    v.readOnly = p.readOnly || rec.status == dsNoData || rec.status == dsLocked || !named;

    const bool shared = p.row.NETDRIVE != 0 || p.row.KYOYULOCK != 0;
    const bool acquired = p.row.NETDRIVE == 1 && p.row.KYOYULOCK == 1;
    // Rebuilding needs a named record. From the selection dialog, the row must be unshared, or
    // shared and acquired (NETDRIVE and KYOYULOCK both 1). From the chooser, the share status must
    // be 1.
    v.rebuildAllowed = named && ((p.callerKind == 0 && !shared) || (p.callerKind == 0 && acquired) ||
                                 (p.callerKind == 1 && rec.shareStatus == 1));

    v.status = DataStatusName(rec.status);
    // Operator codes are compared by number within the current operator's group. Clearing a
    // non-free status is offered to that same operator, or to anyone who may use all data.
    const bool sameOperator = OperatorNumber(rec.opCode, op.groupId) == OperatorNumber(op.opCode, op.groupId);
    v.statusClearShown = rec.status != dsFree && (op.mayUseAllData || sameOperator);

    v.restrictionLabelShown = op.restrictionOff;

    const std::string bracket = "[" + op.appTitle + "のデータ]";
    v.folderText = ReplaceAllIgnoringCase(p.folder, op.appDataFolder, bracket);
    v.folderHint =
        v.folderText + "|データの場所です。\r\n\r\n" + bracket + "は、\"" + op.appDataFolder + "\"です。";

    v.code = rec.code.empty() ? kNone : rec.code;
    v.dataKind = SyosaiDataKindName(rec.dataKbn, rec.codeKbn);
    v.shougou = rec.shougou.empty() ? kNone : rec.shougou;
    v.kana = rec.kana.empty() ? kNone : rec.kana;
    v.dataName = p.dataName.empty() ? rec.shougou : p.dataName;
    v.nendo = rec.nendo > 0 ? Format("%d期", rec.nendo) : kNone;
    const TDate kishu = ParseSlashDate(rec.kishu), kimatu = ParseSlashDate(rec.kimatu);
    v.kikan = !kishu.IsNull() && !kimatu.IsNull() ? FormatPeriodText(kishu, kimatu) : kNone;
    v.tanto = rec.tanto != 0 ? std::to_string(rec.tanto) : kNone;
    v.bumon = rec.bumon == 1   ? Format("損益のみに%d部門設定", rec.bumonCnt)
              : rec.bumon == 2 ? Format("全科目に%d部門設定", rec.bumonCnt)
                               : kNone;
    v.siten = rec.siten == 1 ? Format("%d支店設定", rec.sitenCnt) : kNone;
    v.siwake = Format("%d件", rec.siwake);
    // A locked data set overrides the texts set above with "-".
    if (rec.status == dsLocked) {
        v.kana = v.bumon = v.siten = "-";
        v.siwake = "-件";
    }

    // OK shows unless the view is read-only with nothing to clear. No data always hides it, and
    // damage hides both OK and status clearing.
    v.okShown = !(v.readOnly && !v.statusClearShown);
    if (rec.status == dsNoData) v.okShown = false;
    if (rec.status == dsDamaged) v.okShown = v.statusClearShown = false;
    return v;
}

bool ApplySyosaiResult(TDataSentakuListCtl& list, TDataInfomation& info, const std::string& folder,
                       const TDataInfomationRec& details, const TSyosaiResult& result, TDataListRec& rec) {
    bool changed = false;
    if (result.ok) {
        // A status cleared here is cleared first: the data set is then free, and the name typed in the
        // same dialog is kept instead of being dropped for the status it had a moment ago.
        int status = details.status;
        if (result.statusCleared) {
            info.SetDataStatus(folder, dsFree);
            rec.DATALOCK = 0;
            status = dsFree;
            changed = true;
        }
        // Same rule as CheckSentakuFolder: the set must be free, or in use in the server kinds.
        const bool server = IsServerConnection(AppSettings().connectionKind);
        const bool allowed = status == dsFree || (server && status == dsInUse);
        if (allowed) {
            TDataInfomationRec written = details;
            written.dataName = result.dataName;
            written.updateLock = result.updateLock;
            // The name and update lock go into the data set, the list row and the information
            // file, so all three agree.
            info.UpdateDataInfomation(AppSettings().hostName, folder, written);
            rec.ENTTEXT = result.dataName;
            rec.UPDATE_LOCK = result.updateLock;
            info.WriteIniValue(folder, TDataInfomation::kSectionInfo, "DATALISTNAME", result.dataName);
            info.WriteIniValue(folder, TDataInfomation::kSectionStatus, "UPDATE_LOCK",
                               std::to_string(result.updateLock));
            changed = true;
        }
    }
    // A successful rebuild marks the row sound even when the dialog was cancelled.
    if (result.rebuilt) {
        rec.DATA_STATUS = kDataStatusSound;
        changed = true;
    }
    // The list record is written once, and only when something changed.
    if (changed) list.UpdateDataListRecord(rec, true);
    return changed;
}

std::string RebuildKeyCaption(bool rebuildAllowed, bool inputMethodOn) {
    return rebuildAllowed && !inputMethodOn ? "F7:再構築" : "F7:";
}

} // namespace shosei
