#pragma once
// The three item lists of the intermediate file made from the balance rows: the balance sheet, the
// income statement and the schedule of the cost of goods manufactured. Each list is an ordered
// sequence of sections (with a total) and items (with an amount) that the file writer nests by level.
#include "core/Currency.h"

#include <string>
#include <vector>

namespace shosei {

struct THojinZeiItemValue {
    std::string ItemId;     // sort key, not written
    int Level = 0;          // nesting depth inside the statement element
    bool IsItem = false;    // an "Item" leaf, or a section that may contain deeper entries
    std::string TagName;    // element name of a section; "Item" for items
    std::string Label;      // caption without half-width and full-width spaces
    std::string AmountText; // whole yen, "-" when negative, empty for zero
};
using THojinZeiItemList = std::vector<THojinZeiItemValue>;

// What the builders read of one balance row.
struct TStatementRow {
    std::string displayCode; // GROUPM1: four-digit statement group code, or the total's own code
    std::string groupCode;   // GROUPM2
    std::string name;        // print name (KNAME, PLUSNAME for totals)
    int mstrec = 0;          // master number of the account
    int taishaku = 0;        // side code 1..4
    Currency closing;        // closing balance of the requested range
    Currency start;          // balance at the start of the range
};

enum class TStatementLayout { Corporation, Medical, Other };

// Builds the lists from the rows in statement order. The balance sheet first renames some totals and
// hides the first current-asset subtotals; those changes are made to `rows` and stay for the later
// lists, as the statements are built one after the other from the same rows.
// Throws EDataExportError (code 2) for a row with a display code and amount but no print name.
THojinZeiItemList MakeBalanceSheet(std::vector<TStatementRow*>& rowsInOrder, TStatementLayout layout);
THojinZeiItemList MakeIncomeStatement(std::vector<TStatementRow*>& rowsInOrder, TStatementLayout layout);
THojinZeiItemList MakeCostReport(std::vector<TStatementRow*>& rowsInOrder, TStatementLayout layout);

// The text without every "【" and "】".
std::string StripBrackets(const std::string& text);

} // namespace shosei
