/*
 * Reads and writes the data list tables on the system database's default transaction. DATALIST
 * holds the standard place, DATALIST_EX a numbered data place in the server kinds, and
 * CHILD_DATALIST the distributed child data sets. Execute builds the dialog's list: it loads the
 * parent rows by filter and sort, loads every child row of the group, and attaches children to
 * parents by REC. Other methods translate between a computer's working folder and the registered
 * PASNAME, and look up, insert, update, delete and renumber single rows. dataPlace_, set through
 * SetDataPlace, decides the table and the DATAPLACEREC filter of every parent statement, so it
 * must be set before listing or changing rows. Lookups run their statements inside
 * CommitOnTheWayOut and changes inside InTransaction.
 */
#include "dataselect/DataSentakuList.h"
#include "dataselect/DataListColumns.h"

#include "core/Periods.h"
#include "core/TextRoutines.h"
#include "dataselect/DataInfomation.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbError.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/FileRoutines.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace shosei {
namespace {

// Parent columns; REC must stay first, because GetDataListRecord skips the leading "REC," by
// offset. DATALIST has no ROWNO, so ReadDataListColumns gives parents ROWNO 0.
constexpr const char* kColumns =
    "REC,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,TANTOU,"
    "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3";
// The child columns: the parent columns with ROWNO after REC, which distinguishes the child data
// sets of one parent.
constexpr const char* kChildColumns =
    "REC,ROWNO,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,"
    "TANTOU,"
    "VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3";

// Orders of the listing by sort kind (index 1..7), ascending and descending.
constexpr const char* kOrderAsc[] = {
    nullptr,
    "ORDER BY REC",
    "ORDER BY ENTTEXT,NENDO DESC,REC",
    "ORDER BY NENDO,REC",
    "ORDER BY KISHU,REC",
    "ORDER BY UPPER(PASNAME),REC",
    "ORDER BY VER_MAJOR,VER_MINOR1,VER_MINOR2,REC",
    "ORDER BY DATACODE,REC",
};
// Index 0 is never read, since Execute rejects sort kinds outside 1..7. REC as the last key gives
// rows with equal keys a fixed order. Kind 2 lists NENDO newest first in both directions.
constexpr const char* kOrderDesc[] = {
    nullptr,
    "ORDER BY REC DESC",
    "ORDER BY ENTTEXT DESC,NENDO DESC,REC DESC",
    "ORDER BY NENDO DESC,REC DESC",
    "ORDER BY KISHU DESC,REC DESC",
    "ORDER BY UPPER(PASNAME) DESC,REC DESC",
    "ORDER BY VER_MAJOR DESC,VER_MINOR1 DESC,VER_MINOR2 DESC,REC DESC",
    "ORDER BY DATACODE DESC,REC DESC",
};

// Every statement in this file runs on this one transaction.
TFbTransaction& Tr() {
    return DM().IBTransactionDEF;
}
// Every row read, written or counted is restricted to this group, and rows written take it from
// here rather than from the record.
int GroupId() {
    return AppSettings().groupId;
}

// The parameter names are known once the statement is prepared.
bool Uses(TFbQuery& q, const std::string& name) {
    // Preparing needs the complete SQL, so Uses and SetIf must come after the last AddSQL of a
    // statement. They let shared code skip parameters that a given statement does not name.
    q.Prepare();
    const auto names = q.ParamNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

void SetIf(TFbQuery& q, const char* name, int64_t value) {
    if (Uses(q, name)) q.ParamByName(name).SetInteger(value);
}

// A data list row as the list shows it: its columns and the working folder of this computer.
TDataListRec LoadRow(const TFbQuery& q) {
    // When the computed local path equals the registered folder, the row is not a working copy,
    // and NETDRIVE is cleared. For example, NETDRIVE 1 with an empty PASNAME makes MakeLocalPath
    // return the PASNAME, so NETDRIVE becomes 0.
    TDataListRec r = ReadDataListColumns(q);
    r.LocalPath = TDataSentakuListCtl::MakeLocalPath(r);
    if (r.LocalPath == r.PASNAME) r.NETDRIVE = 0;
    return r;
}

// The statement must select a RECCNT column; no row counts as 0. The query is closed afterwards,
// so callers reuse it with SetSQL.
int Count(TFbQuery& q) {
    q.Open();
    const int n = q.Eof() ? 0 : q.FieldByName("RECCNT").AsInteger();
    q.Close();
    return n;
}

// A folder that is not on a network file system.
bool OnLocalDrive(const std::string& folder) {
    try {
        // UncPath answers the folder unchanged for a local folder; any other answer means the
        // folder lies on a network share.
        return FileRoutines::UncPath(folder) == folder;
    } catch (const std::exception&) {
        return true; // without a mount table nothing is known to be remote
    }
}

std::string LastFolderName(const std::string& path) {
    // The trailing delimiter is dropped first, so a path ending in a delimiter still yields its
    // last folder's name and not an empty string.
    return ExtractFileName(ExcludeTrailingDelimiter(path));
}

// Reports a failure (report flag) and answers false, or lets it propagate.
bool Fail(const std::exception& e, const char* operation, const char* message, bool report) {
    // Must be called only from inside a catch block: the bare throw rethrows the exception being
    // handled, so with report false the caller's exception leaves the method unchanged.
    if (!report) throw;
    ReportFbError(e, std::string("TDataSentakuListCtl.") + operation, message, true);
    return false;
}

TDate ParseYmd(const std::string& text) {
    int y = 0, m = 0, d = 0;
    // Accepts only three slash-separated integers in year, month, day order; any other text, or a
    // date that IsValid rejects, gives an empty TDate.
    if (std::sscanf(text.c_str(), "%d/%d/%d", &y, &m, &d) != 3) return {};
    TDate date{y, m, d};
    return date.IsValid() ? date : TDate{};
}

} // namespace

void BindDataListColumns(TFbQuery& q, const TDataListRec& rec) {
    // Prepares once and binds only the parameters the statement names. That lets one binder serve
    // the INSERT, UPDATE, COUNT and DELETE statements, whose parameter sets differ. GROUPID comes
    // from the settings, not from rec.GROUPID.
    q.Prepare();
    const auto names = q.ParamNames();
    auto has = [&](const char* n) { return std::find(names.begin(), names.end(), n) != names.end(); };
    auto text = [&](const char* n, const std::string& v) {
        if (has(n)) q.ParamByName(n).SetString(v);
    };
    auto integer = [&](const char* n, int64_t v) {
        if (has(n)) q.ParamByName(n).SetInteger(v);
    };
    auto date = [&](const char* n, const TDate& v) {
        if (has(n)) q.ParamByName(n).SetDate(v);
    };
    integer("REC", rec.REC);
    integer("ROWNO", rec.ROWNO);
    integer("GROUPID", GroupId());
    text("PASNAME", rec.PASNAME);
    text("ENTTEXT", rec.ENTTEXT);
    text("SHOUGOU", rec.SHOUGOU);
    integer("NETDRIVE", rec.NETDRIVE);
    integer("DATATYPE", rec.DATATYPE);
    integer("CODETYPE", rec.CODETYPE);
    integer("NENDO", rec.NENDO);
    date("KISHU", rec.KISHU);
    date("KIMATU", rec.KIMATU);
    integer("DATALOCK", rec.DATALOCK);
    integer("KYOYULOCK", rec.KYOYULOCK);
    integer("TANTOU", rec.TANTOU);
    integer("VER_MAJOR", rec.VER_MAJOR);
    integer("VER_MINOR1", rec.VER_MINOR1);
    integer("VER_MINOR2", rec.VER_MINOR2);
    text("VER_TEXT", rec.VER_TEXT);
    integer("UPDATE_LOCK", rec.UPDATE_LOCK);
    integer("GASSAN", rec.GASSAN);
    text("DATACODE", rec.DATACODE);
    integer("DATA_STATUS", rec.DATA_STATUS);
    text("YOBI1", rec.YOBI1);
    text("YOBI2", rec.YOBI2);
    text("YOBI3", rec.YOBI3);
}

TDataListRec ReadDataListColumns(const TFbQuery& q) {
    TDataListRec r;
    r.REC = q.FieldByName("REC").AsInteger();
    // ROWNO, NETDRIVE and KYOYULOCK are optional and default to 0 when the statement does not
    // select them; every other column is read unconditionally.
    r.ROWNO = q.HasField("ROWNO") ? q.FieldByName("ROWNO").AsInteger() : 0;
    r.GROUPID = GroupId();
    r.DATACODE = q.FieldByName("DATACODE").AsString();
    r.ENTTEXT = q.FieldByName("ENTTEXT").AsString();
    r.SHOUGOU = q.FieldByName("SHOUGOU").AsString();
    r.NENDO = q.FieldByName("NENDO").AsInteger();
    r.KISHU = q.FieldByName("KISHU").AsDate();
    r.KIMATU = q.FieldByName("KIMATU").AsDate();
    r.KikanText = FormatPeriodText(r.KISHU, r.KIMATU);
    r.NETDRIVE = q.HasField("NETDRIVE") ? q.FieldByName("NETDRIVE").AsInteger() : 0;
    r.PASNAME = q.FieldByName("PASNAME").AsString();
    r.DATATYPE = q.FieldByName("DATATYPE").AsInteger();
    r.CODETYPE = q.FieldByName("CODETYPE").AsInteger();
    r.DATALOCK = q.FieldByName("DATALOCK").AsInteger();
    r.KYOYULOCK = q.HasField("KYOYULOCK") ? q.FieldByName("KYOYULOCK").AsInteger() : 0;
    r.TANTOU = q.FieldByName("TANTOU").AsInteger();
    r.VER_MAJOR = q.FieldByName("VER_MAJOR").AsInteger();
    r.VER_MINOR1 = q.FieldByName("VER_MINOR1").AsInteger();
    r.VER_MINOR2 = q.FieldByName("VER_MINOR2").AsInteger();
    r.VER_TEXT = q.FieldByName("VER_TEXT").AsString();
    r.UPDATE_LOCK = q.FieldByName("UPDATE_LOCK").AsInteger();
    r.GASSAN = static_cast<uint8_t>(q.FieldByName("GASSAN").AsInteger());
    r.DATA_STATUS = static_cast<uint8_t>(q.FieldByName("DATA_STATUS").AsInteger());
    r.YOBI1 = q.FieldByName("YOBI1").AsString();
    r.YOBI2 = q.FieldByName("YOBI2").AsString();
    r.YOBI3 = q.FieldByName("YOBI3").AsString();
    r.DispText = r.ENTTEXT;
    // A child row is shown with its two-digit row number: ROWNO 3 gives "03 " before the name.
    // Parents show the name alone.
    if (r.ROWNO > 0) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.2d ", r.ROWNO);
        r.DispText = buf + r.ENTTEXT;
    }
    return r;
}

