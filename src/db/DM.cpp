/*
 * Holds the data module: the system, file-management and user database connections with their
 * transactions, as one process-wide instance created on first use. Connect builds each connection
 * from the installation settings, and DatabaseName prefixes the host unless the installation is
 * local (connectionKind 0). For server installations, file and directory operations go through the
 * FILEOPERATION and DIRECTORYTEST procedures of the system database; local ones use the file
 * system. Questions answer with a TReply, whose Unknown carries a message and means the answer
 * could not be found, unlike No. Callbacks such as onRecordOpened and dataDamageCheck let outer
 * layers plug in.
 */
#include "db/DM.h"

#include "core/TextRoutines.h"
#include "db/ErrorReport.h"
#include "db/FbServices.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <cstdio>
#include <unistd.h>

#include <algorithm>

namespace shosei {
namespace {

// A function-local static lets DM() create the module on first use; DestroyDM resets it, and a
// later DM() builds a fresh one.
std::unique_ptr<TDM>& Instance() {
    static std::unique_ptr<TDM> dm;
    return dm;
}

bool IsLocalInstallation() {
    return AppSettings().connectionKind == 0;
}

std::string HostOrSettings(const std::string& host) {
    return host.empty() ? AppSettings().hostName : host;
}

bool IsBlank(const std::string& s) {
    // Empty text, or text of only spaces, tabs and full-width spaces, counts as blank.
    return s.find_first_not_of(" \t\u3000") == std::string::npos;
}

// How a server answers when the file procedures are not declared in the system database, or when its
// plugins/udr folder lacks their module: the codes are general ones, only the texts tell.
bool MissingServerProcedure(const std::exception& e) {
    // Only the message text is matched. A module-load failure counts for any procedure; an unknown
    // procedure counts only when the text names one of the two.
    const std::string text = e.what();
    return text.find("UDR module not loaded") != std::string::npos ||
           (text.find("Procedure unknown") != std::string::npos &&
            (text.find("FILEOPERATION") != std::string::npos ||
             text.find("DIRECTORYTEST") != std::string::npos));
}

} // namespace

TDM& DM() {
    // Any caller may reach the module without creating it first.
    if (!Instance()) CreateDM();
    return *Instance();
}
bool DMExists() {
    return Instance() != nullptr;
}
void CreateDM() {
    if (!Instance()) Instance() = std::make_unique<TDM>();
}
void DestroyDM() {
    Instance().reset();
}

// Hands the error reporter closures over this instance's databases so it can name, close and
// reconnect them. The reconnects pass empty host and folder, which fall back to the settings' host
// and the default user data folder.
TDM::TDM() {
    TFbErrorContext context;
    context.userDatabaseName = [this] { return IBDatabaseDAT.DatabaseName; };
    context.systemDbOpen = [this] { return IBDatabaseDEF.Connected(); };
    context.forceCloseSystemDb = [this] { IBDatabaseDEF.ForceClose(); };
    context.reconnectSystemDb = [this] { return fnAccDefConnected("", true); };
    context.userDbOpen = [this] { return IBDatabaseDAT.Connected(); };
    context.userDbHasParams = [this] { return !IBDatabaseDAT.Params.empty(); };
    context.forceCloseUserDb = [this] { IBDatabaseDAT.ForceClose(); };
    context.reconnectUserDb = [this] { return fnAccDatConnected("", "", false); };
    SetFbErrorContext(std::move(context));
}

TDM::~TDM() {
    // The read-ahead goes first and the error context is cleared before any close, because its
    // closures point into this object.
    userDbReadAhead.reset();
    SetFbErrorContext({});
    IBDatabaseDAT.Close();
    IBFileMan.Close();
    IBDatabaseDEF.Close();
}

std::string TDM::DatabaseName(const std::string& host, const std::string& folder, const std::string& file) {
    // The server kinds always go through the server, also on this computer: a plain path would open the
    // file with the built-in engine, which holds it against the server and every other client.
    const std::string path = JoinPath(folder, file);
    if (IsLocalInstallation()) return path;
    // For example, host "srv" and path "/data/x.fdb" give "srv:/data/x.fdb".
    return host + ":" + path;
}

std::string TDM::DefaultUserDataFolder() const {
    return AppSettings().userDataFolder;
}

void TDM::Connect(TFbDatabase& db, const std::string& name, const std::string& processName) {
    db.SQLDialect = 3;
    // Earlier parameters are cleared so a reused database object never keeps the last
    // connection's. process_name is added only when given, which is how a status read names
    // itself.
    db.Params.clear();
    db.DatabaseName = name;
    db.Params.push_back("user_name=" + AppSettings().dbUser);
    db.Params.push_back("password=" + AppSettings().dbPassword);
    db.Params.push_back("lc_ctype=SJIS_0208");
    if (!processName.empty()) db.Params.push_back("process_name=" + processName);
    db.Open();
}

bool TDM::fnAccDefConnected(const std::string& host, bool showErrors) {
    const std::string h = HostOrSettings(host);
    // An existing connection returns true without looking at the host.
    if (IBDatabaseDEF.Connected()) return true;
    try {
        Connect(IBDatabaseDEF, DatabaseName(h, AppSettings().systemFolder, kSystemDbFile));
    } catch (const std::exception& e) {
        // With showErrors false the failure propagates to the caller instead of being reported.
        if (!showErrors) throw;
        ReportFbError(e, "TDM.fnAccDefConnected", "システムデータベースの接続処理に失敗しました。", false);
        return false;
    }
    return IBDatabaseDEF.Connected();
}

TReply TDM::fnFileManConnected(const std::string& host) {
    const std::string h = HostOrSettings(host);
    const std::string path = JoinPath(AppSettings().systemFolder, kFileManDbFile);
    // A server looks at its own files; a failed question is no "missing file".
    const TReply present = AskFExist(path);
    // Anything but Yes is passed on unchanged: No when the file is absent, Unknown when the
    // question itself failed.
    if (!present.IsYes()) return present;
    // The file is asked about before the connection is tested, so an existing connection is kept
    // only while its file is still seen.
    if (IBFileMan.Connected()) return TReply::Yes();
    auto failed = [](const std::exception& e) {
        return TReply::Unknown("ファイル管理データベースの接続処理に失敗しました。\r\r[詳細情報]\r" +
                               std::string(e.what()));
    };
    try {
        Connect(IBFileMan, DatabaseName(h, AppSettings().systemFolder, kFileManDbFile));
    } catch (const EFbError& e) {
        ReportFbError(e, "TDM.fnFileManConnected", "", false); // logged; the caller tells the user
        return failed(e);
    } catch (const std::exception& e) {
        return failed(e);
    }
    return TReply::Yes();
}

bool TDM::fnAccDatConnected(const std::string& host, const std::string& folder, bool recordOpening) {
    return ConnectAccDat(host, folder, recordOpening, {});
}

bool TDM::fnAccDatConnectedToRead(const std::string& host, const std::string& folder) {
    return ConnectAccDat(host, folder, false, kStatusReadProcess);
}

bool TDM::ConnectAccDat(const std::string& host, const std::string& folder, bool recordOpening,
                        const std::string& processName) {
    const std::string h = HostOrSettings(host);
    const std::string f = folder.empty() ? DefaultUserDataFolder() : folder;
    try {
        const std::string name = DatabaseName(h, f, kUserDbFile);
        // The read-ahead belongs to one database: a different name drops it, while the same name
        // keeps it across the reconnect.
        if (userDbReadAhead && userDbReadAhead->DatabaseName() != name) userDbReadAhead.reset();
        // The previous user database is always closed first, so a failed connect leaves none open.
        IBDatabaseDAT.Close();
        Connect(IBDatabaseDAT, name, processName);
        // The opening is recorded only after a successful connect and only when asked.
        if (recordOpening && onRecordOpened) onRecordOpened(f);
        return IBDatabaseDAT.Connected();
    } catch (const EFbError& e) {
        ReportFbError(e, "TDM.fnAccDatConnected",
                      "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または "
                      "使用中の可能性がありますので接続パスを確認して下さい。",
                      false);
        // A missing or unreadable file is not damage; anything else may be.
        if (e.ErrorCode() != 335544344) CheckDataDamage(h, f, false, true);
    } catch (const std::exception& e) {
        // Failures that are not Firebird errors are shown but never start the damage check.
        ShowErrorDetail("ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または "
                        "使用中の可能性がありますので接続パスを確認して下さい。",
                        e.what(), TMsgDlgType::Error);
    }
    return false;
}

void TDM::RecordOpened(const std::string& folder) {
    // Records an opening without connecting, with the same default folder as ConnectAccDat.
    if (onRecordOpened) onRecordOpened(folder.empty() ? DefaultUserDataFolder() : folder);
}

bool TDM::fnAccDatDisconnect(const std::string& folder, bool recordClosing, bool updateDataList) {
    // Always closes and always returns true: callback failures are reported and then ignored.
    userDbReadAhead.reset();
    const std::string f = folder.empty() ? DefaultUserDataFolder() : folder;
    try {
        if (recordClosing && onRecordClosed) onRecordClosed(f, IsLocalInstallation());
        if (updateDataList && onUpdateDataList) onUpdateDataList(f);
    } catch (const std::exception& e) {
        ReportFbError(e, "TDM.fnAccDatDisconnect", "ユーザーデータベースの切断処理に失敗しました。", true);
    }
    IBDatabaseDAT.Close();
    // Cleared so the error context's userDbHasParams answers false afterwards.
    IBDatabaseDAT.Params.clear();
    return true;
}

TReply TDM::AccDatInConnection(int kind, const std::string& host, bool keepOwnConnection,
                               const std::string& folder) {
    const std::string h = HostOrSettings(host);
    // A blank folder names no database, so nobody can be using it.
    if (IsBlank(folder)) return TReply::No();
    // Paths have no short form here; the comparison is on the lower-cased full path.
    const std::string target = AsciiLower(JoinPath(folder, kind == 0 ? kSystemDbFile : kUserDbFile));
    TFbDatabase& own = kind == 0 ? IBDatabaseDEF : IBDatabaseDAT;
    // This module's own attachment would show in the list, so it is closed during the query unless
    // the caller keeps it, and reopened afterwards.
    const bool reopen = !keepOwnConnection && own.Connected();
    if (reopen) own.Close();
    TReply inUse = TReply::No();
    try {
        TFbServices services;
        // Local installations leave ServerName unset.
        if (!IsLocalInstallation()) services.ServerName = h;
        services.UserName = AppSettings().dbUser;
        services.Password = AppSettings().dbPassword;
        for (const std::string& name : services.AttachedDatabases())
            if (AsciiLower(name) == target) inUse = TReply::Yes();
    } catch (const std::exception& e) {
        // Nobody can be said to use it or not: the caller must not take the data set for free.
        ReportFbError(e, "TDM.AccDatInConnection", "データベースの使用情報の取得に失敗しました。", true);
        inUse = TReply::Unknown("データベースの使用情報の取得に失敗しました。\r\r[詳細情報]\r" +
                                std::string(e.what()));
    }
    // A failed reopen is reported but does not change the answer.
    if (reopen) {
        try {
            own.Open();
        } catch (const std::exception& e) {
            ReportFbError(e, "TDM.AccDatInConnection", "データベースの使用情報の取得に失敗しました。", true);
        }
    }
    return inUse;
}

TReply TDM::AccDatWorkedOnElsewhere() {
    try {
        // The server lists a database as attached whatever the attachment does; the database's own list
        // of attachments names the process of each, and a status read names itself. The list shows
        // every user's attachments only to an administrator, which the installation's user is wherever
        // the server answered AccDatInConnection (the same mapping to RDB$ADMIN): ask it after that.
        const int64_t others = InTransaction(IBTransactionDAT, [&] {
            TFbQuery q(IBTransactionDAT);
            q.SetSQL("SELECT COUNT(*) AS RECCNT FROM MON$ATTACHMENTS");
            // Other attachments only: this connection and system attachments are excluded.
            q.AddSQL("WHERE (MON$ATTACHMENT_ID<>CURRENT_CONNECTION)AND(MON$SYSTEM_FLAG=0)");
            // IS DISTINCT FROM also counts attachments with no process name. Status reads, which
            // carry kStatusReadProcess, are left out.
            q.AddSQL("AND (MON$REMOTE_PROCESS IS DISTINCT FROM :PROCESS)");
            q.ParamByName("PROCESS").SetString(kStatusReadProcess);
            q.Open();
            return q.FieldByName("RECCNT").AsInt64();
        });
        // Any remaining attachment gives Yes; for example, two other clients give a count of 2 and
        // Yes, and none gives No.
        return TReply::Of(others > 0);
    } catch (const std::exception& e) {
        // Nobody can be said to work on it or not: the caller must not take the data set for free.
        ReportFbError(e, "TDM.AccDatWorkedOnElsewhere", "データベースの使用情報の取得に失敗しました。", true);
        return TReply::Unknown("データベースの使用情報の取得に失敗しました。\r\r[詳細情報]\r" +
                               std::string(e.what()));
    }
}

bool TDM::AccDatDropDatabase(const std::string& host, const std::string& folder) {
    const std::string h = HostOrSettings(host);
    // A blank folder returns false without trying.
    if (IsBlank(folder)) return false;
    try {
        // A separate attachment, so the module's own connections are left as they are.
        TFbDatabase db;
        Connect(db, DatabaseName(h, folder, kUserDbFile));
        db.DropDatabase();
        return true;
    } catch (const std::exception& e) {
        ReportFbError(e, "TDM.AccDatDropDatabase",
                      "ユーザーデータベースの削除処理に失敗しました。\r接続パスを確認して下さい。", true);
        return false;
    }
}

namespace {

// Failures of the validation that are its finding: the file is no database or its pages are broken.
// Every other failure (refused, unreachable, the file missing or held) means the validation could not
// be run, which says nothing about the file.
bool IsDamageFinding(int64_t code) {
    constexpr int64_t kBadDbFormat = 335544323, kBugCheck = 335544333, kDbCorrupt = 335544335,
                      kBadPage = 335544405, kBadChecksum = 335544649;
    // The validation service's own ending when it found errors ("Summary of validation errors").
    constexpr int64_t kValidationErrorsFound = 335740952;
    // Only these codes turn into No in ValidateAccDat; every other error code becomes Unknown.
    return code == kBadDbFormat || code == kBugCheck || code == kDbCorrupt || code == kBadPage ||
           code == kBadChecksum || code == kValidationErrorsFound;
}

} // namespace

TReply TDM::ValidateAccDat(int protocol, const std::string& host, const std::string& path) {
    const bool wasConnected = IBDatabaseDAT.Connected();
    if (wasConnected) IBDatabaseDAT.Close(); // the validation needs the file to itself
    TReply sound = TReply::Unknown({});
    try {
        TFbServices services;
        // Protocol 3 leaves ServerName unset.
        if (protocol != 3) services.ServerName = host;
        services.UserName = AppSettings().dbUser;
        services.Password = AppSettings().dbPassword;
        const auto lines = services.ValidateDatabase(path);
        // Sound only when every output line is blank, and an empty output also counts as sound.
        sound = TReply::Of(
            std::all_of(lines.begin(), lines.end(), [](const std::string& line) { return IsBlank(line); }));
    } catch (const EFbError& e) {
        sound =
            IsDamageFinding(e.ErrorCode())
                ? TReply::No()
                : TReply::Unknown("データの検証を行えませんでした。\r\r[詳細情報]\r" + std::string(e.what()));
    } catch (const std::exception& e) {
        sound = TReply::Unknown("データの検証を行えませんでした。\r\r[詳細情報]\r" + std::string(e.what()));
    }
    if (wasConnected) {
        try {
            // A failed reopen is ignored: the validation's answer stands even if the user database
            // stays closed.
            IBDatabaseDAT.Open();
        } catch (const std::exception&) {
        }
    }
    return sound;
}

int TDM::CheckDataDamage(const std::string& host, const std::string& folder, bool always, bool silent) {
    if (!always) {
        // When no setting reader is installed the setting counts as 1, so the check runs.
        const int setting = damageCheckSetting ? damageCheckSetting() : 1;
        // A setting other than 1 skips the check with 1, unless the caller passes always.
        if (setting != 1) return 1;
    }
    // Without an installed checker the answer is 1.
    if (!dataDamageCheck) return 1;
    return dataDamageCheck(host, folder, silent);
}

bool TDM::ServerFileOperation(const std::string& mode, const std::string& path1, const std::string& path2) {
    const TReply answer = AskServerFileOperation(mode, path1, path2);
    // Only Unknown is shown; No returns false silently, as Unknown does after its message.
    if (answer.IsUnknown()) MessageDlg(answer.Message(), TMsgDlgType::Error, {TMsgDlgBtn::OK});
    return answer.IsYes();
}

TReply TDM::AskServerFileOperation(const std::string& mode, const std::string& path1,
                                   const std::string& path2) {
    std::string m = mode;
    // ASCII-only upper-casing, so "fexist" is accepted as FEXIST.
    for (auto& c : m)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const bool fileMode = m == "FEXIST" || m == "FCOPY" || m == "FDEL";
    const bool dirMode = m == "DEXIST" || m == "MKDIR" || m == "RMDIR";
    // An unknown mode, a blank path, or FCOPY without a target answers No without reaching the
    // server.
    if ((!fileMode && !dirMode) || IsBlank(path1) || (m == "FCOPY" && IsBlank(path2))) return TReply::No();
    TFbTransaction& tr = IBTransactionDEF;
    try {
        return TReply::Of(InTransaction(tr, [&] {
            TFbQuery q(tr);
            if (fileMode) {
                q.SetSQL("SELECT WBOOL FROM FILEOPERATION(:MODE,:FILEPATH1,:FILEPATH2)");
                // Only the file procedure takes a second path.
                q.ParamByName("FILEPATH2").SetString(path2);
            } else {
                q.SetSQL("SELECT WBOOL FROM DIRECTORYTEST(:MODE,:FILEPATH1)");
            }
            q.ParamByName("MODE").SetString(m);
            q.ParamByName("FILEPATH1").SetString(path1);
            q.Open();
            // Yes only when a row comes back with WBOOL 1; no row counts as No.
            return !q.Eof() && q.FieldByName("WBOOL").AsInteger() == 1;
        }));
    } catch (const std::exception& e) {
        std::string message = "サーバーへのファイル操作(" + m + ")に失敗しました。";
        // The installation hint is added only when the failure looks like a missing procedure or
        // module.
        if (MissingServerProcedure(e))
            message += std::string("\rサーバーのプロシージャ(") +
                       (fileMode ? "FILEOPERATION" : "DIRECTORYTEST") +
                       ")がありません。モジュール shosei_udr (libshosei_udr.so) をサーバーの plugins/udr "
                       "フォルダに置き、システムデータベースにプロシージャを登録して下さい。";
        // Logged here; the message goes to the caller, which shows it where it fits.
        ReportFbError(e, "TDM.ServerFileOperation", "", true);
        return TReply::Unknown(message + "\r\r[詳細情報]\r" + e.what());
    }
}

// The Ask forms let a caller tell a failed question (Unknown) from absence (No). The bool forms
// below show the failure's message and return false.
TReply TDM::AskDExist(const std::string& path) {
    return IsLocalInstallation() ? AskDirectoryExists(path) : AskServerFileOperation("DEXIST", path);
}

TReply TDM::AskFExist(const std::string& path) {
    return IsLocalInstallation() ? AskFileExists(path) : AskServerFileOperation("FEXIST", path);
}

bool TDM::DExist(const std::string& path) {
    return IsLocalInstallation() ? DirectoryExists(path) : ServerFileOperation("DEXIST", path);
}
bool TDM::MkDir(const std::string& path) {
    return IsLocalInstallation() ? ForceDirectories(path) : ServerFileOperation("MKDIR", path);
}
bool TDM::RmDir(const std::string& path) {
    // Locally, rmdir removes only an empty directory.
    return IsLocalInstallation() ? ::rmdir(path.c_str()) == 0 : ServerFileOperation("RMDIR", path);
}
bool TDM::FExist(const std::string& path) {
    return IsLocalInstallation() ? FileExists(path) : ServerFileOperation("FEXIST", path);
}
bool TDM::FDel(const std::string& path) {
    return IsLocalInstallation() ? ::unlink(path.c_str()) == 0 : ServerFileOperation("FDEL", path);
}
bool TDM::FCopy(const std::string& from, const std::string& to) {
    if (!IsLocalInstallation()) return ServerFileOperation("FCOPY", from, to);
    std::string bytes;
    // The whole source is read into memory before anything is written.
    if (!FileExists(from) || !ReadWholeFile(from, bytes)) return false;
    try {
        // Any exception while writing gives false.
        WriteFileAtomic(to, bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
bool TDM::FMove(const std::string& from, const std::string& to) {
    if (IsLocalInstallation()) return ::rename(from.c_str(), to.c_str()) == 0;
    // On a server the move is a copy then a delete; a failed delete returns false with the copy
    // already made.
    return FCopy(from, to) && FDel(from);
}

TSharedTransaction::TSharedTransaction(TFbTransaction& tr) : tr_(tr) {
    // An active transaction is joined but not owned, so this object neither commits nor rolls it
    // back.
    if (tr_.InTransaction()) return;
    try {
        tr_.StartTransaction();
        started_ = true;
    } catch (const std::exception&) {
        // The first reader meets the same failure and reports it in its own words.
    }
}

TSharedTransaction::~TSharedTransaction() {
    // Rolls back unless Commit ran, so leaving the scope by an exception undoes the work of a
    // transaction it started.
    if (started_) tr_.RollbackQuietly();
}

void TSharedTransaction::Commit() {
    if (!started_) return;
    // Cleared before committing, so the destructor does not roll back after a commit that throws.
    started_ = false;
    tr_.Commit();
}

TFbTransaction& TDM::TransactionOf(const std::string& dbName, bool snapshot) {
    // Any name other than "ACCDEF" picks a user-database transaction, the snapshot one when asked.
    if (dbName == "ACCDEF") return IBTransactionDEF;
    return snapshot ? IBTransactionDATSS : IBTransactionDAT;
}

std::unique_ptr<TFbQuery> TDM::CreateAccQuery(const std::string& dbName, bool snapshot) {
    // The caller owns the query, which runs in the transaction TransactionOf picks.
    return std::make_unique<TFbQuery>(TransactionOf(dbName, snapshot));
}

} // namespace shosei
