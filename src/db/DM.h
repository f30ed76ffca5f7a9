#pragma once
// The database module: the one place through which the program reaches the accounting databases —
// the system database of the installation and the user database of the data set that is open. It forms
// the database names for a local or a server installation, supplies the login, keeps the transaction
// discipline (an operation starts and ends only the transaction it found inactive), and reports every
// database failure through the error reporter.
#include "core/Reply.h"
#include "db/AccInfo.h"
#include "db/AccReg.h"
#include "db/FbDatabase.h"
#include "db/FbQuery.h"
#include "db/QueryReadAhead.h"

#include <functional>
#include <memory>
#include <string>

namespace shosei {

class TDM {
public:
    TDM();
    ~TDM();
    TDM(const TDM&) = delete;
    TDM& operator=(const TDM&) = delete;

    // File names of the databases.
    static constexpr const char* kSystemDbFile = "qvaccdef.fdb";
    static constexpr const char* kUserDbFile = "qvacc.fdb";
    static constexpr const char* kFileManDbFile = "qvfileman.fdb";

    TFbDatabase IBDatabaseDEF;
    TFbTransaction IBTransactionDEF{IBDatabaseDEF, {"read_committed", "rec_version", "nowait"}};
    TFbDatabase IBDatabaseDAT;
    TFbTransaction IBTransactionDAT{IBDatabaseDAT, {"read_committed", "rec_version", "nowait"}};
    TFbTransaction IBTransactionDATSS{IBDatabaseDAT, {"concurrency", "nowait"}};
    TFbTransaction IBTransactionDATStable{IBDatabaseDAT, {"write", "consistency"}};
    TFbDatabase IBFileMan;
    TFbTransaction IBTransFileMan{IBFileMan, {"read_committed", "rec_version", "nowait"}};

    // The name of database file `file` in `folder` on `host`: the plain path for a local installation,
    // "host:path" in the server kinds (whatever the host, 127.0.0.1 included).
    static std::string DatabaseName(const std::string& host, const std::string& folder,
                                    const std::string& file);

    bool fnAccDefConnected(const std::string& host, bool showErrors);
    // Connects the file-manager database of the system folder when its file is there: yes connected, no
    // the file is not there, unknown (with the message, not shown) when its presence could not be asked
    // (the server did not answer) or the connection failed. In the server kinds the server is asked.
    TReply fnFileManConnected(const std::string& host);
    bool fnAccDatConnected(const std::string& host, const std::string& folder, bool recordOpening);
    // Connects the folder's user database only to read what the data set is and who holds it (the
    // status reads of every program): the attachment carries the process name kStatusReadProcess, by
    // which the in-use check tells it from an attachment that works on the data set. Never records.
    bool fnAccDatConnectedToRead(const std::string& host, const std::string& folder);
    bool fnAccDatDisconnect(const std::string& folder, bool recordClosing, bool updateDataList);
    // Records the folder's data set as opened by this program (what fnAccDatConnected does with its
    // recording flag), for a caller that connected without recording and checked the data set first.
    void RecordOpened(const std::string& folder);

    // A read run ahead on a connection of its own to the user database (see db/QueryReadAhead.h). It
    // belongs to that database: connecting another one or disconnecting stops it.
    std::unique_ptr<TQueryReadAhead> userDbReadAhead;
    // Is the system (kind 0) or user (kind 1) database of the folder attached by anybody on the server;
    // unknown (reported, and with the message) when the server can't tell. Another program's status read
    // counts too: AccDatWorkedOnElsewhere tells them apart.
    TReply AccDatInConnection(int kind, const std::string& host, bool keepOwnConnection,
                              const std::string& folder);
    // Does any other attachment of the open user database work on it: one that is neither this one nor a
    // status read (of this program or another). Asked of the database itself (MON$ATTACHMENTS); unknown
    // (reported, and with the message) when it can't be asked.
    TReply AccDatWorkedOnElsewhere();
    // The process name of the status reads' attachments.
    static constexpr const char* kStatusReadProcess = "shosei-rendo status read";
    bool AccDatDropDatabase(const std::string& host, const std::string& folder);
    // Full validation of a database file; protocol 0 TCP (with host), 3 local. Yes: sound; no: the
    // validation found damage; unknown (with the message): it could not be run (refused, unreachable,
    // the file missing or held by another program).
    TReply ValidateAccDat(int protocol, const std::string& host, const std::string& path);
    // The damage check of a data set (when the operator's setting asks for it, or always): 1 sound or not
    // checked, 0 damaged, -1 the check could not be run.
    int CheckDataDamage(const std::string& host, const std::string& folder, bool always, bool silent);