// GASSAN 0, 1 and 2 mark parent rows, and only 1 and 2 have children; elsewhere in this file
// GASSAN 10 marks a child row.
bool IsParentKind(int gassan) {
    return gassan == 0 || gassan == 1 || gassan == 2;
}
bool HasChildrenKind(int gassan) {
    return gassan == 1 || gassan == 2;
}
// A slot counts as free when its name is empty or is either of the two placeholder names.
bool IsFreeSlotName(const std::string& entText) {
    return entText.empty() || entText == "空き領域" || entText == "新しい領域";
}

void TDataSentakuListCtl::ClearList() {
    list_.clear();
    children_.clear();
}

void TDataSentakuListCtl::SetDataPlace(int dataPlace) {
    // A data place applies only in the server kinds and only when positive. Anything else becomes
    // 0, which means DATALIST with no DATAPLACEREC filter; SetDataPlace(3) outside the server
    // kinds gives 0.
    dataPlace_ = ServerKind() && dataPlace > 0 ? dataPlace : 0;
}

const char* TDataSentakuListCtl::TableName() const {
    return dataPlace_ > 0 ? "DATALIST_EX" : "DATALIST";
}

std::string TDataSentakuListCtl::MakeLocalPath(const TDataListRec& rec) {
    // Rows that are not shared (NETDRIVE other than 1) or have no folder use their PASNAME without
    // the trailing delimiter. A shared row uses a numbered working folder below the system folder:
    // REC 7 gives "0007", and a child row adds its own folder name, so a PASNAME ending in "sub"
    // gives 0007 followed by sub. "%.4d" pads only: REC 12345 gives five digits.
    std::string path = ExcludeTrailingDelimiter(rec.PASNAME);
    if (rec.NETDRIVE != 1 || rec.PASNAME.empty()) return path;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.4d", rec.REC);
    path = JoinPath(AppSettings().systemFolder, buf);
    if (rec.GASSAN == 10) path = JoinPath(path, LastFolderName(rec.PASNAME));
    return path;
}

