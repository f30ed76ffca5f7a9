#include "dataselect/DataSentakuList.h"

#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbError.h"
#include "db/FbQuery.h"
#include "platform/AppSettings.h"

namespace shosei {
namespace {

// A row another transaction has updated and not yet committed (the transactions do not wait).
bool IsConcurrentUpdate(const EFbError& e) {
    constexpr int64_t kDeadlock = 335544336, kLockConflict = 335544345, kUpdateConflict = 335544451;
    return e.ErrorCode() == kDeadlock || e.ErrorCode() == kLockConflict || e.ErrorCode() == kUpdateConflict;
}

} // namespace

TDataSentakuListCtl::TLockWrite TDataSentakuListCtl::WriteDataLock(const TDataListRec& shown, int lock,
                                                                   bool report) {
    if (sharedDrive) return TLockWrite::Written;
    const bool child = shown.GASSAN == 10;
    TFbTransaction& tr = DM().IBTransactionDEF;
    try {
        const int64_t written = InTransaction(tr, [&] {
            TFbQuery q(tr);
            // Two operators clicking at once: the database lets one update win and the other finds the
            // lock it saw gone, so it writes nothing.
            q.SetSQL(std::string("UPDATE ") + (child ? "CHILD_DATALIST" : TableName()) +
                     " SET DATALOCK=:LOCK");
            q.AddSQL(
                "WHERE (REC=:REC) AND (GROUPID=:GROUPID) AND (DATALOCK=:SHOWNLOCK) AND (PASNAME=:PASNAME)");
            if (child)
                q.AddSQL("AND (ROWNO=:ROWNO)");
            else if (dataPlace_ > 0)
                q.AddSQL("AND (DATAPLACEREC=:DATAPLACEREC)");
            q.ParamByName("LOCK").SetInteger(lock);
            q.ParamByName("REC").SetInteger(shown.REC);
            q.ParamByName("GROUPID").SetInteger(AppSettings().groupId);
            q.ParamByName("SHOWNLOCK").SetInteger(shown.DATALOCK);
            q.ParamByName("PASNAME").SetString(shown.PASNAME);
            if (child)
                q.ParamByName("ROWNO").SetInteger(shown.ROWNO);
            else if (dataPlace_ > 0)
                q.ParamByName("DATAPLACEREC").SetInteger(dataPlace_);
            q.ExecSQL();
            return q.RowsAffected();
        });
        return written == 1 ? TLockWrite::Written : TLockWrite::Changed;
    } catch (const EFbError& e) {
        // The other operator's update is not committed yet: the row is theirs as much as if it were.
        if (IsConcurrentUpdate(e)) return TLockWrite::Changed;
        if (!report) throw;
        ReportFbError(e, "TDataSentakuListCtl.WriteDataLock", "データリストの更新に失敗しました。", true);
        return TLockWrite::Failed;
    } catch (const std::exception& e) {
        if (!report) throw;
        ReportFbError(e, "TDataSentakuListCtl.WriteDataLock", "データリストの更新に失敗しました。", true);
        return TLockWrite::Failed;
    }
}

} // namespace shosei
