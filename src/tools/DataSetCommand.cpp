#include "tools/DataSetCommand.h"

#include "core/TextRoutines.h"
#include "db/FbQuery.h"
#include "db/SqlScript.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "platform/SharedDrives.h"
#include "tools/DataDescription.h"
#include "tools/DatabaseFile.h"
#include "tools/UserDataBuilder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace shosei::rendo {
namespace {

namespace fs = std::filesystem;

// A data-list slot reserved by creating its (empty) folder: mkdir fails when another process got there
// first, or when something already lies in the slot's folder.
struct TSlot {
    int rec = 0;
    std::string folder;
};

// The data list of a data place: DATALIST for the standard place, DATALIST_EX (and the place's number)
// for any other.
const char* DataListTable(int place) {
    return place > 0 ? "DATALIST_EX" : "DATALIST";
}

TSlot ReserveSlot(TFbDatabase& sys, int place) {
    TFbTransaction tr(sys, {"read_committed", "rec_version", "nowait"});
    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL(std::string("SELECT REC,PASNAME FROM ") + DataListTable(place) +
             " WHERE (GROUPID=:GROUPID) AND (ENTTEXT='')");
    if (place > 0) q.AddSQL("AND (DATAPLACEREC=:DATAPLACEREC)");
    q.AddSQL("ORDER BY REC");
    q.ParamByName("GROUPID").SetInteger(kGroupId);
    if (place > 0) q.ParamByName("DATAPLACEREC").SetInteger(place);
    for (q.Open(); !q.Eof(); q.Next()) {
        std::string folder = q.FieldByName("PASNAME").AsString();
        for (auto& c : folder)
            if (c == '\\') c = '/';
        folder = ExcludeTrailingDelimiter(folder);
        if (folder.empty()) continue;
        if (::mkdir(folder.c_str(), 0755) == 0) {
            TSlot slot{q.FieldByName("REC").AsInteger(), folder};
            tr.Commit();
            return slot;
        }
        if (errno != EEXIST)
            throw ERendoError(folder + ": データフォルダを作れませんでした (" + std::strerror(errno) + ")。");
    }
    tr.Commit();
    if (place > 0)
        throw ERendoError("データの場所 " + std::to_string(place) +
                          " のデータリストに空き領域がありません (名前のない場所には \"rendo place\" "
                          "で名前を付けて下さい)。");
    throw ERendoError("データリストに空き領域がありません。");
}

// A new "sv%.4d" folder of the shared drive's root, reserved by creating it.
std::string ReserveSharedFolder(const TProgramPlaces& places, const std::string& letter) {
    const std::vector<TSharedDrive> drives = SharedDrives(places.info.shareDir);
    const TSharedDrive* drive = DriveOfLetter(drives, letter[0]);
    if (!drive)
        throw ERendoError("ドライブ " + letter + " に[" + places.info.shareDir + "]が見つかりません。");
    for (int n = 1; n <= 9999; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "sv%.4d", n);
        const std::string folder = JoinPath(drive->root, name);
        if (::mkdir(folder.c_str(), 0755) == 0) return folder;
        if (errno != EEXIST)
            throw ERendoError(folder + ": 共有フォルダを作れませんでした (" + std::strerror(errno) + ")。");
    }
    throw ERendoError(drive->root + ": 共有フォルダの名前に空きがありません。");
}

