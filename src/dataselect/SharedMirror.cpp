// The mirror of a shared drive in the system database (SERVERDATALIST with CHILD_SERVERDATALIST), so that
// the shared-data chooser lists a drive without opening every folder on it. Rows are keyed by group,
// drive letter and REC (and ROWNO for the children of a consolidated data set).
#include "dataselect/DataListColumns.h"
#include "dataselect/DataSentakuList.h"

#include "core/Periods.h"
#include "core/TextRoutines.h"
#include "dataselect/DataInfomation.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/FileRoutines.h"
#include "platform/Paths.h"
#include "platform/SharedDrives.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <stdexcept>

namespace shosei {
namespace {

constexpr const char* kFreeArea = "空き領域";
constexpr const char* kNewArea = "新しい領域";

constexpr const char* kMirrorColumns =
    "REC,ENTTEXT,SHOUGOU,PASNAME,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,TANTOU,VER_MAJOR,VER_MINOR1,"
    "VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3";

// The SET lines shared by the parent and child UPDATE statements. ENTTEXT and SHOUGOU are added
// separately, and the key columns GROUPID, DRIVELETTER and REC are never set.
constexpr const char* kMirrorSet[] = {
    "SET PASNAME=:PASNAME,DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,",
    "NENDO=:NENDO,KISHU=:KISHU,KIMATU=:KIMATU,DATALOCK=:DATALOCK,TANTOU=:TANTOU,",
    "VER_MAJOR=:VER_MAJOR,VER_MINOR1=:VER_MINOR1,VER_MINOR2=:VER_MINOR2,VER_TEXT=:VER_TEXT,",
    "UPDATE_LOCK=:UPDATE_LOCK,GASSAN=:GASSAN,DATACODE=:DATACODE,DATA_STATUS=:DATA_STATUS,YOBI1=:YOBI1,YOBI2=:"
    "YOBI2,YOBI3=:YOBI3",
};

// Orders of the mode-0 listing by sort kind 2..7 (index), ascending and descending.
constexpr const char* kOrderAsc[] = {
    nullptr,
    nullptr,
    "ORDER BY ENTTEXT,PASNAME",
    "ORDER BY NENDO,PASNAME",
    "ORDER BY KISHU,PASNAME",
    "ORDER BY PASNAME",
    "ORDER BY VER_MAJOR,VER_MINOR1,VER_MINOR2,REC",
    "ORDER BY DATACODE,REC",
};
// Indexes 0 and 1 are null. ServerExecute only indexes these arrays with 2..7 and turns any other
// sort kind into 5, so a null entry is never read.
constexpr const char* kOrderDesc[] = {
    nullptr,
    nullptr,
    "ORDER BY ENTTEXT DESC,PASNAME DESC",
    "ORDER BY NENDO DESC,PASNAME DESC",
    "ORDER BY KISHU DESC,PASNAME DESC",
    "ORDER BY PASNAME DESC",
    "ORDER BY VER_MAJOR DESC,VER_MINOR1 DESC,VER_MINOR2 DESC,REC DESC",
    "ORDER BY DATACODE DESC,REC DESC",
};

// Every mirror statement here runs on the data module's default transaction.
TFbTransaction& Tr() {
    return DM().IBTransactionDEF;
}
int GroupId() {
    return AppSettings().groupId;
}

// The letter of the shared drive that holds the path; EFileError when none does (or the drives can't
// be told).
std::string DriveLetter(const std::string& path) {
    // The letter comes from the drive that DriveOfPath picks among those of the share directory.
    // It is returned as a one-character string, the form in which DRIVELETTER is bound.
    const std::vector<TSharedDrive> drives = SharedDrives(ProductInfo().shareDir);
    const TSharedDrive* drive = DriveOfPath(drives, path);
    if (!drive) throw EFileError(path + ": 共有ドライブのフォルダではありません。");
    return std::string(1, drive->letter);
}

// The sub-folders of a folder by name; EFileError when the folder can't be read (never "no folders").
// Hidden folders are no areas: they are what a deletion renamed aside and is still removing.
std::vector<std::string> ReadableSubFolders(const std::string& folder) {
    // The folder is opened and closed at once, only so that an unreadable folder throws with
    // errno's text before the listing is taken.
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) throw EFileError(std::string(std::strerror(errno)) + ": " + folder);
    ::closedir(dir);
    std::vector<std::string> names = FileRoutines::SubFolders(folder, true);
    std::erase_if(names, [](const std::string& name) { return name.starts_with('.'); });
    return names;
}

// A mirror row: the data list's columns, with the mirror's own number of the row and its drive.
void BindMirrorRow(TFbQuery& q, const TDataListRec& rec, const std::string& letter, int mirrorRec) {
    // REC is overwritten afterwards because the mirror numbers its rows per group and drive. The
    // data list's REC of the row is never stored there.
    BindDataListColumns(q, rec); // prepares the statement
    for (const std::string& name : q.ParamNames()) {
        if (name == "REC") q.ParamByName("REC").SetInteger(mirrorRec);
        if (name == "DRIVELETTER") q.ParamByName("DRIVELETTER").SetString(letter);
    }
}

// A mirrored row always stands for shared data.
TDataListRec LoadMirrorRow(const TFbQuery& q) {
    TDataListRec r = ReadDataListColumns(q);
    r.NETDRIVE = 1;
    return r;
}

int Count(TFbQuery& q) {
    q.Open();
    // An empty result counts as 0. The query is closed so that the caller can give it its next
    // statement.
    const int n = q.Eof() ? 0 : q.FieldByName("RECCNT").AsInteger();
    q.Close();
    return n;
}

void BindGroupDrive(TFbQuery& q, const std::string& letter) {
    q.ParamByName("GROUPID").SetInteger(GroupId());
    q.ParamByName("DRIVELETTER").SetString(letter);
}

// NETDRIVE is written as the literal 1. The child's key is its parent's mirror REC together with
// rec.ROWNO.
void InsertMirrorChild(TFbQuery& q, const TDataListRec& rec, const std::string& letter, int mirrorRec) {
    q.SetSQL(
        "INSERT INTO CHILD_SERVERDATALIST(GROUPID,DRIVELETTER,REC,ROWNO,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,"
        "DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,"
        "UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3)");
    q.AddSQL(
        "VALUES(:GROUPID,:DRIVELETTER,:REC,:ROWNO,:ENTTEXT,:SHOUGOU,:PASNAME,1,:DATATYPE,:CODETYPE,:NENDO,"
        ":KISHU,:KIMATU,:DATALOCK,:TANTOU,:VER_MAJOR,:VER_MINOR1,:VER_MINOR2,:VER_TEXT,:UPDATE_LOCK,:GASSAN,"
        ":DATACODE,:DATA_STATUS,:YOBI1,:YOBI2,:YOBI3)");
    BindMirrorRow(q, rec, letter, mirrorRec);
    q.ExecSQL();
}

void InsertMirrorParent(TFbQuery& q, const TDataListRec& rec, const std::string& letter, int mirrorRec) {
    q.SetSQL(
        "INSERT INTO SERVERDATALIST(GROUPID,DRIVELETTER,REC,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,"
        "CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,"
        "GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3)");
    q.AddSQL(
        "VALUES(:GROUPID,:DRIVELETTER,:REC,:ENTTEXT,:SHOUGOU,:PASNAME,1,:DATATYPE,:CODETYPE,:NENDO,:KISHU,"
        ":KIMATU,:DATALOCK,:TANTOU,:VER_MAJOR,:VER_MINOR1,:VER_MINOR2,:VER_TEXT,:UPDATE_LOCK,:GASSAN,"
        ":DATACODE,:DATA_STATUS,:YOBI1,:YOBI2,:YOBI3)");
    BindMirrorRow(q, rec, letter, mirrorRec);
    q.ExecSQL();
}

// Called only from catch handlers. Without report, the exception being handled is rethrown to the
// caller unchanged; with report, it is reported and false is returned.
bool Fail(const std::exception& e, const char* operation, const char* message, bool report) {
    if (!report) throw;
    ReportFbError(e, std::string("TDataSentakuListCtl.") + operation, message, true);
    return false;
}

} // namespace