bool TDataSentakuListCtl::Execute(bool kyoyuLockOnly, int sortKind, bool descending) {
    // Throws before clearing, so an invalid sort kind leaves the current list as it was.
    if (sortKind < 1 || sortKind > 7)
        throw std::invalid_argument("TDataSentakuListCtl.Execute: unknown sort kind");
    ClearList();
    // On a shared drive the list stays empty and the call still succeeds.
    if (sharedDrive) return true;
    // The KYOYULOCK filter applies only outside the server kinds.
    if (ServerKind()) kyoyuLockOnly = false;
    // Sorting by REC lists named and free slots together. Sorting by a column lists the named rows
    // sorted first and the free slots after them by number, because free slots have no column
    // values to sort on.
    const bool byColumn = sortKind >= 2;
    const std::string table = TableName();
    // Each filter starts with AND because it follows the GROUPID condition; bindFilters must run
    // after the last AddSQL, since Uses prepares the statement.
    auto addFilters = [&](TFbQuery& q) {
        if (kyoyuLockOnly) q.AddSQL("AND (KYOYULOCK<>1)");
        if (nendoFilter > 0) q.AddSQL("AND (NENDO=:NENDO)");
        if (!shougouFilter.empty()) q.AddSQL("AND (SHOUGOU=:SHOUGOU)");
        if (dataPlace_ > 0) q.AddSQL("AND (DATAPLACEREC=:DATAPLACEREC)");
    };
    auto bindFilters = [&](TFbQuery& q) {
        q.ParamByName("GROUPID").SetInteger(GroupId());
        SetIf(q, "NENDO", nendoFilter);
        if (Uses(q, "SHOUGOU")) q.ParamByName("SHOUGOU").SetString(shougouFilter);
        SetIf(q, "DATAPLACEREC", dataPlace_);
    };
    auto loadParents = [&](TFbQuery& q) {
        bindFilters(q);
        q.Open();
        for (; !q.Eof(); q.Next())
            list_.push_back(TDataSentakuRec{LoadRow(q), 0, {}});
        q.Close();
    };
    try {
        CommitOnTheWayOut(Tr(), [&] {
            TFbQuery q(Tr());
            q.SetSQL("SELECT COUNT(REC) AS RECCNT FROM " + table);
            // The count uses the same name condition and filters as the listing, so the
            // reservation fits it.
            q.AddSQL(nameFilter == kNamedRows   ? "WHERE (GROUPID=:GROUPID) AND (ENTTEXT<>'')"
                     : nameFilter == kFreeSlots ? "WHERE (GROUPID=:GROUPID) AND (ENTTEXT='')"
                                                : "WHERE (GROUPID=:GROUPID)");
            addFilters(q);
            bindFilters(q);
            // The count only reserves room: rows added meanwhile by another computer still come in.
            list_.reserve(static_cast<size_t>(std::max(0, Count(q))));

            // Trace of the cases: kNamedRows runs only this query with ENTTEXT<>''; kAllRows with
            // sort kind 1 runs only this one over all rows by REC; kAllRows with a column sort
            // runs it for named rows and then the free-slot query; kFreeSlots skips it.
            if (nameFilter != kFreeSlots) {
                q.SetSQL(std::string("SELECT ") + kColumns);
                q.AddSQL("FROM " + table);
                q.AddSQL("WHERE (GROUPID=:GROUPID)");
                if (nameFilter == kNamedRows || byColumn) q.AddSQL("AND (ENTTEXT<>'')");
                addFilters(q);
                q.AddSQL((descending ? kOrderDesc : kOrderAsc)[sortKind]);
                loadParents(q);
            }
            if (nameFilter == kFreeSlots || (nameFilter == kAllRows && byColumn)) {
                q.SetSQL(std::string("SELECT ") + kColumns);
                q.AddSQL("FROM " + table);
                q.AddSQL("WHERE (GROUPID=:GROUPID)");
                q.AddSQL("AND (ENTTEXT='')");
                addFilters(q);
                // Sort kind 5 keeps the free slots in folder order; every other kind lists them by
                // number.
                if (sortKind == 5)
                    q.AddSQL(descending ? "ORDER BY PASNAME DESC,REC DESC" : "ORDER BY PASNAME,REC");
                else
                    q.AddSQL(descending ? "ORDER BY REC DESC" : "ORDER BY REC");
                loadParents(q);
            }

            // Children are read for the whole group, whatever the filters or data place; only
            // those whose REC matches a listed parent are attached below.
            q.SetSQL("SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST");
            q.AddSQL("WHERE (GROUPID=:GROUPID)");
            q.ParamByName("GROUPID").SetInteger(GroupId());
            children_.reserve(static_cast<size_t>(std::max(0, Count(q))));
            q.SetSQL(std::string("SELECT ") + kChildColumns);
            q.AddSQL("FROM CHILD_DATALIST");
            q.AddSQL("WHERE (GROUPID=:GROUPID)");
            q.AddSQL("ORDER BY REC,PASNAME");
            q.ParamByName("GROUPID").SetInteger(GroupId());
            q.Open();
            for (; !q.Eof(); q.Next())
                children_.push_back(LoadRow(q));
            q.Close();
        });
    } catch (const std::exception& e) {
        // An error discards any rows already loaded, so a partial list is never shown.
        ClearList();
        ReportFbError(e, "TDataSentakuListCtl.Execute", "データリストの取得に失敗しました。", true);
        return false;
    }
    // Children belong to the parent with the same REC among the rows listed.
    for (auto& parent : list_) {
        // Each listed parent gets every child with its REC, in the child query's PASNAME order,
        // and ChildCount counts them; children matching no listed parent stay only in children_.
        for (const auto& child : children_) {
            if (child.REC != parent.Rec.REC) continue;
            parent.Children.push_back(child);
            ++parent.ChildCount;
        }
    }
    return true;
}

