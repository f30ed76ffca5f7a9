// Backup and restore of a database file through the Firebird services.
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbServices.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

namespace shosei {
namespace {

// The service manager of the installation's kind: the server in the server kinds (whatever its host is
// called), the embedded one on this computer otherwise.
void Configure(TFbServices& services) {
    const TAppSettings& s = AppSettings();
    if (IsServerConnection(s.connectionKind)) services.ServerName = s.hostName;
    services.UserName = s.dbUser;
    services.Password = s.dbPassword;
}

// The service's output is kept in "gbak.log" of the work folder, replaced at every run.
void WriteLog(const std::vector<std::string>& lines) {
    const TAppSettings& s = AppSettings();
    const std::string folder = !s.appTempFolder.empty() ? s.appTempFolder : s.temporaryFolder;
    if (folder.empty()) return;
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    try {
        ForceDirectories(folder);
        WriteFileAtomic(JoinPath(folder, "gbak.log"), text);
    } catch (const std::exception&) {
        // The log is an aid for the support desk; the operation's answer does not depend on it.
    }
}

// A service error: the service could not be reached (the tool did not start), or it reported a failure
// of the operation itself.
void ShowServiceError(bool started, const std::exception& e, const char* notStarted, const char* failed) {
    if (!started)
        MessageDlg(notStarted, TMsgDlgType::Error, {TMsgDlgBtn::OK});
    else
        MessageDlg(std::string(failed) + e.what(), TMsgDlgType::Error, {TMsgDlgBtn::OK});
}

} // namespace

bool TDM::BackupFDB(const std::string& database, const std::string& target) {
    // The backup is made under a temporary name beside the target and moved into place, so that a failed
    // backup never leaves a half-written file under the target's name.
    const std::string working = target + ".tmp";
    std::vector<std::string> log;
    bool started = false;
    try {
        TFbServices services;
        Configure(services);
        services.Attach();
        started = true;
        if (FExist(working)) FDel(working);
        services.BackupDatabase(database, working, &log);
        WriteLog(log);
    } catch (const EFbError& e) {
        WriteLog(log);
        ShowServiceError(started, e,
                         "バックアップツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。",
                         "バックアップ中にエラーが発生しました。\r");
        FDel(working);
        return false;
    } catch (const std::exception& e) {
        ShowErrorDetail("データベースのバックアップに失敗しました。", e.what(), TMsgDlgType::Error);
        return false;
    }
    if (FExist(target)) FDel(target);
    if (!FMove(working, target)) {
        MessageDlg("データベースバックアップファイルのMoveに失敗しました。", TMsgDlgType::Error,
                   {TMsgDlgBtn::OK});
        FDel(working);
        return false;
    }
    return true;
}

bool TDM::RestoreFDB(const std::string& backupFile, const std::string& database) {
    std::vector<std::string> log;
    bool started = false;
    try {
        TFbServices services;
        Configure(services);
        services.Attach();
        started = true;
        services.RestoreDatabase(backupFile, database, true, &log);
        WriteLog(log);
    } catch (const EFbError& e) {
        WriteLog(log);
        ShowServiceError(started, e, "レストアツール(gbak.exe)が起動出来ませんでした。\r処理を終了します。",
                         "レストア中にエラーが発生しました。\r");
        return false;
    } catch (const std::exception& e) {
        ShowErrorDetail("データベースのリストアに失敗しました。", e.what(), TMsgDlgType::Error);
        return false;
    }
    // The logon marks of the operators belong to the database that was backed up, not to this one.
    try {
        TFbDatabase db;
        Connect(db,
                DatabaseName(AppSettings().hostName, ExtractFileDir(database), ExtractFileName(database)));
        TFbTransaction tr(db, {"read_committed", "rec_version", "nowait"});
        tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL("DELETE FROM OPINF");
        q.ExecSQL();
        tr.Commit();
    } catch (const std::exception& e) {
        ShowErrorDetail("データベースのリストアに失敗しました。", e.what(), TMsgDlgType::Error);
        return false;
    }
    return true;
}

} // namespace shosei