// Builds a placeholder row for an area folder. ROWNO 0 gives a parent row with GASSAN 0; any
// positive ROWNO gives a distributed child with GASSAN 10. For example, rowNo 3 gives ROWNO 3 and
// GASSAN 10.
TDataListRec TDataSentakuListCtl::SharedAreaRow(const std::string& folder, const std::string& name,
                                                int rowNo) {
    TDataListRec r;
    r.ROWNO = rowNo;
    r.GROUPID = AppSettings().groupId;
    r.ENTTEXT = name;
    r.DispText = name;
    r.KikanText = "～";
    r.NETDRIVE = 1;
    r.PASNAME = folder;
    r.GASSAN = rowNo > 0 ? 10 : 0;
    return r;
}

// Mode 1 rebuilds the drive's mirror from the folder listing, as placeholders only, and loads
// nothing. Any other mode loads list_ and children_ from the mirror in the requested order. The
// list is cleared first, so a failed load leaves it empty.
bool TDataSentakuListCtl::ServerExecute(int mode, const std::string& sharedRoot, bool descending,
                                        int sortKind) {
    // Thrown outside the try block, so it reaches the caller instead of being reported.
    if (!sharedDrive)
        throw std::logic_error("TDataSentakuListCtl.ServerExecute: the shared-drive switch is off");
    ClearList();
    const std::string root = ExcludeTrailingDelimiter(sharedRoot);
    try {
        const std::string letter = DriveLetter(root);
        if (mode == 1) {
            // Read before anything is deleted: an unreadable drive leaves the mirror as it was.
            std::vector<std::pair<std::string, std::vector<std::string>>> folders;
            // Both levels are listed completely before the transaction starts, so a folder that
            // can't be read throws before any mirror row is deleted.
            for (const std::string& name : ReadableSubFolders(root)) {
                const std::string folder = JoinPath(root, name);
                folders.emplace_back(folder, ReadableSubFolders(folder));
            }
            // Deletes both tables for this group and drive, then numbers the parents from 1 in
            // listing order. Every sub-folder becomes a child, whether or not it holds data. For
            // example, sv0001 with sub-folders a and b, then sv0002, gives parent REC 1 with
            // children (1,1) and (1,2), then parent REC 2.
            InTransaction(Tr(), [&] {
                TFbQuery q(Tr());
                for (const char* table : {"DELETE FROM SERVERDATALIST", "DELETE FROM CHILD_SERVERDATALIST"}) {
                    q.SetSQL(table);
                    q.AddSQL("WHERE (DRIVELETTER=:DRIVELETTER) AND (GROUPID=:GROUPID)");
                    BindGroupDrive(q, letter);
                    q.ExecSQL();
                }
                int rec = 0;
                for (const auto& [folder, subs] : folders) {
                    InsertMirrorParent(q, TDataSentakuListCtl::SharedAreaRow(folder, kFreeArea, 0), letter,
                                       ++rec);
                    int rowNo = 0;
                    for (const std::string& sub : subs)
                        InsertMirrorChild(
                            q, TDataSentakuListCtl::SharedAreaRow(JoinPath(folder, sub), kFreeArea, ++rowNo),
                            letter, rec);
                }
            });
            // list_ stays empty after a rebuild. Callers load it with a mode-0 call.
            return true;
        }
        // Sort kinds 2, 3, 4, 6 and 7 list the named rows in column order first, then the
        // placeholders ordered by PASNAME. Kind 5, and any value outside 2..7, orders every row by
        // PASNAME alone. For example, sortKind 1 gives order 5 with byColumn false.
        const bool byColumn =
            sortKind == 2 || sortKind == 3 || sortKind == 4 || sortKind == 6 || sortKind == 7;
        const int order = sortKind >= 2 && sortKind <= 7 ? sortKind : 5;
        CommitOnTheWayOut(Tr(), [&] {
            TFbQuery q(Tr());
            q.SetSQL("SELECT COUNT(REC) AS RECCNT FROM SERVERDATALIST");
            q.AddSQL("WHERE (DRIVELETTER=:DRIVELETTER) AND (GROUPID=:GROUPID)");
            BindGroupDrive(q, letter);
            // The count only sizes the reservation. std::max keeps a negative count from turning
            // into a huge size_t.
            list_.reserve(static_cast<size_t>(std::max(0, Count(q))));
            // Binds again on every call, because each SetSQL starts a statement with its own
            // parameters.
            auto load = [&] {
                BindGroupDrive(q, letter);
                for (q.Open(); !q.Eof(); q.Next())
                    list_.push_back(TDataSentakuRec{LoadMirrorRow(q), 0, {}});
                q.Close();
            };
            q.SetSQL(std::string("SELECT ") + kMirrorColumns + " FROM SERVERDATALIST");
            q.AddSQL("WHERE (DRIVELETTER=:DRIVELETTER) AND (GROUPID=:GROUPID)");
            // Rows with an empty, free-area or new-area name are left out here and loaded by the
            // second query.
            if (byColumn)
                q.AddSQL("AND (ENTTEXT<>'' AND ENTTEXT<>'" + std::string(kFreeArea) + "' AND ENTTEXT<>'" +
                         kNewArea + "')");
            q.AddSQL((descending ? kOrderDesc : kOrderAsc)[order]);
            load();
            if (byColumn) {
                // The placeholders follow the sorted names, by folder.
                q.SetSQL(std::string("SELECT ") + kMirrorColumns + " FROM SERVERDATALIST");
                q.AddSQL(
                    "WHERE (DRIVELETTER=:DRIVELETTER) AND (GROUPID=:GROUPID) AND (ENTTEXT='' OR ENTTEXT='" +
                    std::string(kFreeArea) + "' OR ENTTEXT='" + kNewArea + "')");
                q.AddSQL("ORDER BY PASNAME");
                load();
            }
            q.SetSQL("SELECT COUNT(REC) AS RECCNT FROM CHILD_SERVERDATALIST");
            q.AddSQL("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)");
            BindGroupDrive(q, letter);
            children_.reserve(static_cast<size_t>(std::max(0, Count(q))));
            // ROWNO is selected in addition to the parent's columns, because it is the second half
            // of a child's key.
            q.SetSQL(std::string("SELECT ROWNO,") + kMirrorColumns + " FROM CHILD_SERVERDATALIST");
            q.AddSQL("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)");
            q.AddSQL("ORDER BY REC,PASNAME");
            BindGroupDrive(q, letter);
            for (q.Open(); !q.Eof(); q.Next())
                children_.push_back(LoadMirrorRow(q));
            q.Close();
        });
    } catch (const std::exception& e) {
        // A list filled half-way is dropped before the error is reported.
        ClearList();
        ReportFbError(e, "TDataSentakuListCtl.ServerExecute", "共有データリストの取得に失敗しました。", true);
        return false;
    }
    // Each child is attached to the parent with the same mirror REC; LoadMirrorRow read both
    // values from the REC column. A child whose parent was filtered out or is missing stays only
    // in children_.
    for (auto& parent : list_)
        for (const auto& child : children_)
            if (child.REC == parent.Rec.REC) {
                parent.Children.push_back(child);
                ++parent.ChildCount;
            }
    return true;
}

