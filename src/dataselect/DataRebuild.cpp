#include "dataselect/DataRebuild.h"

#include "dataselect/DataInfomation.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbQuery.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <unistd.h>

#include <stdexcept>

namespace shosei {
namespace {

bool ServerKind() {
    return IsServerConnection(AppSettings().connectionKind);
}

bool WorksOnCopy(const TRebuildRequest& r) {
    return r.callerKind == 1 && r.rebuildAllowed;
}

std::string TempFolder() {
    return AppSettings().appTempFolder;
}

// Sets the row's DATALOCK from `from` to `to`, only while it still holds `from`: the mark never takes a
// row that another operator locked meanwhile, and its release never frees a lock that is not ours.
bool ChangeRebuildMark(const TRebuildRequest& r, int from, int to) {
    if (!r.list || r.row.REC <= 0 || r.row.ROWNO != 0) return false;
    TFbTransaction& tr = DM().IBTransactionDEF;
    try {
        return InTransaction(tr, [&] {
            TFbQuery q(tr);
            q.SetSQL(std::string("UPDATE ") + r.list->TableName() + " SET DATALOCK=:DATALOCK");
            q.AddSQL("WHERE (REC=:REC) AND (GROUPID=:GROUPID) AND (DATALOCK=:OLDLOCK)");
            if (r.list->DataPlace() > 0) {
                q.AddSQL("AND (DATAPLACEREC=:DATAPLACEREC)");
                q.ParamByName("DATAPLACEREC").SetInteger(r.list->DataPlace());
            }
            q.ParamByName("DATALOCK").SetInteger(to);
            q.ParamByName("REC").SetInteger(r.row.REC);
            q.ParamByName("GROUPID").SetInteger(AppSettings().groupId);
            q.ParamByName("OLDLOCK").SetInteger(from);
            q.ExecSQL();
            return q.RowsAffected() == 1;
        });
    } catch (const std::exception& e) {
        ReportFbError(e, "TDataSyosaiInfoBox.Rebuild", "データリストの更新に失敗しました。", true);
        return false;
    }
}

void DeleteIfPresent(const std::string& path) {
    if (DM().FExist(path)) DM().FDel(path);
}

// Leftovers of an earlier rebuild in this computer's temp folder.
void DeleteLeftovers() {
    const std::string temp = TempFolder();
    if (temp.empty()) return;
    for (const char* name : {"qvacc.fbk", "qvacc.fdb", "qvacc.ini"})
        ::unlink(JoinPath(temp, name).c_str());
}

// Closes the module's user database for the rebuild (the restore needs the file to itself) and opens it
// again afterwards.
class TUserDbPause {
public:
    TUserDbPause() : wasOpen_(DM().IBDatabaseDAT.Connected()) {
        if (wasOpen_) DM().IBDatabaseDAT.Close();
    }
    ~TUserDbPause() {
        if (!wasOpen_) return;
        try {
            DM().IBDatabaseDAT.Open();
        } catch (const std::exception& e) {
            ReportFbError(e, "TDataSyosaiInfoBox.Rebuild", "ユーザーデータベースの接続処理に失敗しました。",
                          false);
        }
    }
    TUserDbPause(const TUserDbPause&) = delete;
    TUserDbPause& operator=(const TUserDbPause&) = delete;

private:
    bool wasOpen_;
};

} // namespace

TRebuildFiles RebuildFilesOf(const TRebuildRequest& r) {
    TRebuildFiles f;
    f.database = JoinPath(r.folder, TDM::kUserDbFile);
    f.safety = WorksOnCopy(r) ? JoinPath(TempFolder(), TDM::kUserDbFile) : JoinPath(r.folder, "qvacc.fd_");
    // In the server kinds the server writes the backup, so it lies in the data folder.
    f.backup = JoinPath(ServerKind() ? r.folder : TempFolder(), "qvacc.fb_");
    return f;
}

bool RebuildDataSet(const TRebuildRequest& r, const std::function<void(TRebuildStep)>& onStep) {
    const auto step = [&](TRebuildStep s) {
        if (onStep) onStep(s);
    };
    TDM& dm = DM();
    TUserDbPause pause;
    const int opNumber = AppSettings().opNumber;
    const bool marked = ServerKind() && r.row.DATALOCK == 0 && ChangeRebuildMark(r, 0, opNumber);
    if (!TempFolder().empty()) ForceDirectories(TempFolder());
    DeleteLeftovers();

    const TRebuildFiles f = RebuildFilesOf(r);
    bool ok = false;
    bool safetyMade = false;
    bool putBack = false;
    try {
        step(TRebuildStep::SafetyCopy);
        safetyMade = dm.FCopy(f.database, f.safety);
        if (!safetyMade) {
            MessageDlg("データ再構築の前処理（会計データのコピー）に失敗しました。", TMsgDlgType::Information,
                       {TMsgDlgBtn::OK});
        } else {
            const std::string target = WorksOnCopy(r) ? f.safety : f.database;
            step(TRebuildStep::Backup);
            if (dm.BackupFDB(target, f.backup)) {
                step(TRebuildStep::Restore);
                ok = dm.RestoreFDB(f.backup, target);
            }
            if (ok && WorksOnCopy(r)) {
                step(TRebuildStep::CopyBack);
                ok = dm.FCopy(f.safety, f.database);
                if (!ok) throw std::runtime_error(f.database);
            }
            if (ok) {
                TDataInfomation info;
                info.connectionKind = AppSettings().connectionKind;
                info.SetDataStatus(r.folder, dsFree);
            }
        }
    } catch (const std::exception& e) {
        ok = false;
        MessageDlg("データ再構築の処理に失敗しました。", TMsgDlgType::Information, {TMsgDlgBtn::OK});
    }
    // Whatever failed after the safety copy was made (a failure of the backup or restore included), the
    // database goes back to what it was. The chooser's rebuild ran on a work copy: the shared database
    // was not touched unless the copy back ran, which either succeeded or left it as it was.
    if (!ok && safetyMade && !WorksOnCopy(r)) {
        step(TRebuildStep::PutBack);
        putBack = dm.FCopy(f.safety, f.database);
        if (!putBack)
            MessageDlg(
                "再構築前の会計データに戻せませんでした。\r再構築前のデータは次のファイルに残っています。\r" +
                    f.safety,
                TMsgDlgType::Error, {TMsgDlgBtn::OK});
    }
    DeleteIfPresent(f.backup);
    if (safetyMade && (ok || putBack || WorksOnCopy(r))) DeleteIfPresent(f.safety);
    if (marked) ChangeRebuildMark(r, opNumber, 0);
    return ok;
}

} // namespace shosei
