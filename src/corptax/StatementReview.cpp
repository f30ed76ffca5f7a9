/*
 * Builds an export's statements the way the finish step does and turns the maker's state into the
 * check's input without writing anything. ReviewExport saves the assignments, loads a fresh maker
 * from the export, builds its statements in quiet mode and passes StatementsToCheck's snapshot to
 * CheckStatements. A refused assignment gives an extra finding instead of an error.
 */
#include "corptax/StatementReview.h"

#include "corptax/HojinZeiDataExport.h"
#include "corptax/HojinZeiDataMake.h"

namespace shosei {

TStatementsToCheck StatementsToCheck(const THojinZeiDataMake& maker, int createFlag) {
    TStatementsToCheck s;
    s.layout = maker.Layout();
    // Tax mode 0 counts as tax included; any other mode does not.
    s.taxIncluded = maker.taxMode == 0;
    s.netAssetsRequested = createFlag == 1;
    s.netAssetsMade = maker.MakeNetAssets == 1;
    s.balanceSheet = maker.balanceSheet;
    s.incomeStatement = maker.incomeStatement;
    s.netAssetColumns = maker.netAssetColumns;
    s.unappropriatedProfit = maker.appropriation.unappropriated.amount;
    return s;
}

TStatementCheckResult ReviewExport(THojinZeiDataExport& exp) {
    if (exp.Keisansyo) exp.Keisansyo->SaveAssignments();
    THojinZeiDataMake maker;
    exp.LoadDataMake(maker);
    const int createFlag = exp.Keisansyo ? exp.Keisansyo->SakuseiKubun : 0;
    maker.QuietAssignmentCheck = true;
    // On a refusal the create flag passed on is 0, so the net-assets statement counts as not
    // requested for that check.
    if (maker.MakeStatements() == kMakeResultAssignmentRefused) {
        // The finish would stop with the warning; the preview tells it as a finding.
        TStatementCheckResult result = CheckStatements(StatementsToCheck(maker, 0));
        std::string detail = maker.NotAllowedAssignment;
        // Each carriage return in the refusal detail becomes " / ", which keeps the finding on one
        // line; "a\rb" becomes "a / b".
        for (size_t at; (at = detail.find('\r')) != std::string::npos;)
            detail.replace(at, 1, " / ");
        result.findings.push_back("株主資本等変動計算書の割り当てで使用できない変動事由があります: " +
                                  detail);
        return result;
    }
    return CheckStatements(StatementsToCheck(maker, createFlag));
}

} // namespace shosei
