/*
 * Turns the loaded balance rows into the statements and writes them. MakeStatements builds the
 * balance sheet and the income statement for every data type. A corporation adds the cost report,
 * the statement of changes in net assets when MakeNetAssets is 1, and the notes table; a medical
 * corporation adds the appropriation statement. The balance sheet, income statement and cost
 * report read one row list from StatementRows, built once and kept, so changes made by an earlier
 * statement are seen by the later ones. WriteDataNode then puts each result under one DATA node.
 */
#include "corptax/HojinZeiDataMake.h"

#include "corptax/StatementWriter.h"
#include "db/AccInfo.h"
#include "export/ComDataExport.h"

#include <algorithm>

namespace shosei {

TStatementLayout THojinZeiDataMake::Layout() const {
    if (DataType == kDataTypeHoujin) return TStatementLayout::Corporation;
    if (DataType == kDataTypeIryouHoujin) return TStatementLayout::Medical;
    return TStatementLayout::Other;
}

// The rows the statements read, in statement order. Made once, so the renaming and hiding that the
// balance sheet does stays for the later statements.
std::vector<TStatementRow*>& THojinZeiDataMake::StatementRows() {
    // Returns the kept list once it has been built; with no order entries the empty list is
    // returned and nothing is built.
    if (!rowsInOrder_.empty() || order.empty()) return rowsInOrder_;
    for (const TQSORT& entry : order) {
        if (entry.index < 0 || static_cast<size_t>(entry.index) >= rows.size()) continue;
        const TBALANCE& row = rows[static_cast<size_t>(entry.index)];
        if (row.GROUPM1.empty()) continue;
        // A deque keeps the address of every element on push_back, so the pointers stored in
        // rowsInOrder_ stay valid as rows are added.
        statementRows_.push_back(
            {row.GROUPM1, row.GROUPM2, row.KNAME, row.MSTREC, row.TAISHAKU, row.closing, row.start});
        rowsInOrder_.push_back(&statementRows_.back());
    }
    return rowsInOrder_;
}

void THojinZeiDataMake::MakeBalanceSheet() {
    balanceSheet = shosei::MakeBalanceSheet(StatementRows(), Layout());
    MakeResult = kMakeResultMade;
}

void THojinZeiDataMake::MakeIncomeStatement() {
    incomeStatement = shosei::MakeIncomeStatement(StatementRows(), Layout());
    MakeResult = kMakeResultMade;
}

void THojinZeiDataMake::MakeCostReport() {
    costReport = shosei::MakeCostReport(StatementRows(), Layout());
    MakeResult = kMakeResultMade;
}

// A notes table that could be read only in part is not written: the export fails instead.
void THojinZeiDataMake::LoadNotesTemplate() {
    notesRead = OpenNotesTemplateRendo(notes);
    // Only a reading that was asked for and ended early counts; when the setting does not ask for
    // the link rows, notesRead is false and nothing is checked.
    if (notesRead && notes.ReadFailed())
        throw EDataExportError("決算書の集計処理に失敗しました。", kExportErrorAggregation, "");
}

int THojinZeiDataMake::MakeData(TXmlSaveDoc& doc) {
    // A refused assignment returns before WriteDataNode, so the document gets no DATA node.
    if (MakeStatements() == kMakeResultAssignmentRefused) return kMakeResultAssignmentRefused;
    WriteDataNode(doc);
    return MakeResult;
}

int THojinZeiDataMake::MakeStatements() {
    // Reset to started; each statement builder sets it to made, and the net-assets builder may set
    // it to refused.
    MakeResult = kMakeResultStarted;
    MakeBalanceSheet();
    MakeIncomeStatement();
    if (DataType == kDataTypeHoujin) {
        MakeCostReport();
        if (MakeNetAssets == 1) {
            MakeNetAssetsStatement();
            // A refused assignment also skips the notes table.
            if (MakeResult == kMakeResultAssignmentRefused) return kMakeResultAssignmentRefused;
        }
        LoadNotesTemplate();
    } else if (DataType == kDataTypeIryouHoujin) {
        // A medical corporation builds no cost report; costReport keeps what it held and is still
        // passed to WriteStatement below.
        MakeAppropriationStatement();
    }
    return MakeResult;
}

void THojinZeiDataMake::WriteDataNode(TXmlSaveDoc& doc) const {
    TXmlNode data = doc.AddNode(doc.Root(), "DATA");
    WriteStatement(doc, data, "BalanceSheet", balanceSheet);
    WriteStatement(doc, data, "IncomeStatement", incomeStatement);
    WriteStatement(doc, data, "ScheduleCostGoodsManufactured", costReport);

    if (DataType == kDataTypeHoujin && MakeNetAssets == 1) {
        TXmlNode statement = doc.AddNode(data, "StatementChangesNetAssets");
        doc.AddTextNode(statement, "Select", "1");
        for (const auto& column : netAssetColumns) {
            if (!column.hasValues) continue;
            TXmlNode item = doc.AddNode(statement, "ChangesNetAssetsItem");
            doc.AddTextNode(item, "AccountList", column.formAccount);
            doc.AddTextNode(item, "BalanceEndPreviousPeriod", column.opening);
            TXmlNode changes = doc.AddNode(item, "ChangesItemsDuringPeriod");
            doc.AddTextNode(changes, "TotalChangesItemsDuringPeriod", column.totalChange);
            for (const auto& change : column.changes) {
                TXmlNode entry = doc.AddNode(changes, "ChangesItem");
                doc.AddTextNode(entry, "Reason", change.formReason);
                doc.AddTextNode(entry, "Amount", change.amount);
            }
            doc.AddTextNode(item, "BalanceEndCurrentPeriod", column.closing);
        }
    }

    if (DataType == kDataTypeHoujin && notesRead) {
        const auto& list = notes.RendoList();
        // open[d]: the element most recently opened at depth d; 0 DATA, 1 ListNotesNonConsolidated.
        std::vector<TXmlNode> open{data, doc.AddNode(data, "ListNotesNonConsolidated")};
        for (const TChukihyoRendoRec& rec : list) {
            // The root stands for ListNotesNonConsolidated itself, wherever the reader placed it.
            if (rec.ParentKey.empty()) continue;
            // Each entry hangs below the element open one level above it. open starts as [DATA,
            // List]; a Level-1 entry A uses index 1 and open becomes [DATA, List, A]. A Level-2
            // entry B then uses index 2, under A. A following Level-1 entry C uses index 1 again,
            // under the list, and the resize closes A and B. A level below 1 counts as 1, and one
            // deeper than anything open is clamped to the last opened element.
            const size_t parentIndex = std::min(static_cast<size_t>(std::max(rec.Level, 1)), open.size() - 1);
            TXmlNode element = doc.AddNode(open[parentIndex], rec.XbrlKey);
            for (const std::string& line : TChukihyoRendoIO::FormatRendoLines(rec))
                doc.AddTextNode(element, "Line", line);
            open.resize(parentIndex + 1);
            open.push_back(element);
        }
    }

    if (DataType == kDataTypeIryouHoujin) {
        const auto& a = appropriation;
        TXmlNode statement = doc.AddNode(data, "StatementAppropriationRetainedEarnings");
        doc.AddTextNode(statement, "StatementTitle", a.title);
        doc.AddTextNode(statement, "StatementAppropriationRetainedEarningsAGMApprovalDate", a.approvalDate);
        TXmlNode abstract =
            doc.AddNode(statement, "AppropriationUnappropriatedRetainedEarningsEndYearAbstract");
        TXmlNode unappropriated =
            doc.AddNode(abstract, "UnappropriatedRetainedEarningsEndYear",
                        TXmlNodeAttrs{{"Label", "当期未処分利益"}, {"Amount", a.unappropriated.amount}});
        doc.AddTextNode(unappropriated, "Item", a.unappropriated.amount, "Label", "当期未処分利益");
        // lines[0] is the heading of a group: its name and amount become the attributes; each
        // further line becomes an Item only when its amount is not empty.
        auto group = [&](const char* tag, const auto& lines) {
            TXmlNode node = doc.AddNode(abstract, tag,
                                        TXmlNodeAttrs{{"Label", lines[0].name}, {"Amount", lines[0].amount}});
            for (size_t k = 1; k < lines.size(); ++k)
                if (!lines[k].amount.empty())
                    doc.AddTextNode(node, "Item", lines[k].amount, "Label", lines[k].name);
        };
        // A group is written only when the flag of its heading line is set; the flags of the other
        // lines are not read.
        if (a.lossDisposal[0].flag) group("DispositionDeficit", a.lossDisposal);
        if (a.reserveReversal[0].flag) group("ReversalVoluntaryReserve", a.reserveReversal);
        if (a.appropriation[0].flag) group("Appropriations", a.appropriation);
        TXmlNode notesAbstract =
            doc.AddNode(statement, "StatementAppropriationRetainedEarningsNotesAbstract");
        // The directors' and the auditors' report: its date, then the title and name of each one named.
        auto officers = [&](const std::string& kind, const std::string& date, const auto& people) {
            TXmlNode report = doc.AddNode(notesAbstract, kind + "sReportAbstract");
            doc.AddTextNode(report, kind + "sReportingDate", date);
            TXmlNode list = doc.AddNode(report, kind + "s");
            for (const auto& d : people)
                if (!RemoveSpaces(d.name).empty()) {
                    doc.AddTextNode(list, kind + "Title", d.title);
                    doc.AddTextNode(list, kind + "Name", d.name);
                }
        };
        officers("Director", a.directorsDate, a.directors);
        officers("Auditor", a.auditorsDate, a.auditors);
    }
}

} // namespace shosei