bool TDataSentakuListCtl::GetLocalPathToData(const std::string& folder, TDataListRec& rec) {
    // In the server kinds, rec is left untouched, LocalPath included. Otherwise PASNAME starts as
    // the folder, and it stays the folder when the folder is remote, is registered itself, or
    // names no row.
    if (ServerKind()) return true;
    rec.PASNAME = folder;
    try {
        CommitOnTheWayOut(Tr(), [&] {
            if (!OnLocalDrive(folder)) return;
            const bool child = rec.GASSAN == 10;
            TFbQuery q(Tr());
            q.SetSQL(child ? "SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST"
                           : "SELECT COUNT(REC) AS RECCNT FROM DATALIST");
            q.AddSQL("WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)");
            q.ParamByName("GROUPID").SetInteger(GroupId());
            q.ParamByName("PASNAME").SetString(AsciiUpper(folder));
            // The folder is registered under its own path (matched case-insensitively via ASCII
            // upper case), so there is nothing to translate.
            if (Count(q) > 0) return;
            // A working copy: its folder names carry the row.
            const std::string last = LastFolderName(folder);
            if (!child) {
                int recNo = 0, rowNo = 0;
                // A parent's working copy path yields its row number; a number of 0 or less means
                // the path is not a working copy, and PASNAME stays the folder.
                TDM::SplitDataPath(folder, recNo, rowNo);
                if (recNo <= 0) return;
                q.SetSQL("SELECT PASNAME FROM DATALIST");
                q.AddSQL("WHERE (REC=:REC) AND (GROUPID=:GROUPID)");
                q.ParamByName("REC").SetInteger(recNo);
                q.ParamByName("GROUPID").SetInteger(GroupId());
                q.Open();
                if (!q.Eof()) rec.PASNAME = q.FieldByName("PASNAME").AsString();
                q.Close();
            } else {
                const std::string parentName =
                    LastFolderName(ExtractFileDir(ExcludeTrailingDelimiter(folder)));
                int recNo = 0;
                for (char c : parentName)
                    if (c < '0' || c > '9') return;
                if (parentName.empty() || parentName.size() > 9) return;
                recNo = std::stoi(parentName);
                q.SetSQL("SELECT PASNAME FROM CHILD_DATALIST");
                q.AddSQL("WHERE (REC=:REC) AND (GROUPID=:GROUPID)");
                q.ParamByName("REC").SetInteger(recNo);
                q.ParamByName("GROUPID").SetInteger(GroupId());
                q.Open();
                for (; !q.Eof(); q.Next()) {
                    const std::string pas = q.FieldByName("PASNAME").AsString();
                    if (LastFolderName(pas) == last) {
                        rec.PASNAME = pas;
                        break;
                    }
                }
                q.Close();
            }
        });
    } catch (const std::exception& e) {
        ReportFbError(e, "TDataSentakuListCtl.GetLocalPathToData", "", true);
        return false;
    }
    // LocalPath is rebuilt from the translated PASNAME, which is the folder itself when nothing
    // was found.
    rec.LocalPath = MakeLocalPath(rec);
    return true;
}

// With byFolder, the row is looked up by rec.LocalPath translated to its registered folder;
// otherwise by REC, plus ROWNO for a child. A row not found resets rec to a blank record and still
// answers true; false means an error that was reported.
bool TDataSentakuListCtl::GetDataListRecord(bool byFolder, TDataListRec& rec, bool report) {
    if (sharedDrive) return true;
    const std::string folder = rec.LocalPath;
    const bool child = rec.GASSAN == 10;
    const int recNo = rec.REC, rowNo = rec.ROWNO;
    std::string pasName;
    if (byFolder) {
        TDataListRec probe = rec;
        if (!GetLocalPathToData(folder, probe)) {
            // When the folder cannot be translated, rec becomes blank with that folder and the
            // call fails.
            InitDataListRec(rec, folder);
            return false;
        }
        pasName = probe.PASNAME;
    }
    try {
        bool found = false;
        CommitOnTheWayOut(Tr(), [&] {
            TFbQuery q(Tr());
            if (child) {
                q.SetSQL(std::string("SELECT ") + kChildColumns);
                q.AddSQL("FROM CHILD_DATALIST");
            } else {
                // Skipping the first four characters drops "REC," from kColumns, so parent rows
                // are read as REC, a constant 0 ROWNO and the rest, in the same shape as child
                // rows.
                q.SetSQL(std::string("SELECT REC,0 AS ROWNO,") + (kColumns + 4));
                q.AddSQL(std::string("FROM ") + TableName());
            }
            if (!byFolder) {
                q.AddSQL(child ? "WHERE (REC=:REC) AND (ROWNO=:ROWNO) AND (GROUPID=:GROUPID)"
                               : "WHERE (REC=:REC) AND (GROUPID=:GROUPID)");
            } else {
                q.AddSQL("WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)");
            }
            // Child rows have no data place; only the parent table is filtered by it.
            if (!child && dataPlace_ > 0) q.AddSQL("AND (DATAPLACEREC=:DATAPLACEREC)");
            q.ParamByName("GROUPID").SetInteger(GroupId());
            // REC and ROWNO are bound only when the WHERE clause names them, that is, in the
            // lookup by number.
            SetIf(q, "REC", recNo);
            SetIf(q, "ROWNO", rowNo);
            SetIf(q, "DATAPLACEREC", dataPlace_);
            if (Uses(q, "PASNAME")) q.ParamByName("PASNAME").SetString(AsciiUpper(pasName));
            q.Open();
            for (; !q.Eof(); q.Next()) {
                TDataListRec row = LoadRow(q);
                // Rows matching the folder case-insensitively are kept only when their computed
                // local path equals the folder without its trailing delimiter; the first such row
                // wins.
                if (byFolder && row.LocalPath != ExcludeTrailingDelimiter(folder)) continue;
                rec = row;
                found = true;
                break;
            }
            q.Close();
        });
        // Not finding a row is no error: rec is reset, keeping the searched folder in a folder
        // lookup.
        if (!found) InitDataListRec(rec, byFolder ? folder : std::string());
        return true;
    } catch (const std::exception& e) {
        return Fail(e, "GetDataListRecord", "データリストの取得に失敗しました。", report);
    }
}