    // A file operation the database server performs ("FEXIST", "FCOPY", "FDEL", "DEXIST", "MKDIR",
    // "RMDIR"); true when the server reports success. Needs the server's file procedures. A failure to
    // ask is shown to the user and gives false.
    bool ServerFileOperation(const std::string& mode, const std::string& path1,
                             const std::string& path2 = {});
    // The same as a three-way answer: yes, no, or unknown with the message ("サーバーへのファイル操作
    // (...)に失敗しました。" and the reason) when the server could not be asked. The failure is logged,
    // not shown: the caller shows it in its own context.
    TReply AskServerFileOperation(const std::string& mode, const std::string& path1,
                                  const std::string& path2 = {});
    // Is there a folder / a regular file at the path: asked here for a local installation, of the server
    // otherwise. Unknown (with the message, not shown) when that can't be told.
    TReply AskDExist(const std::string& path);
    TReply AskFExist(const std::string& path);
    // Directory and file operations: done here for a local installation, by the server otherwise.
    bool DExist(const std::string& path);
    bool MkDir(const std::string& path);
    bool RmDir(const std::string& path);
    bool FExist(const std::string& path);
    bool FDel(const std::string& path);
    bool FCopy(const std::string& from, const std::string& to);
    bool FMove(const std::string& from, const std::string& to);

    // Backup of the database file `database` into the backup file `target`, and restore of the backup
    // file `backupFile` over the database file `database` (the rows of OPINF are deleted afterwards).
    // They run through the Firebird services: the embedded service manager for a local installation,
    // the installation's server in the server kinds (paths are then the server's). The service's log goes
    // to "gbak.log" of the work folder. Failures are shown; the result is false then.
    bool BackupFDB(const std::string& database, const std::string& target);
    bool RestoreFDB(const std::string& backupFile, const std::string& database);

    // Routines the application registers: the data-damage check and the processing launcher.
    std::function<int(const std::string& host, const std::string& folder, bool silent)> dataDamageCheck;
    std::function<void(const std::string& name, int mode, const std::string& params)> syoriLauncher;
    // The data information record of a data folder (read, state set, written back): called when a data
    // set is opened or closed, and to copy the record into the data list.
    std::function<void(const std::string& folder)> onRecordOpened;
    std::function<void(const std::string& folder, bool writeBack)> onRecordClosed;
    std::function<void(const std::string& folder)> onUpdateDataList;
    // Reads the operator's "データ破損チェック区" setting (1: check); without it the check runs.
    std::function<int()> damageCheckSetting;

    // A query on "ACCDEF" (the system database) or "ACCDAT" (the user database; with snapshot true in the
    // snapshot transaction). Never null.
    std::unique_ptr<TFbQuery> CreateAccQuery(const std::string& dbName, bool snapshot = false);
    TFbTransaction& TransactionOf(const std::string& dbName, bool snapshot = false);

    // The default user data folder (the operator's data folder, then the selected one).
    std::string DefaultUserDataFolder() const;