// Works in three passes. It rebuilds the placeholders (mode 1 ignores the order arguments), loads
// them ordered by PASNAME, and writes the data set of each folder into its mirror row. It then
// reloads the list in the order asked for. It stops with false at the first pass or row update
// that fails.
bool TDataSentakuListCtl::RebuildServerDataList(const std::string& sharedRoot, bool descending,
                                                int sortKind) {
    if (!ServerExecute(1, sharedRoot, descending, sortKind) || !ServerExecute(0, sharedRoot, false, 1))
        return false;
    TDataInfomation info;
    info.connectionKind = kConnectLocal;
    // A folder without data stays a placeholder; the others take what their data set says.
    auto fill = [&](TDataListRec& rec) {
        const std::string folder = rec.PASNAME;
        // A folder counts as a data set only when its information file reads with result 1 and its
        // user database exists.
        if (info.ReadIniFile(folder) != 1 || !FileExists(JoinPath(folder, TDM::kUserDbFile))) return false;
        // ROWNO is saved and put back around SetDataListRecFromInfo so that a child keeps its
        // mirror key. Positive ROWNOs get GASSAN 10 again, which routes them to the child update.
        const int rowNo = rec.ROWNO;
        SetDataListRecFromInfo(info.Rec(), rec);
        rec.ROWNO = rowNo;
        if (rowNo > 0) rec.GASSAN = 10;
        rec.DATA_STATUS = info.Rec().status == dsDamaged ? kDataStatusDamaged : kDataStatusSound;
        return true;
    };
    // list_ is copied, and each row and child is taken by value, so fill changes only the copies.
    // The final ServerExecute reloads list_ from the mirror.
    const std::vector<TDataSentakuRec> rows = list_;
    for (TDataSentakuRec row : rows) {
        if (fill(row.Rec) && !UpdateServerDataListRecord(row.Rec, true, true)) return false;
        for (TDataListRec child : row.Children)
            if (fill(child) && !UpdateServerDataListChildRecord(child, true)) return false;
    }
    return ServerExecute(0, sharedRoot, descending, sortKind);
}