bool TDataSentakuListCtl::GetDataListChildRecord(TDataSentakuRec& rec) {
    // Children are cleared first, so every early return leaves the record without children. They
    // are read only outside the server kinds, and only for parents of kind 1 or 2.
    rec.Children.clear();
    rec.ChildCount = 0;
    if (sharedDrive || ServerKind() || !HasChildrenKind(rec.Rec.GASSAN)) return true;
    try {
        CommitOnTheWayOut(Tr(), [&] {
            TFbQuery q(Tr());
            q.SetSQL("SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST");
            q.AddSQL("WHERE (REC=:REC) AND (GROUPID=:GROUPID)");
            q.ParamByName("REC").SetInteger(rec.Rec.REC);
            q.ParamByName("GROUPID").SetInteger(GroupId());
            rec.Children.reserve(static_cast<size_t>(std::max(0, Count(q))));
            q.SetSQL(std::string("SELECT ") + kChildColumns);
            q.AddSQL("FROM CHILD_DATALIST");
            q.AddSQL("WHERE (REC=:REC) AND (GROUPID=:GROUPID)");
            q.AddSQL("ORDER BY PASNAME");
            q.ParamByName("REC").SetInteger(rec.Rec.REC);
            q.ParamByName("GROUPID").SetInteger(GroupId());
            q.Open();
            for (; !q.Eof(); q.Next())
                rec.Children.push_back(LoadRow(q));
            q.Close();
        });
    } catch (const std::exception& e) {
        rec.Children.clear();
        ReportFbError(e, "TDataSentakuListCtl.GetDataListChildRecord",
                      "(子)データリストの取得に失敗しました。", true);
        return false;
    }
    // ChildCount is set only after a successful read, matching the children loaded.
    rec.ChildCount = static_cast<int32_t>(rec.Children.size());
    return true;
}

bool TDataSentakuListCtl::InsertDataListRecord(TDataListRec& rec, bool report) {
    // Rows are added only in the server kinds; elsewhere the call succeeds without writing.
    if (sharedDrive || !ServerKind()) return true;
    try {
        // The new number is MAX(REC)+1 of the current table and data place, read before the
        // insert's own transaction: a highest REC of 120 gives 121.
        const int newRec = GetDataFolderNameRaw(1);
        InTransaction(Tr(), [&] {
            TFbQuery q(Tr());
            if (dataPlace_ > 0) {
                q.SetSQL("INSERT INTO "
                         "DATALIST_EX(DATAPLACEREC,REC,GROUPID,PASNAME,ENTTEXT,SHOUGOU,NETDRIVE,DATATYPE,"
                         "CODETYPE,NENDO,KISHU,KIMATU,DATALOCK,KYOYULOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_"
                         "MINOR2,VER_TEXT,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3)");
                q.AddSQL("VALUES(:DATAPLACEREC,:REC,:GROUPID,:PASNAME,:ENTTEXT,:SHOUGOU,:NETDRIVE,:DATATYPE,:"
                         "CODETYPE,:NENDO,:KISHU,:KIMATU,:DATALOCK,:KYOYULOCK,:TANTOU,:VER_MAJOR,:VER_MINOR1,"
                         ":VER_MINOR2,:VER_TEXT,:GASSAN,:DATACODE,:DATA_STATUS,:YOBI1,:YOBI2,:YOBI3)");
            } else {
                q.SetSQL("INSERT INTO "
                         "DATALIST(REC,GROUPID,PASNAME,ENTTEXT,SHOUGOU,NETDRIVE,DATATYPE,CODETYPE,NENDO,"
                         "KISHU,KIMATU,DATALOCK,KYOYULOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,"
                         "GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3)");
                q.AddSQL("VALUES(:REC,:GROUPID,:PASNAME,:ENTTEXT,:SHOUGOU,:NETDRIVE,:DATATYPE,:CODETYPE,:"
                         "NENDO,:KISHU,:KIMATU,:DATALOCK,:KYOYULOCK,:TANTOU,:VER_MAJOR,:VER_MINOR1,:VER_"
                         "MINOR2,:VER_TEXT,:GASSAN,:DATACODE,:DATA_STATUS,:YOBI1,:YOBI2,:YOBI3)");
            }
            // A copy is bound, so rec keeps its old number if the insert fails; REC and GROUPID
            // are written back only after success.
            TDataListRec row = rec;
            row.REC = newRec;
            BindDataListColumns(q, row);
            // BindDataListColumns knows nothing of DATAPLACEREC, so it is bound here when the
            // statement names it.
            SetIf(q, "DATAPLACEREC", dataPlace_);
            q.ExecSQL();
        });
        rec.REC = newRec;
        rec.GROUPID = GroupId();
        return true;
    } catch (const std::exception& e) {
        return Fail(e, "InsertDataListRecord", "データリストの追加に失敗しました。", report);
    }
}

namespace {

// SET clause shared by the parent and child updates; REC, ROWNO and GROUPID are only matched in
// the WHERE, never changed.
constexpr const char* kSetLines[] = {
    "SET PASNAME=:PASNAME,ENTTEXT=:ENTTEXT,SHOUGOU=:SHOUGOU,NETDRIVE=:NETDRIVE,",
    "DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,NENDO=:NENDO,KISHU=:KISHU,KIMATU=:KIMATU,",
    "DATALOCK=:DATALOCK,KYOYULOCK=:KYOYULOCK,TANTOU=:TANTOU,",
    "VER_MAJOR=:VER_MAJOR,VER_MINOR1=:VER_MINOR1,VER_MINOR2=:VER_MINOR2,VER_TEXT=:VER_TEXT,",
    "UPDATE_LOCK=:UPDATE_LOCK,GASSAN=:GASSAN,DATACODE=:DATACODE,DATA_STATUS=:DATA_STATUS,YOBI1=:YOBI1,YOBI2=:"
    "YOBI2,YOBI3=:YOBI3",
};

// Removes every child row under a parent number in the group; it runs in the caller's transaction.
void DeleteChildren(int rec) {
    TFbQuery q(Tr());
    q.SetSQL("DELETE FROM CHILD_DATALIST");
    q.AddSQL("WHERE REC=:REC AND GROUPID=:GROUPID");
    q.ParamByName("REC").SetInteger(rec);
    q.ParamByName("GROUPID").SetInteger(GroupId());
    q.ExecSQL();
}

} // namespace

