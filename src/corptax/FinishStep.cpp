#include "corptax/FinishStep.h"

#include "corptax/HojinZeiDataExport.h"
#include "corptax/LinkSettings.h"
#include "export/XmlSaveDoc.h"
#include "platform/AppSettings.h"
#include "platform/MessageService.h"
#include "platform/ProtectedFiles.h"

namespace shosei {

TFinishOutcome MakeIntermediateFile(THojinZeiDataExport& exp, const std::function<void()>& stopAnimation) {
    // Also a file name handed over by a calling application must not replace a file of the data set
    // or of the installation.
    const std::string refusal = ProtectedTargetReason(exp.ExportFileName, AppSettings().userDataFolder);
    if (!refusal.empty()) {
        if (stopAnimation) stopAnimation();
        MessageDlg(refusal, TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return foFailed;
    }
    try {
        TXmlSaveDoc doc("1.0", "Shift_JIS", "");
        exp.SetSystemNode(doc);
        exp.SetBasicNode(doc);
        exp.SetDataNode(doc);
        if (exp.RefuseOnFindings && !exp.CheckResult.findings.empty()) {
            if (stopAnimation) stopAnimation();
            MessageDlg(FindingsText(exp.CheckResult.findings, "\r") +
                           "\r中間ファイルは作成しませんでした。\r",
                       TMsgDlgType::Warning, {TMsgDlgBtn::OK});
            return foNotice;
        }
        doc.SaveToFile(exp.ExportFileName);
        return foCreated;
    } catch (const EDataExportError& e) {
        if (stopAnimation) stopAnimation();
        const std::string text = std::string(e.what()) + "\r" + e.Place() + "\r";
        if (IsCorrectableExportError(e.Code())) {
            MessageDlg(text, TMsgDlgType::Information, {TMsgDlgBtn::OK});
            return foNotice;
        }
        MessageDlg(text, TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return foFailed;
    }
}

TFinishOutcome RunFinishStep(THojinZeiDataExport& exp, bool calledByCaller, const TFinishHooks& hooks) {
    exp.FinishNotices.clear();
    // The statement of changes is built from SsRendo.ini: when the assignments can't be stored there, an
    // older file would be read in their place, so the finish stops here. The wizard stays open with the
    // assignments as the user set them, to finish again once the file can be written.
    try {
        if (exp.Keisansyo) exp.Keisansyo->SaveAssignments();
    } catch (const std::exception& e) {
        MessageDlg(std::string("連動設定(SsRendo.ini)を保存できませんでした。\r") + e.what() +
                       "\r\r中間ファイルは作成していません。\r",
                   TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return foNotice;
    }
    std::string problems; // failures beside the export's own, told with the outcome
    if (hooks.begin) hooks.begin();
    TFinishOutcome outcome = foCreated;
    const auto work = [&] {
        try {
            outcome = MakeIntermediateFile(exp, hooks.stopAnimation);
            // The self-check's findings don't stop the file; they are told with the outcome.
            if (outcome == foCreated) problems += FindingsText(exp.CheckResult.findings, "\r");
        } catch (const std::exception& e) {
            outcome = foFailed;
            problems += std::string("[詳細情報]\r") + e.what() + "\r";
        }
        // The link settings go back to the data set whatever the outcome; a failure here does not undo a
        // file that was made, it is told together with the outcome.
        try {
            if (!StoreLinkSettings())
                problems += "連動設定を保存する会計データの行(SISETUMST)がありません。\r";
        } catch (const std::exception& e) {
            problems += std::string("連動設定をデータベースに保存できませんでした。\r") + e.what() + "\r";
        }
    };
    try {
        if (hooks.run)
            hooks.run(work);
        else
            work();
    } catch (...) {
        if (hooks.end) hooks.end();
        throw;
    }
    if (hooks.end) hooks.end();

    std::string notices; // what the file's making told about its content, one line each
    for (const std::string& notice : exp.FinishNotices)
        notices += notice + "\r";

    switch (outcome) {
    case foCreated:
        if (!calledByCaller || !problems.empty() || !notices.empty())
            MessageDlg("中間ファイルが作成されました。\r" +
                           (problems.empty() ? std::string() : "\r" + problems) +
                           (notices.empty() ? std::string() : "\r" + notices),
                       problems.empty() && notices.empty() ? TMsgDlgType::Information : TMsgDlgType::Warning,
                       {TMsgDlgBtn::OK});
        break;
    case foNotice:
        break;
    case foFailed:
        MessageDlg("中間ファイルの作成に失敗しました。\r" +
                       (problems.empty() ? std::string() : "\r" + problems),
                   TMsgDlgType::Error, {TMsgDlgBtn::OK});
        break;
    }
    return outcome;
}

} // namespace shosei
