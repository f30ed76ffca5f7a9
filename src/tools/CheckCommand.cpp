/*
 * Runs the check subcommand through the export command's path with the Check action and reports a
 * review of the built statements. A review error is shown as a message with its place and gives 2;
 * otherwise the company name and the review's lines, each indented by two spaces, are printed.
 */
#include "tools/CheckCommand.h"

#include "corptax/HojinZeiDataExport.h"
#include "corptax/StatementReview.h"
#include "platform/MessageService.h"
#include "tools/ExportCommand.h"

#include <iostream>

namespace shosei::rendo {

const char* CheckUsage() {
    return "使い方: rendo check データフォルダ [--from セル] [--to セル] [--tax 0|1] [--param N] [--operator "
           "コード]\n";
}

int RunCheckCommand(const std::vector<std::string>& args) {
    return RunExportCommand(args, TExportAction::Check);
}

int ReportStatementCheck(THojinZeiDataExport& exp) {
    TStatementCheckResult result;
    try {
        result = ReviewExport(exp);
    } catch (const EDataExportError& e) {
        MessageDlg(std::string(e.what()) + "\r" + e.Place() + "\r", TMsgDlgType::Error, {TMsgDlgBtn::OK});
        return 2;
    }
    std::cout << exp.CompanyName << "\n";
    for (const std::string& line : ReviewLines(result, "  "))
        std::cout << line << "\n";
    return result.findings.empty() ? 0 : 1;
}

} // namespace shosei::rendo