// Rows that are not shared are ignored, and GASSAN 10 rows go to the child update. A parent's
// mirror row is found by group, drive and trimmed PASNAME. With exactly one match, its REC is
// updated. With more than one, every match is deleted and, if the folder exists, a new row is
// inserted. With none, a row is inserted as the largest REC plus one: a largest REC of 7 gives 8.
bool TDataSentakuListCtl::UpdateServerDataListRecord(const TDataListRec& rec, bool writeNames, bool report) {
    if (rec.NETDRIVE != 1) return true;
    if (rec.GASSAN == 10) return UpdateServerDataListChildRecord(rec, report);
    try {
        const std::string folder = ExcludeTrailingDelimiter(rec.PASNAME);
        const std::vector<TSharedDrive> drives = SharedDrives(ProductInfo().shareDir);
        const TSharedDrive* drive = DriveOfPath(drives, folder);
        InTransaction(Tr(), [&] {
            TFbQuery q(Tr());
            // A folder of a drive that is not connected now has no mirror to keep.
            if (drive) {
                const std::string letter(1, drive->letter);
                TDataListRec row = rec;
                row.PASNAME = folder;
                q.SetSQL("SELECT COUNT(REC) AS RECCNT FROM SERVERDATALIST");
                q.AddSQL("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (PASNAME=:PASNAME)");
                BindGroupDrive(q, letter);
                q.ParamByName("PASNAME").SetString(folder);
                const int found = Count(q);
                int mirrorRec = 0;
                if (found == 1) {
                    q.SetSQL("SELECT REC FROM SERVERDATALIST");
                    q.AddSQL(
                        "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (PASNAME=:PASNAME)");
                    BindGroupDrive(q, letter);
                    q.ParamByName("PASNAME").SetString(folder);
                    q.Open();
                    mirrorRec = q.FieldByName("REC").AsInteger();
                    q.Close();
                } else if (found > 1) {
                    q.SetSQL("DELETE FROM SERVERDATALIST");
                    q.AddSQL(
                        "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (PASNAME=:PASNAME)");
                    BindGroupDrive(q, letter);
                    q.ParamByName("PASNAME").SetString(folder);
                    // mirrorRec stays 0 after this delete, so the folder gets a fresh row below,
                    // or none if it no longer exists.
                    q.ExecSQL();
                }
                if (DirectoryExists(folder)) {
                    if (mirrorRec > 0) {
                        q.SetSQL("UPDATE SERVERDATALIST");
                        for (const char* line : kMirrorSet)
                            q.AddSQL(line);
                        // With writeNames false, the mirror keeps the ENTTEXT and SHOUGOU it
                        // already has.
                        if (writeNames) q.AddSQL(",ENTTEXT=:ENTTEXT,SHOUGOU=:SHOUGOU");
                        q.AddSQL("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC)");
                        BindMirrorRow(q, row, letter, mirrorRec);
                        q.ExecSQL();
                    } else {
                        q.SetSQL("SELECT MAX(REC) AS RECMAX FROM SERVERDATALIST");
                        q.AddSQL("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)");
                        BindGroupDrive(q, letter);
                        q.Open();
                        mirrorRec = (q.Eof() ? 0 : q.FieldByName("RECMAX").AsInteger()) + 1;
                        q.Close();
                        InsertMirrorParent(q, row, letter, mirrorRec);
                    }
                }
                // A named data set without a year is no data set of the drive any more.
                if (mirrorRec > 0 && !IsFreeSlotName(rec.ENTTEXT) && rec.KISHU.IsNull() &&
                    rec.KIMATU.IsNull()) {
                    q.SetSQL("DELETE FROM SERVERDATALIST");
                    q.AddSQL("WHERE REC=:REC AND GROUPID=:GROUPID AND DRIVELETTER=:DRIVELETTER");
                    BindGroupDrive(q, letter);
                    q.ParamByName("REC").SetInteger(mirrorRec);
                    q.ExecSQL();
                }
            }
            // This runs even when no drive matched. It sets DATALOCK on every data-list row of the
            // group whose PASNAME equals rec.PASNAME exactly as given, trailing delimiter
            // included.
            q.SetSQL("UPDATE DATALIST");
            q.AddSQL("SET DATALOCK=:DATALOCK");
            q.AddSQL("WHERE PASNAME=:PASNAME AND GROUPID=:GROUPID");
            q.ParamByName("DATALOCK").SetInteger(rec.DATALOCK);
            q.ParamByName("PASNAME").SetString(rec.PASNAME);
            q.ParamByName("GROUPID").SetInteger(GroupId());
            q.ExecSQL();
        });
        return true;
    } catch (const std::exception& e) {
        return Fail(e, "UpdateServerDataListRecord", "共有データリストの更新に失敗しました。", report);
    }
}