bool TDataSentakuListCtl::UpdateDataListRecord(const TDataListRec& rec, bool report) {
    if (sharedDrive) return true;
    // A record with REC 0 or a blank folder is refused without a message.
    if (rec.REC == 0 || TrimWide(rec.PASNAME).empty()) return false;
    // Child rows are written to CHILD_DATALIST, and only parent rows go on to the shared-drive
    // mirror.
    if (rec.GASSAN == 10) return UpdateDataListChildRecord(rec, report);
    try {
        InTransaction(Tr(), [&] {
            TFbQuery q(Tr());
            q.SetSQL(std::string("UPDATE ") + TableName());
            for (const char* line : kSetLines)
                q.AddSQL(line);
            q.AddSQL("WHERE (REC=:REC) AND (GROUPID=:GROUPID)");
            if (dataPlace_ > 0) q.AddSQL("AND (DATAPLACEREC=:DATAPLACEREC)");
            BindDataListColumns(q, rec);
            SetIf(q, "DATAPLACEREC", dataPlace_);
            q.ExecSQL();
            // An emptied slot takes its distributed data sets with it.
            if (rec.SHOUGOU.empty() && rec.KISHU.IsNull() && rec.KIMATU.IsNull()) DeleteChildren(rec.REC);
        });
    } catch (const std::exception& e) {
        return Fail(e, "UpdateDataListRecord", "データリストの更新に失敗しました。", report);
    }
    // A shared data set keeps the mirror of its drive in step.
    return rec.NETDRIVE != 1 || UpdateServerDataListRecord(rec, true, report);
}

// Inserts or updates depending on whether the child row exists, both in one transaction. SetSQL
// replaces the statement, so its columns are bound again after the choice.
bool TDataSentakuListCtl::UpdateDataListChildRecord(const TDataListRec& rec, bool report) {
    if (sharedDrive) return true;
    try {
        InTransaction(Tr(), [&] {
            TFbQuery q(Tr());
            q.SetSQL("SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST");
            q.AddSQL("WHERE REC=:REC AND ROWNO=:ROWNO AND GROUPID=:GROUPID");
            BindDataListColumns(q, rec);
            if (Count(q) == 0) {
                q.SetSQL("INSERT INTO "
                         "CHILD_DATALIST(REC,ROWNO,GROUPID,ENTTEXT,SHOUGOU,PASNAME,NETDRIVE,DATATYPE,"
                         "CODETYPE,NENDO,");
                q.AddSQL("KISHU,KIMATU,DATALOCK,TANTOU,VER_MAJOR,VER_MINOR1,VER_MINOR2,VER_TEXT,KYOYULOCK,"
                         "UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS,YOBI1,YOBI2,YOBI3)");
                q.AddSQL("VALUES(:REC,:ROWNO,:GROUPID,:ENTTEXT,:SHOUGOU,:PASNAME,:NETDRIVE,:DATATYPE,:"
                         "CODETYPE,:NENDO,");
                q.AddSQL(":KISHU,:KIMATU,:DATALOCK,:TANTOU,:VER_MAJOR,:VER_MINOR1,:VER_MINOR2,:VER_TEXT,:"
                         "KYOYULOCK,:UPDATE_LOCK,:GASSAN,:DATACODE,:DATA_STATUS,:YOBI1,:YOBI2,:YOBI3)");
            } else {
                q.SetSQL("UPDATE CHILD_DATALIST");
                for (const char* line : kSetLines)
                    q.AddSQL(line);
                q.AddSQL("WHERE REC=:REC AND ROWNO=:ROWNO AND GROUPID=:GROUPID");
            }
            BindDataListColumns(q, rec);
            q.ExecSQL();
        });
        return true;
    } catch (const std::exception& e) {
        return Fail(e, "UpdateDataListChildRecord", "(子)データリストの更新に失敗しました。", report);
    }
}

bool TDataSentakuListCtl::DeleteDataListRecord(const TDataListRec& rec, bool report) {
    if (sharedDrive) return true;
    // Outside the server kinds a child row is deleted from CHILD_DATALIST; in the server kinds
    // every row goes through the parent delete.
    if (!ServerKind() && rec.GASSAN == 10) return DeleteDataListChildRecord(rec, report);
    try {
        InTransaction(Tr(), [&] {
            TFbQuery q(Tr());
            q.SetSQL(std::string("DELETE FROM ") + TableName());
            // Permanent slots 1..capacity are emptied, never deleted.
            q.AddSQL("WHERE (PASNAME=:PASNAME) AND (REC>:REC) AND (GROUPID=:GROUPID)");
            if (dataPlace_ > 0) q.AddSQL("AND (DATAPLACEREC=:DATAPLACEREC)");
            q.ParamByName("PASNAME").SetString(rec.PASNAME);
            // The capacity is bound as the REC bound, so only rows numbered above it are deleted:
            // with a capacity of 100, a matching row 101 goes and a row 50 stays.
            q.ParamByName("REC").SetInteger(ProductInfo().dataListCnt);
            q.ParamByName("GROUPID").SetInteger(GroupId());
            SetIf(q, "DATAPLACEREC", dataPlace_);
            q.ExecSQL();
            // Children are removed only when a row was actually deleted, and only for the standard
            // place's table; they are removed under rec.REC.
            if (q.RowsAffected() > 0 && dataPlace_ == 0) DeleteChildren(rec.REC);
        });
        return true;
    } catch (const std::exception& e) {
        return Fail(e, "DeleteDataListRecord", "データリストの削除に失敗しました。", report);
    }
}

bool TDataSentakuListCtl::DeleteDataListChildRecord(const TDataListRec& rec, bool report) {
    if (sharedDrive) return true;
    try {
        InTransaction(Tr(), [&] {
            // A row number of 0 or less removes all children of the parent at once.
            if (rec.ROWNO <= 0) {
                DeleteChildren(rec.REC);
                return;
            }
            TFbQuery q(Tr());
            q.SetSQL("DELETE FROM CHILD_DATALIST");
            q.AddSQL("WHERE REC=:REC AND ROWNO=:ROWNO AND GROUPID=:GROUPID");
            BindDataListColumns(q, rec);
            q.ExecSQL();
        });
        return true;
    } catch (const std::exception& e) {
        return Fail(e, "DeleteDataListChildRecord", "(子)データリストの削除に失敗しました。", report);
    }
}

// The highest REC of the group in the current table and data place, plus the increment; no row
// counts as 0. Database errors propagate. GetDataFolderName reports them and answers -1.
int TDataSentakuListCtl::GetDataFolderNameRaw(int increment) {
    int result = 0;
    CommitOnTheWayOut(Tr(), [&] {
        TFbQuery q(Tr());
        q.SetSQL(std::string("SELECT MAX(REC) AS RECMAX FROM ") + TableName());
        q.AddSQL("WHERE (GROUPID=:GROUPID)");
        if (dataPlace_ > 0) q.AddSQL("AND (DATAPLACEREC=:DATAPLACEREC)");
        q.ParamByName("GROUPID").SetInteger(GroupId());
        SetIf(q, "DATAPLACEREC", dataPlace_);
        q.Open();
        result = (q.Eof() ? 0 : q.FieldByName("RECMAX").AsInteger()) + increment;
        q.Close();
    });
    return result;
}

