#pragma once
// The corporate-tax data maker: from the balance rows of one data set it builds the statements of the
// intermediate file and writes its DATA node.
#include "corptax/ChukiRows.h"
#include "corptax/StatementItems.h"
#include "export/XmlSaveDoc.h"
#include "export/ZaimuDataLoad.h"

#include <array>
#include <deque>
#include <string>
#include <vector>

namespace shosei {

struct THojinZeiHendouJiyuuItemValue {
    std::string sourceReason; // the company's reason text
    std::string formReason;   // the form's reason
    std::string amount;       // amount text
};

// One column of the statement of changes in net assets.
struct THojinZeiKabunusiSisanItemValue {
    bool hasValues = false;
    std::string sourceAccount;
    std::string formAccount;
    std::string opening;
    std::string totalChange;
    std::vector<THojinZeiHendouJiyuuItemValue> changes;
    std::string closing;
};

struct TRiekiSyobunItemValue {
    bool flag = false;
    std::string name;
    std::string amount;
};

struct TYakuinItemValue {
    std::string title;
    std::string name;
};

// The appropriation (or loss disposal) statement of a medical corporation with its officers.
struct TRiekiSyobunKeisansyoItemValue {
    std::string title;        // "利益" or "損失"
    std::string approvalDate; // always empty
    TRiekiSyobunItemValue unappropriated;
    std::array<TRiekiSyobunItemValue, 8> lossDisposal;
    std::array<TRiekiSyobunItemValue, 4> reserveReversal;
    std::array<TRiekiSyobunItemValue, 8> appropriation;
    std::string directorsDate;
    std::array<TYakuinItemValue, 7> directors;
    std::string auditorsDate;
    std::array<TYakuinItemValue, 2> auditors;
};

// The values of MakeResult: building has begun, the lists are made, or an assignment of the statement of
// changes in net assets is one the form does not allow (nothing is written then).
inline constexpr int kMakeResultStarted = 3;
inline constexpr int kMakeResultMade = 1;
inline constexpr int kMakeResultAssignmentRefused = 9;

class THojinZeiDataMake : public TZaimuDataLoad {
public:
    int MakeResult = kMakeResultStarted;
    int DataType = 0;      // kDataTypeHoujin or kDataTypeIryouHoujin
    int MakeNetAssets = 0; // 1: make the statement of changes in net assets
    // The first assignment the form does not allow (account, reason and amount, "\r" between them),
    // when MakeResult is kMakeResultAssignmentRefused; the warning box is not shown when the check is
    // quiet (a preview).
    std::string NotAllowedAssignment;
    bool QuietAssignmentCheck = false;

    THojinZeiItemList balanceSheet, incomeStatement, costReport;
    std::vector<THojinZeiKabunusiSisanItemValue> netAssetColumns;
    TRiekiSyobunKeisansyoItemValue appropriation;
    bool notesRead = false;
    TChukihyoRendoIO notes;

    // Builds every statement and writes the DATA node; returns MakeResult (nothing is written when it is
    // kMakeResultAssignmentRefused).
    int MakeData(TXmlSaveDoc& doc);
    // Builds every statement without writing anything; returns MakeResult as MakeData does.
    int MakeStatements();
    void MakeBalanceSheet();
    void MakeIncomeStatement();
    void MakeCostReport();
    void MakeNetAssetsStatement();
    void MakeAppropriationStatement();
    void LoadNotesTemplate();
    // The statement layout of the data type.
    TStatementLayout Layout() const;

private:
    std::vector<TStatementRow*>& StatementRows();
    void AddNetAssetsRow(const TStatementRow& row, int counter,
                         class THojinZeiKabunusiSihonHendouKeisansyo& set);
    void AddChanges(THojinZeiKabunusiSisanItemValue& column, int subrec, const TStatementRow& row,
                    class THojinZeiKabunusiSihonHendouKeisansyo& set,
                    std::vector<std::string>& netIncomeColumns);
    void WriteDataNode(TXmlSaveDoc& doc) const;

    std::vector<std::string> netIncomeColumns_; // columns that have received the net income
    std::deque<TStatementRow> statementRows_;
    std::vector<TStatementRow*> rowsInOrder_;
};

} // namespace shosei