// The child's key is its parent's mirror REC, found through the parent folder: ".../sv0003/b"
// looks up ".../sv0003". When no drive or no parent row matches, nothing is written and true is
// returned. A missing (REC, ROWNO) row is inserted; an existing one is updated, names included.
bool TDataSentakuListCtl::UpdateServerDataListChildRecord(const TDataListRec& rec, bool report) {
    try {
        const std::string folder = ExcludeTrailingDelimiter(rec.PASNAME);
        const std::vector<TSharedDrive> drives = SharedDrives(ProductInfo().shareDir);
        const TSharedDrive* drive = DriveOfPath(drives, folder);
        if (!drive) return true;
        const std::string letter(1, drive->letter);
        InTransaction(Tr(), [&] {
            TFbQuery q(Tr());
            // The child belongs to the mirrored row of its parent folder.
            q.SetSQL("SELECT REC FROM SERVERDATALIST");
            q.AddSQL("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (PASNAME=:PASNAME)");
            BindGroupDrive(q, letter);
            q.ParamByName("PASNAME").SetString(ExtractFileDir(folder));
            q.Open();
            const int mirrorRec = q.Eof() ? 0 : q.FieldByName("REC").AsInteger();
            q.Close();
            if (mirrorRec == 0) return;
            TDataListRec row = rec;
            row.PASNAME = folder;
            q.SetSQL("SELECT COUNT(REC) AS RECCNT FROM CHILD_SERVERDATALIST");
            q.AddSQL(
                "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC) AND (ROWNO=:ROWNO)");
            BindMirrorRow(q, row, letter, mirrorRec);
            if (Count(q) == 0) {
                InsertMirrorChild(q, row, letter, mirrorRec);
                return;
            }
            q.SetSQL("UPDATE CHILD_SERVERDATALIST");
            for (const char* line : kMirrorSet)
                q.AddSQL(line);
            q.AddSQL(",ENTTEXT=:ENTTEXT,SHOUGOU=:SHOUGOU");
            q.AddSQL(
                "WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (REC=:REC) AND (ROWNO=:ROWNO)");
            BindMirrorRow(q, row, letter, mirrorRec);
            q.ExecSQL();
        });
        return true;
    } catch (const std::exception& e) {
        return Fail(e, "UpdateServerDataListChildRecord", "共有(子)データリストの更新に失敗しました。",
                    report);
    }
}