// The slot's data-list row: the data set in the slot's own folder, or (shared) in the shared folder.
void WriteDataListRow(TFbDatabase& sys, const TSlot& slot, const TDataSetInfo& info, int place,
                      const std::string& sharedFolder) {
    // An empty data name leaves the slot free, so the list shows the company name instead; the list keeps
    // at most 40 bytes of it.
    const std::string name =
        TrimWide(PadCutBytes(TrimWide(info.dataName).empty() ? info.companyName : info.dataName, 40));
    TFbTransaction tr(sys, {"concurrency", "nowait", "write"});
    tr.StartTransaction();
    try {
        TFbQuery q(tr);
        q.SetSQL(std::string("UPDATE ") + DataListTable(place) +
                 " SET ENTTEXT=:ENTTEXT,SHOUGOU=:SHOUGOU,NETDRIVE=:NETDRIVE,"
                 "DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,NENDO=:NENDO,KISHU=:KISHU,KIMATU=:KIMATU,"
                 "DATALOCK=:DATALOCK,KYOYULOCK=:KYOYULOCK,TANTOU=:TANTOU,"
                 "VER_MAJOR=:VER_MAJOR,VER_MINOR1=:VER_MINOR1,VER_MINOR2=:VER_MINOR2,VER_TEXT=:VER_TEXT,"
                 "UPDATE_LOCK=:UPDATE_LOCK,GASSAN=:GASSAN,DATACODE=:DATACODE,DATA_STATUS=:DATA_STATUS "
                 "WHERE (REC=:REC) AND (GROUPID=:GROUPID) AND (ENTTEXT='')");
        if (place > 0) q.AddSQL("AND (DATAPLACEREC=:DATAPLACEREC)");
        q.ParamByName("ENTTEXT").SetString(name);
        q.ParamByName("SHOUGOU").SetString(info.companyName);
        q.ParamByName("NETDRIVE").SetInteger(sharedFolder.empty() ? 0 : 1);
        q.ParamByName("DATATYPE").SetInteger(info.dataType);
        q.ParamByName("CODETYPE").SetInteger(info.codeType);
        q.ParamByName("NENDO").SetInteger(info.nendo);
        q.ParamByName("KISHU").SetDate(info.kishu);
        q.ParamByName("KIMATU").SetDate(info.kimatu);
        q.ParamByName("DATALOCK").SetInteger(0);
        q.ParamByName("KYOYULOCK").SetInteger(0);
        q.ParamByName("TANTOU").SetInteger(info.tantou);
        q.ParamByName("VER_MAJOR").SetInteger(info.major);
        q.ParamByName("VER_MINOR1").SetInteger(info.minor1);
        q.ParamByName("VER_MINOR2").SetInteger(info.minor2);
        q.ParamByName("VER_TEXT").SetString(info.versionText);
        q.ParamByName("UPDATE_LOCK").SetInteger(info.updateLock);
        q.ParamByName("GASSAN").SetInteger(info.gassan);
        q.ParamByName("DATACODE").SetString(info.code);
        q.ParamByName("DATA_STATUS").SetInteger(0);
        q.ParamByName("REC").SetInteger(slot.rec);
        q.ParamByName("GROUPID").SetInteger(kGroupId);
        if (place > 0) q.ParamByName("DATAPLACEREC").SetInteger(place);
        q.ExecSQL();
        if (q.RowsAffected() != 1)
            throw ERendoError("データリストの領域 " + std::to_string(slot.rec) + " は既に使われています。");
        if (!sharedFolder.empty()) {
            // The shared row names its home; its working copy stays the slot's own folder.
            TFbQuery p(tr);
            p.SetSQL("UPDATE DATALIST SET PASNAME=:PASNAME WHERE (REC=:REC) AND (GROUPID=:GROUPID)");
            p.ParamByName("PASNAME").SetString(sharedFolder);
            p.ParamByName("REC").SetInteger(slot.rec);
            p.ParamByName("GROUPID").SetInteger(kGroupId);
            p.ExecSQL();
        }
        tr.Commit();
    } catch (const EFbError& e) {
        tr.RollbackQuietly();
        throw ERendoError("データリストの更新に失敗しました。(" + std::string(e.what()) + ")");
    } catch (...) {
        tr.RollbackQuietly();
        throw;
    }
}