    // ---------------------------------------------------------------------------------------------
    // Company information and operator settings
    // ---------------------------------------------------------------------------------------------
    // Loads the company information of the open user database into AccInfo(). False after a failure
    // (reported); the caller then stops working with the data set.
    bool fnGetAccInfo();
    // Reads the operator's settings into SysDef() (creating the SYSDEF row and its SYSREG defaults when
    // missing); the operator's DataDir becomes the user data folder. False after a reported failure.
    bool fnGetSysDef();
    // fnGetSysDef and then LoadGengo, the two readers of a logon, in one transaction of the system
    // database. False after a reported failure (nothing of it is kept).
    bool LoadOperatorSettings();
    // Writes the operator's settings back (SYSDEF and the operator's own SYSREG settings).
    bool fnPutSysDef();
    // A typed operator setting; the row is created with the default text when missing. "論理" is true only
    // for the exact text "TRUE". After a reported failure: the default text converted by the type.
    TRegValue funcGetSysReg(const std::string& typeName, const std::string& code, int opCode,
                            const std::string& defaultText);
    TRegValue funcGetSysReg(const std::string& typeName, const std::string& code,
                            const std::string& defaultText);
    // Stores a typed operator setting into its existing row (a missing row is not created).
    void funcPutSysReg(const std::string& code, const std::string& typeName, int opCode,
                       const TRegValue& value);
    // Deletes this operator's logon row.
    void DeleteLogonInfo();
    // One column of ACCTOTALNAME for a total code. The column must be one of the table's columns;
    // anything else is refused (reported, empty result).
    std::string fnGetAccTotalName(const std::string& kgroup, const std::string& column);
    bool IsIryouHoujinData() const;
    // Names of a data type and of a code type within it; EDataTypeError for a type this program cannot
    // handle. The two-argument GetDataTypeName joins both names with "／".
    static std::string GetDataTypeName(int dataType);
    static std::string GetCodeTypeName(int dataType, int codeType);
    static std::string GetDataTypeName(int dataType, int codeType);
    // Does the operator have a facility to work in; the facility chosen (its name; code, business kind
    // and colour go to AccInfo()).
    bool fnGetExistsOpeDefSisetu();
    std::string GetOpeDefSisetu();
    // "major.minor.release" of the user database; "0.0.0" after a failure.
    std::string fnGetDataBaseVer();
    bool fnExistence_Table(const std::string& table);
    bool fnExistence_Field(const std::string& table, const std::string& field);
    // Journal counts of a facility (blank: the whole company): valid entries, corrected and deleted
    // entries, and both. -1 after a failure.
    int GetYukouSiwakeCount(const std::string& scode);
    int GetUpDelSiwakeCount(const std::string& scode);
    int GetSiwakeCount(const std::string& scode);
    // The account with a fixed role (ACCDEF2) and its user code; both empty when there is none.
    TSystemKamoku SetSystemCode(const std::string& name);
    // The user code of an account code; empty when there is none.
    std::string GetKamokuUserCode(const std::string& kcode);
    // SYSTEMINI records (a missing record reads as zeros and an empty text).
    bool GetSysIni(int rec, TSysIniRec& ini);
    bool SetSysIni(int rec, const TSysIniRec& ini);
    // Reads row `rec` of TUSIN_ID into communication identity slot 0 or 1 of AccInfo().
    void GetTusinId(int rec, int slot);
    // Fills the era list from GENGO (the built-in list when that gives none).
    void LoadGengo();
    // The data-list row (and child row, 0 for a main data set) of a data folder; 0, 0 when unknown.
    void GetDataListRec(const std::string& folder, int& rec, int& rowNo);
    // The row numbers named by a local data folder path: the components after the first one named
    // "DATA" or "CB_DATA" (any case); 0 for a missing or non-numeric component.
    static void SplitDataPath(const std::string& path, int& rec, int& rowNo);

private:
    void Connect(TFbDatabase& db, const std::string& name, const std::string& processName = {});
    bool ConnectAccDat(const std::string& host, const std::string& folder, bool recordOpening,
                       const std::string& processName);
    // Company information and operator settings: the reads and writes without their own reporting.
    TRegValue GetSysRegRaw(const std::string& typeName, const std::string& code, int opCode,
                           const std::string& defaultText);
    void PutSysRegRaw(const std::string& code, const std::string& typeName, int opCode,
                      const TRegValue& value);
    void ReadAccDef1();
    void ReadAccRegSettings();
    int CountSiwake(const std::string& tag, const std::string& scode, bool yukou);
    int SysRegGroupCode() const;
    void InstallDamageCheckSetting();
};

// The module of the process: created at start-up before the main window, destroyed at exit.
TDM& DM();
bool DMExists();
void CreateDM();
void DestroyDM();

// Runs `work` in `tr` under the module's transaction discipline: starts the transaction when it is not
// active and then commits it (or rolls it back on failure, letting the failure propagate); a transaction
// the caller had started is left open.
template <typename Work> auto InTransaction(TFbTransaction& tr, Work&& work) -> decltype(work()) {
    const bool started = !tr.InTransaction();
    if (started) tr.StartTransaction();
    try {
        if constexpr (std::is_void_v<decltype(work())>) {
            work();
            if (started) tr.Commit();
        } else {
            auto result = work();
            if (started) tr.Commit();
            return result;
        }
    } catch (...) {
        if (started) tr.RollbackQuietly();
        throw;
    }
}

// Runs `work` in `tr` for reading: starts the transaction when it is not active, and commits one started
// here on the way out, also after a failure, which then propagates (CommitQuietly).
template <typename Work> void CommitOnTheWayOut(TFbTransaction& tr, Work&& work) {
    const bool started = !tr.InTransaction();
    if (started) tr.StartTransaction();
    try {
        work();
    } catch (...) {
        if (started) tr.CommitQuietly();
        throw;
    }
    if (started) tr.CommitQuietly();
}

// Keeps `tr` active over a run of readers so that they join one transaction instead of each starting and
// ending its own: every transaction the database starts and ends costs it a synchronous write of its
// header page. A transaction that can't be started here is left to the readers, which then start their
// own and report a failure as they always do. Commit() ends a transaction started here; leaving the
// scope without it (after a failure) rolls it back.
class TSharedTransaction {
public:
    explicit TSharedTransaction(TFbTransaction& tr);
    ~TSharedTransaction();
    TSharedTransaction(const TSharedTransaction&) = delete;
    TSharedTransaction& operator=(const TSharedTransaction&) = delete;
    void Commit();

private:
    TFbTransaction& tr_;
    bool started_ = false;
};

} // namespace shosei
