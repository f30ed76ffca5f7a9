#include "corptax/LinkSettings.h"

#include "db/DM.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"

#include <filesystem>
#include <unistd.h>

namespace shosei {
namespace {

void ShowDatabaseError(const EFbError& e) {
    MessageDlg(std::string("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\r") + e.what() + "\r\r", TMsgDlgType::Error, {TMsgDlgBtn::OK});
}

} // namespace

std::string SsRendoIniFileName() {
    return JoinPath(AppSettings().temporaryFolder, "SsRendo-" + std::to_string(::getpid()) + ".ini");
}

void RemoveSsRendoIniFile() {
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
        for (; !q.Eof(); q.Next()) text = q.FieldByName("XSTR7").AsBytes(); // the last row counts
        q.Close();
        tr.Commit();
    } catch (const EFbError& e) {
        ShowDatabaseError(e);
        tr.CommitQuietly();
        throw;
    } catch (...) {
        if (tr.InTransaction()) tr.RollbackQuietly();
        throw;
    }
    // Saved as lines: every line, the last one included, ends with CR LF.
    if (!text.empty() && text.back() != '\n') text += "\r\n";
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