// The operators' settings the description names, kept in the system database for the whole
// installation (an operator's full code is the group id × 10000 + the operator number); a setting
// already there takes the new value.
void WriteOperatorSettings(TFbDatabase& sys, const TDataDescription& d) {
    if (d.operatorSettings.empty()) return;
    TFbTransaction tr(sys, {"concurrency", "nowait", "write"});
    tr.StartTransaction();
    std::string where;
    try {
        TFbQuery q(tr);
        q.SetSQL(
            "UPDATE OR INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(:OPCODE,:SCODE,:STYPE,:STEXT) "
            "MATCHING (OPCODE,SCODE)");
        for (const auto& s : d.operatorSettings) {
            where = s.where;
            q.ParamByName("OPCODE").SetInteger(kGroupId * 10000 + s.operatorNo);
            q.ParamByName("SCODE").SetString(s.code);
            q.ParamByName("STYPE").SetString(s.type);
            q.ParamByName("STEXT").SetString(s.text);
            q.ExecSQL();
        }
        tr.Commit();
    } catch (const std::exception& e) {
        tr.RollbackQuietly();
        throw ERendoError(where + ": オペレータの設定を書けませんでした。(" + std::string(e.what()) + ")");
    }
}

} // namespace

std::string AddDataSet(const TInstallation& inst, const TProgramPlaces& places,
                       const std::string& descriptionFile, int place, const std::string& sharedDrive) {
    // Everything about the description is checked before the installation is touched.
    const TDataDescription description = LoadDataDescription(descriptionFile, places.dataFolder);
    std::string script;
    const std::string scriptPath = JoinPath(places.sqlFolder, "user.sql");
    if (!ReadWholeFile(scriptPath, script))
        throw ERendoError(scriptPath + ": スキーマのスクリプトを読み込めませんでした。");

    TFbDatabase sys;
    ConnectSystemDatabase(inst, sys);
    TSlot slot;
    try {
        slot = ReserveSlot(sys, place);
    } catch (const EFbError& e) {
        throw ERendoError(inst.systemDatabase + ": データリストを読めませんでした。(" +
                          std::string(e.what()) + ")");
    }
    TUndoList undo;
    undo.Add(slot.folder);

    // A shared data set is made on its drive, any other beside its slot, so that moving the finished
    // data set into place is one rename.
    const std::string sharedFolder =
        sharedDrive.empty() ? std::string() : ReserveSharedFolder(places, sharedDrive);
    if (!sharedFolder.empty()) undo.Add(sharedFolder);
    const std::string target = sharedFolder.empty() ? slot.folder : sharedFolder;
    const std::string workParent = ExtractFileDir(target);
    std::string work = JoinPath(workParent, ".rendo-new-XXXXXX");
    if (!::mkdtemp(work.data()))
        throw ERendoError(workParent + ": 作業フォルダを作れませんでした (" + std::strerror(errno) + ")。");
    ::chmod(work.c_str(), 0755);
    undo.Add(work);

    TDataSetInfo info;
    {
        TFbDatabase db;
        const std::string dbPath = JoinPath(work, places.info.dataFile);
        // In a server installation the server makes and fills the file: it holds the system database
        // and every data set while it runs.
        const std::string dbName = DatabaseNameOf(inst, dbPath);
        try {
            CreateDatabaseFile(dbName, inst.dbUser, inst.dbPassword);
            OpenDatabase(db, dbPath, inst);
            RunSqlScript(db, script);
        } catch (const EFbError& e) {
            throw ERendoError(dbPath + ": データベースを作れませんでした。(" + std::string(e.what()) + ")");
        }
        FillUserDatabase(db, description);
        try {
            info = ReadDataSetInfo(db);
        } catch (const EFbError& e) {
            throw ERendoError(dbPath + ": できたデータを読めませんでした。(" + std::string(e.what()) + ")");
        }
        db.Close();
        try {
            SetForcedWrites(dbName, inst.dbUser, inst.dbPassword, true);
        } catch (const EFbError& e) {
            throw ERendoError(dbPath + ": データベースの設定を変えられませんでした。(" +
                              std::string(e.what()) + ")");
        }
    }
    WriteDataInfoFile(JoinPath(work, places.info.dataIniFile), info);
    WriteOperatorSettings(sys, description);

    // The target folder is empty (reserved above), so the finished data set replaces it in one step.
    if (std::rename(work.c_str(), target.c_str()) != 0)
        throw ERendoError(target + ": データをデータフォルダへ移せませんでした (" + std::strerror(errno) +
                          ")。");
    WriteDataListRow(sys, slot, info, place, sharedFolder);
    undo.Keep();
    sys.Close();
    return target;
}

} // namespace shosei::rendo
