#pragma once
// The check an accountant makes by hand before filing: the statements about to go into the
// intermediate file are tested against the identities that tie them together (the balance sheet
// balances, each profit follows from the one above it, every column of the statement of changes in
// net assets adds up and ends where the balance sheet stands). A finding does not stop the file; it is
// told to the user, one line each, with the amounts that disagree.
#include "core/Currency.h"
#include "corptax/HojinZeiDataMake.h"
#include "corptax/StatementItems.h"

#include <string>
#include <vector>

namespace shosei {

// The statements as the data maker built them, and the choices they were built with.
struct TStatementsToCheck {
    TStatementLayout layout = TStatementLayout::Corporation;
    bool taxIncluded = true;         // the file is made with tax included
    bool netAssetsRequested = false; // the user asked for the statement of changes in net assets
    bool netAssetsMade = false;      // the statement goes into the file
    THojinZeiItemList balanceSheet;
    THojinZeiItemList incomeStatement;
    std::vector<THojinZeiKabunusiSisanItemValue> netAssetColumns;
    std::string unappropriatedProfit; // medical corporations: amount text of the appropriation statement
};

// The figures the file carries that the user checks first.
struct TKeyFigures {
    Currency totalAssets;
    Currency netAssets;
    Currency netSales;
    Currency netIncome;
};

struct TStatementCheckResult {
    TKeyFigures figures;
    std::vector<std::string> findings; // one line each, in Japanese; empty when everything agrees
};

// Tests the statements; reads nothing but its argument.
TStatementCheckResult CheckStatements(const TStatementsToCheck& statements);

// The findings as the finish box shows them: a heading and one line per finding; empty without findings.
std::string FindingsText(const std::vector<std::string>& findings, const std::string& lineBreak);

// The key figures and the check's result as the summary page and `rendo check` show them, one entry a
// line ("総資産        : 12,000,000 円" …, then "確認結果      : …" and the findings, each after
// `findingIndent`).
std::vector<std::string> ReviewLines(const TStatementCheckResult& result, const std::string& findingIndent);

} // namespace shosei