bool TDataSentakuListCtl::DeleteServerDataListChildRecord(const TDataListRec& rec, int by, bool report) {
    try {
        const std::string folder = ExcludeTrailingDelimiter(rec.PASNAME);
        // Children below a folder take the drive of that folder. The other modes take it from the
        // parent directory of rec's folder.
        const std::string letter =
            DriveLetter(by == kMirrorChildrenBelowFolder ? folder : ExtractFileDir(folder));
        InTransaction(Tr(), [&] {
            TFbQuery q(Tr());
            q.SetSQL("DELETE FROM CHILD_SERVERDATALIST");
            q.AddSQL("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER)");
            // kMirrorChildByKey removes one child. kMirrorChildrenOfRec removes every child of
            // rec.REC, taken directly as the mirror REC. Any other value removes each child whose
            // PASNAME starts with the folder followed by "/".
            if (by == kMirrorChildByKey)
                q.AddSQL("AND (REC=:REC) AND (ROWNO=:ROWNO)");
            else if (by == kMirrorChildrenOfRec)
                q.AddSQL("AND (REC=:REC)");
            else
                q.AddSQL("AND (PASNAME LIKE :PASNAME)");
            BindGroupDrive(q, letter);
            if (by != kMirrorChildrenBelowFolder) q.ParamByName("REC").SetInteger(rec.REC);
            if (by == kMirrorChildByKey) q.ParamByName("ROWNO").SetInteger(rec.ROWNO);
            if (by == kMirrorChildrenBelowFolder) q.ParamByName("PASNAME").SetString(folder + "/%");
            q.ExecSQL();
        });
        return true;
    } catch (const std::exception& e) {
        return Fail(e, "DeleteServerDataListChildRecord", "共有(子)データリストの削除に失敗しました。",
                    report);
    }
}

