/*
 * Moves the link-settings text between the open data set's SISETUMST.XSTR7 and a working file
 * whose name carries the current process id. LoadLinkSettings reads the column, ends the text with
 * CR LF, removes working files left by ended processes and writes the file; StoreLinkSettings
 * reads that file back and updates the row. Both work in the data transaction of DM(), and both
 * show a database error before passing it on. The loader writes the file that the store reads, so
 * within one process the load comes first.
 */
#include "corptax/LinkSettings.h"

#include "core/TextRoutines.h"
#include "db/DM.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <unistd.h>

namespace shosei {
namespace {

void ShowDatabaseError(const EFbError& e) {
    MessageDlg(std::string("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\r") + e.what() + "\r\r", TMsgDlgType::Error, {TMsgDlgBtn::OK});
}

// Removes the working files that processes which have ended left behind (a process killed outright
// cannot remove its own). The process id is the digits between "SsRendo-" and ".ini".
void RemoveEndedSsRendoIniFiles() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // An error while opening or stepping through the folder ends the sweep quietly; a missing
    // folder removes nothing.
    for (auto it = fs::directory_iterator(AppSettings().temporaryFolder, ec);
         !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with("SsRendo-") || !name.ends_with(".ini")) continue;
        // 8 is the length of "SsRendo-" and 12 that plus ".ini": "SsRendo-1234.ini" (16
        // characters) gives substr(8, 4) = "1234"; a name whose middle is not a number is skipped.
        const auto pid = ParseDecimalAs<pid_t>(std::string_view(name).substr(8, name.size() - 12));
        // kill with signal 0 only tests whether the process exists; the file goes only when that
        // fails with ESRCH, so a file of a live process, or one refused with EPERM, stays, and the
        // current process's own file is never touched.
        if (!pid || *pid <= 0 || *pid == ::getpid() || ::kill(*pid, 0) == 0 || errno != ESRCH) continue;
        std::error_code ignored;
        fs::remove(it->path(), ignored);
    }
}

} // namespace

std::string SsRendoIniFileName() {
    return JoinPath(AppSettings().temporaryFolder, "SsRendo-" + std::to_string(::getpid()) + ".ini");
}

void RemoveSsRendoIniFile() {
    // Nothing is removed when no temporary folder is set.
    if (AppSettings().temporaryFolder.empty()) return;
    std::error_code ignored;
    std::filesystem::remove(SsRendoIniFileName(), ignored);
}

void LoadLinkSettings() {
    TFbTransaction& tr = DM().IBTransactionDAT;
    std::string text;
    try {
        if (!tr.InTransaction()) tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL("SELECT XSTR7 FROM SISETUMST\nWHERE SCODE=' '");
        q.Open();
        for (; !q.Eof(); q.Next())
            text = q.FieldByName("XSTR7").AsBytes(); // the last row counts
        q.Close();
        tr.Commit();
    } catch (const EFbError& e) {
        ShowDatabaseError(e);
        // On a database error the transaction, which only read, is ended quietly before the error
        // goes on.
        tr.CommitQuietly();
        throw;
    } catch (...) {
        // Any other exception rolls back only a transaction that is still open.
        if (tr.InTransaction()) tr.RollbackQuietly();
        throw;
    }
    // Saved as lines: every line, the last one included, ends with CR LF.
    if (!text.empty() && text.back() != '\n') text += "\r\n";
    RemoveEndedSsRendoIniFiles();
    // Mode 0600 keeps the working file to its owner.
    WriteFileAtomic(SsRendoIniFileName(), text, 0600);
}

bool StoreLinkSettings() {
    std::string text;
    ReadWholeFile(SsRendoIniFileName(), text);
    TFbTransaction& tr = DM().IBTransactionDAT;
    try {
        if (!tr.InTransaction()) tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL("UPDATE SISETUMST SET XSTR7=:XSTR7\nWHERE SCODE=' '");
        q.ParamByName("XSTR7").SetBytes(text);
        q.ExecSQL();
        // No row with SCODE ' ' means 0 rows affected: false is returned after the commit and no
        // row is added.
        const bool stored = q.RowsAffected() > 0;
        tr.Commit();
        return stored;
    } catch (const EFbError& e) {
        ShowDatabaseError(e);
        tr.RollbackQuietly();
        throw;
    } catch (...) {
        tr.RollbackQuietly();
        throw;
    }
}

} // namespace shosei