int TDataSentakuListCtl::GetDataFolderName(int increment) {
    try {
        return GetDataFolderNameRaw(increment);
    } catch (const std::exception& e) {
        ReportFbError(e, "TDataSentakuListCtl.GetDataFolderName", "最大のレコー番号の取得に失敗しました。",
                      true);
        return -1;
    }
}

// The folder is matched case-insensitively (ASCII upper case) in the current table and data place;
// an error is reported and answers false, the same as "not registered".
bool TDataSentakuListCtl::IsDataPathToroku(const std::string& folder) {
    int n = 0;
    try {
        CommitOnTheWayOut(Tr(), [&] {
            TFbQuery q(Tr());
            q.SetSQL(std::string("SELECT COUNT(REC) AS RECCNT FROM ") + TableName());
            q.AddSQL("WHERE (GROUPID=:GROUPID) AND (UPPER(PASNAME)=:PASNAME)");
            if (dataPlace_ > 0) q.AddSQL("AND (DATAPLACEREC=:DATAPLACEREC)");
            q.ParamByName("GROUPID").SetInteger(GroupId());
            q.ParamByName("PASNAME").SetString(AsciiUpper(folder));
            SetIf(q, "DATAPLACEREC", dataPlace_);
            n = Count(q);
        });
    } catch (const std::exception& e) {
        ReportFbError(e, "TDataSentakuListCtl.IsDataPathToroku", "データリストの登録チェックに失敗しました。",
                      true);
        return false;
    }
    return n > 0;
}

bool TDataSentakuListCtl::ConvLocalPathToSharePath(const std::string& folder, std::string& sharePath,
                                                   int& netDrive, int& kyoyuLock) {
    // The outputs start as the folder itself with zero flags. A blank folder answers false; the
    // server kinds answer true with these values.
    sharePath = folder;
    netDrive = 0;
    kyoyuLock = 0;
    if (TrimWide(folder).empty()) return false;
    if (ServerKind()) return true;
    try {
        CommitOnTheWayOut(Tr(), [&] {
            // When the network form cannot be found, the folder stands for itself and is treated
            // as local.
            const std::string unc = [&] {
                try {
                    return FileRoutines::UncPath(folder);
                } catch (const std::exception&) {
                    return folder;
                }
            }();
            TFbQuery q(Tr());
            q.SetSQL("SELECT COUNT(REC) AS RECCNT FROM DATALIST");
            q.AddSQL("WHERE (GROUPID=:GROUPID1) AND (UPPER(PASNAME)=:PASNAME1)");
            q.AddSQL("UNION");
            q.AddSQL("SELECT COUNT(REC) AS RECCNT FROM CHILD_DATALIST");
            q.AddSQL("WHERE (GROUPID=:GROUPID2) AND (UPPER(PASNAME)=:PASNAME2)");
            q.ParamByName("GROUPID1").SetInteger(GroupId());
            q.ParamByName("GROUPID2").SetInteger(GroupId());
            q.ParamByName("PASNAME1").SetString(AsciiUpper(unc));
            q.ParamByName("PASNAME2").SetString(AsciiUpper(unc));
            // Each SELECT of the UNION yields one count row; only whether the total is zero is
            // used.
            int sum = 0;
            q.Open();
            for (; !q.Eof(); q.Next())
                sum += q.FieldByName("RECCNT").AsInteger();
            q.Close();
            // A folder registered in either table, or one on a network share, keeps itself as the
            // share path.
            if (sum != 0 || unc != folder) return;
            // A working copy of shared data: the path names the row and the child folder.
            int recNo = 0, rowNo = 0;
            // The local folder must be a path of the kind MakeLocalPath builds, from which
            // SplitDataPath takes the parent's REC and a child's row number; no matching parent
            // row leaves the outputs as set at the start.
            TDM::SplitDataPath(folder, recNo, rowNo);
            q.SetSQL("SELECT REC,PASNAME,NETDRIVE,KYOYULOCK FROM DATALIST");
            q.AddSQL("WHERE (REC=:REC) AND (GROUPID=:GROUPID)");
            q.ParamByName("REC").SetInteger(recNo);
            q.ParamByName("GROUPID").SetInteger(GroupId());
            q.Open();
            if (!q.Eof()) {
                sharePath = q.FieldByName("PASNAME").AsString();
                // The child folder keeps its own name below the shared parent.
                if (rowNo > 0) sharePath = JoinPath(sharePath, LastFolderName(folder));
                netDrive = q.FieldByName("NETDRIVE").AsInteger();
                kyoyuLock = q.FieldByName("KYOYULOCK").AsInteger();
            }
            q.Close();
        });
    } catch (const std::exception& e) {
        ReportFbError(e, "TDataSentakuListCtl.ConvLocalPathToSharePath", "", true);
        return false;
    }
    return true;
}

// Matches the folder exactly, case included, in the current table and data place; no row gives 0,
// and errors propagate to the caller.
int TDataSentakuListCtl::GetRecByPasName(const std::string& folder) {
    int rec = 0;
    CommitOnTheWayOut(Tr(), [&] {
        TFbQuery q(Tr());
        q.SetSQL(std::string("SELECT REC FROM ") + TableName());
        q.AddSQL("WHERE (PASNAME=:PASNAME) AND (GROUPID=:GROUPID)");
        if (dataPlace_ > 0) q.AddSQL("AND (DATAPLACEREC=:DATAPLACEREC)");
        q.ParamByName("PASNAME").SetString(folder);
        q.ParamByName("GROUPID").SetInteger(GroupId());
        SetIf(q, "DATAPLACEREC", dataPlace_);
        q.Open();
        if (!q.Eof()) rec = q.FieldByName("REC").AsInteger();
        q.Close();
    });
    return rec;
}