// Proposes "sv" followed by at least four digits. The number is read from the last four characters
// of the largest "sv" path under the root in the mirror, plus increment. For example, ".../sv0012"
// with increment 1 gives "sv0013", and "sv9999" gives "sv10000", because %.4d only pads to four
// digits. MAX compares strings, which orders the four-digit names correctly.
std::string TDataSentakuListCtl::GetNewServerFolderName(const std::string& sharedRoot, int increment) {
    int number = 1;
    try {
        const std::string root = ExcludeTrailingDelimiter(sharedRoot);
        const std::string letter = DriveLetter(root);
        std::string largest;
        CommitOnTheWayOut(Tr(), [&] {
            TFbQuery q(Tr());
            q.SetSQL("SELECT MAX(PASNAME) AS PASMAX FROM SERVERDATALIST");
            q.AddSQL("WHERE (GROUPID=:GROUPID) AND (DRIVELETTER=:DRIVELETTER) AND (PASNAME LIKE :PASNAME)");
            BindGroupDrive(q, letter);
            q.ParamByName("PASNAME").SetString(JoinPath(root, "sv%"));
            q.Open();
            if (!q.Eof()) largest = q.FieldByName("PASMAX").AsString();
            q.Close();
        });
        const auto last =
            largest.size() >= 4 ? ParseDecimalAs<int>(largest.substr(largest.size() - 4)) : std::nullopt;
        // A path shorter than four characters, a non-numeric tail or a negative value keeps the
        // number at 1.
        if (last && *last >= 0) number = *last + increment;
    } catch (const std::exception&) {
        number = 1; // no proposal from the mirror: the first name, whose folder is checked before use
    }
    char name[32];
    std::snprintf(name, sizeof name, "sv%.4d", number);
    return name;
}

} // namespace shosei