// Answers 1 after reading the row and its children, and 0 with a blank record otherwise.
// ConvLocalPathToSharePath has already reported its own errors, and on failure leaves the folder
// as the share path.
int TDataSentakuListCtl::GetSentakuRecFromPath(const std::string& folder, TDataSentakuRec& rec) {
    rec = TDataSentakuRec{};
    InitDataListRec(rec.Rec, std::string());
    rec.Rec.LocalPath = folder;
    std::string share;
    int netDrive = 0, kyoyuLock = 0;
    ConvLocalPathToSharePath(folder, share, netDrive, kyoyuLock);
    rec.Rec.PASNAME = share;
    rec.Rec.NETDRIVE = netDrive;
    rec.Rec.KYOYULOCK = kyoyuLock;
    int recNo = 0, rowNo = 0;
    try {
        if (!ServerKind())
            TDM::SplitDataPath(folder, recNo, rowNo);
        else
            recNo = GetRecByPasName(rec.Rec.PASNAME);
        // When the path gives no number, the row is looked up by its share path instead.
        if (recNo == 0) recNo = GetRecByPasName(rec.Rec.PASNAME);
    } catch (const std::exception& e) {
        ReportFbError(e, "TDataSentakuListCtl.GetSentakuRecFromPath", "データリストの取得に失敗しました。",
                      true);
        recNo = 0;
    }
    if (recNo <= 0) {
        rec = TDataSentakuRec{};
        InitDataListRec(rec.Rec, std::string());
        return 0;
    }
    rec.Rec.REC = recNo;
    // ROWNO 0 and GASSAN 0 make GetDataListRecord read the parent table by number.
    rec.Rec.ROWNO = 0;
    rec.Rec.GASSAN = 0;
    if (!GetDataListRecord(false, rec.Rec, true)) return 0;
    GetDataListChildRecord(rec);
    return 1;
}

void TDataSentakuListCtl::InitDataListRec(TDataListRec& rec, const std::string& folder) {
    // A blank record: NENDO 1, the settings' group, and a LocalPath equal to the folder without
    // its trailing delimiter, since NETDRIVE is 0.
    rec = TDataListRec{};
    rec.GROUPID = GroupId();
    rec.NENDO = 1;
    rec.PASNAME = folder;
    rec.LocalPath = MakeLocalPath(rec);
}

void TDataSentakuListCtl::SetDataListRecFromInfo(const TDataInfomationRec& info, TDataListRec& rec) {
    // REC, PASNAME, NETDRIVE, the locks and DATA_STATUS are left as they were; dates that ParseYmd
    // rejects become empty.
    rec.ENTTEXT = info.dataName;
    rec.DispText = info.dataName;
    rec.DATACODE = info.code;
    rec.SHOUGOU = info.shougou;
    rec.NENDO = info.nendo;
    rec.KISHU = ParseYmd(info.kishu);
    rec.KIMATU = ParseYmd(info.kimatu);
    rec.KikanText = FormatPeriodText(rec.KISHU, rec.KIMATU);
    rec.DATATYPE = info.dataKbn;
    rec.CODETYPE = info.codeKbn;
    rec.TANTOU = info.tanto;
    rec.VER_MAJOR = info.verMajor;
    rec.VER_MINOR1 = info.verMinor1;
    rec.VER_MINOR2 = info.verMinor2;
    rec.VER_TEXT = info.verText;
    rec.UPDATE_LOCK = info.updateLock;
    rec.GASSAN = info.gassanKbn;
}

void TDataSentakuListCtl::RenumberDataList() {
    // Runs only in the server kinds. It closes the gaps among the rows above capacity by
    // renumbering them consecutively from capacity+1; errors propagate.
    if (sharedDrive || !ServerKind()) return;
    InTransaction(Tr(), [&] {
        std::vector<int> recs;
        TFbQuery q(Tr());
        q.SetSQL(std::string("SELECT REC FROM ") + TableName());
        q.AddSQL("WHERE (REC>:REC) AND (GROUPID=:GROUPID)");
        if (dataPlace_ > 0) q.AddSQL("AND (DATAPLACEREC=:DATAPLACEREC)");
        q.AddSQL("ORDER BY REC");
        q.ParamByName("REC").SetInteger(ProductInfo().dataListCnt);
        q.ParamByName("GROUPID").SetInteger(GroupId());
        SetIf(q, "DATAPLACEREC", dataPlace_);
        q.Open();
        for (; !q.Eof(); q.Next())
            recs.push_back(q.FieldByName("REC").AsInteger());
        q.Close();
        TFbQuery u(Tr());
        u.SetSQL(std::string("UPDATE ") + TableName() + " SET REC=:NEWREC");
        u.AddSQL("WHERE (REC=:OLDREC) AND (GROUPID=:GROUPID)");
        if (dataPlace_ > 0) u.AddSQL("AND (DATAPLACEREC=:DATAPLACEREC)");
        // The distributed data sets of the standard place hang on their parent's number: they move
        // with it. Children left under a number no parent holds are nobody's and make room first.
        const bool withChildren = dataPlace_ == 0;
        TFbQuery dropOrphans(Tr());
        TFbQuery moveChildren(Tr());
        if (withChildren) {
            // Children already under the target number belong to no parent, since that number was
            // free. They are deleted before the move so they do not mix with the parent's own
            // children.
            dropOrphans.SetSQL("DELETE FROM CHILD_DATALIST");
            dropOrphans.AddSQL("WHERE (REC=:REC) AND (GROUPID=:GROUPID)");
            moveChildren.SetSQL("UPDATE CHILD_DATALIST SET REC=:NEWREC");
            moveChildren.AddSQL("WHERE (REC=:OLDREC) AND (GROUPID=:GROUPID)");
        }
        // With a capacity of 100 and rows 101, 104 and 110, 101 stays, 104 becomes 102 and 110
        // becomes 103. The REC order guarantees that a target number is never held by a row not
        // yet moved, since every later row has a higher number.
        int expected = ProductInfo().dataListCnt + 1;
        for (int old : recs) {
            if (old != expected) {
                u.ParamByName("NEWREC").SetInteger(expected);
                u.ParamByName("OLDREC").SetInteger(old);
                u.ParamByName("GROUPID").SetInteger(GroupId());
                SetIf(u, "DATAPLACEREC", dataPlace_);
                u.ExecSQL();
                if (withChildren) {
                    dropOrphans.ParamByName("REC").SetInteger(expected);
                    dropOrphans.ParamByName("GROUPID").SetInteger(GroupId());
                    dropOrphans.ExecSQL();
                    moveChildren.ParamByName("NEWREC").SetInteger(expected);
                    moveChildren.ParamByName("OLDREC").SetInteger(old);
                    moveChildren.ParamByName("GROUPID").SetInteger(GroupId());
                    moveChildren.ExecSQL();
                }
            }
            ++expected;
        }
    });
}

} // namespace shosei
