#pragma once
// The trial-balance engine: reads the trial balance that the user database computes (one row per
// statement item), places every statement total and every item in a fixed row table, computes the
// balances over a range of periods, accumulates the items into their totals, derives the statement
// totals and profits, the composition ratios and the previous-year comparison, and builds the order
// table that lists the rows in statement order.
//
// Two layouts exist. The general layout (corporations and individuals) keeps 500 rows: the totals at
// fixed rows 1..46, the offset notes at rows 48 and 49, the items from row 51 on. The medical-corporation
// layout keeps 700 rows: the totals at rows 1..60, the items from row 61 on. `LoadTrialBalance` and
// `CalcBalanceTotals` choose the layout from the open data set by themselves.
//
// Calling order: `GetBalanceRowCount`, size both tables to it, `LoadTrialBalance`, `CalcBalanceTotals`;
// then walk the order table and read the rows it names. A second calculation over the same loaded rows
// (another range) is allowed: the calculator clears everything it computes.
#include "core/Currency.h"

#include <array>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace shosei {

class TFbQuery;

// Amounts per period number. Periods 1..16 are the current fiscal year (4, 8, 12 and 16 the adjustment
// periods); -15..0 the previous year's periods 1..16, period 0 also holding the opening balance. The
// engine fills -15..16; the wider range lets a range computation step outside without harm.
class TPeriodAmounts {
public:
    static constexpr int kFirst = -32;
    static constexpr int kLast = 19;

    // Throws std::out_of_range outside kFirst..kLast.
    Currency& operator[](int period) { return values_.at(static_cast<size_t>(period - kFirst)); }
    const Currency& operator[](int period) const { return values_.at(static_cast<size_t>(period - kFirst)); }
    // 0 outside kFirst..kLast.
    Currency At(int period) const {
        return period < kFirst || period > kLast ? Currency() : values_[static_cast<size_t>(period - kFirst)];
    }

private:
    std::array<Currency, kLast - kFirst + 1> values_{};
};

// One row of the trial balance: a statement total or a statement item (an account or the accounts
// gathered under one item). Codes are compared as text.
struct TBALANCE {
    // --- what the row is ---
    std::string KCODE;   // account code; empty for a total, "-" for an item of several accounts
    std::string GROUPM1; // display code ("1100"; a total row carries its own code)
    std::string GROUPM2; // grouping code: decides the total an item belongs to
    std::string GROUPM3; // third group code (medical-corporation layout)
    std::string KNAME;   // print name (a total's PLUSNAME, or its closing-statement text)
    int TAISHAKU = 0;    // side code 1..4 (a total takes the side code of its last member)
    std::string BSPL;    // "B" balance sheet, "P" profit and loss; empty for totals of another statement
    int MSTREC = 0;      // statement item record
    int SUBREC = 0;      // position of the item in its display group

    // --- loaded figures ---
    Currency KAISIZAN; // balance at the first day of the data
    Currency KISHU0;   // balance at the first day of the fiscal year (data begun mid-year)
    // Per period: debits, credits, net movement (by the row's nature) and running balance.
    TPeriodAmounts debit;
    TPeriodAmounts credit;
    TPeriodAmounts movement;
    TPeriodAmounts balance;

    // --- computed over the requested range ---
    int memberCount = 0; // items accumulated into this total
    Currency start;      // balance at the start of the range
    Currency debitSum;   // debits over the range
    Currency creditSum;  // credits over the range
    Currency closing;    // balance at the end of the range: the figure the statements show
    Currency ratio;      // composition ratio in percent, one decimal (12.3 % is 12.3)
    Currency comparison; // previous-year figure for the same range
};

// One entry of the order table: the sort key (Shift_JIS bytes) and the row it names.
struct TQSORT {
    std::string key;
    int index = 0;
};

// The key of a row that takes no part in the statements: the single byte 0xDF, which sorts after
// every code.
inline const std::string kNoOrderKey = "\xDF";

// Rows of the general layout: notes offset into rows 48 and 49, items from row 51.
constexpr int kGeneralRowCount = 500;
constexpr int kGeneralFirstAccountRow = 51;
constexpr int kWaribikiTegataRow = 48;
constexpr int kUragakiTegataRow = 49;
// Rows of the medical-corporation layout: totals 1..60, items from row 61; row 19 is the unappropriated
// profit of the net-assets section.
constexpr int kMedicalRowCount = 700;
constexpr int kMedicalFirstAccountRow = 61;
constexpr int kMedicalMisyobunRiekiRow = 19;

// Business-type mask of the whole medical corporation (the one the data link uses).
constexpr int kJigyouAll = 16;

// The row table cannot hold what the database delivers: a total whose row lies outside the table.
class ETrialBalanceOverflow : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// 500, or 700 for medical-corporation data.
int GetBalanceRowCount();

// The fixed row of a general total code ("1900", "8400" ...) in the layout of the open data set; 0 for
// a code that has no row in that layout.
int GetTotalRowIndex(std::string_view kgroup);
int GetGeneralTotalRowIndex(std::string_view kgroup);
int GetMedicalTotalRowIndex(std::string_view kgroup);

// Empties rows 0..lastRow and gives every order entry i the key 0xDF and the index i.
void InitBalanceRows(std::vector<TBALANCE>& rows, int lastRow, std::vector<TQSORT>& order);

// Loads the totals and the items of the open data set into the tables under the snapshot transaction
// and sorts the order table. A chart with more items than the tables hold up to lastRow and lastOrder
// makes both tables longer: the returned last item row may lie beyond them, and the caller computes up
// to it. `jigyouMask` is used by the medical-corporation layout only; `tax` is the consumption-tax
// treatment (0 with tax, 1 without). Returns the last item row, or nothing when the load failed: a
// database failure has then been reported (error box and detailed log), as has a total whose row lies
// outside the tables. Any other failure propagates. The snapshot transaction is ended either way.
// lastRow and lastOrder must lie inside the tables (std::out_of_range otherwise).
std::optional<int> LoadTrialBalance(std::vector<TBALANCE>& rows, int lastRow, std::vector<TQSORT>& order,
                                    int jigyouMask, int tax, int lastOrder);

// Computing the items of the closing statements ahead, on a connection of their own (see
// db/QueryReadAhead.h), while the program does its other work; the next LoadTrialBalance with the same
// consumption-tax treatment takes the rows instead of computing them.
// Prepare makes that connection to the open user database and prepares the statement (reading metadata
// only): call it once the user database is open. Read starts the computation for the treatment `tax`
// (preparing first when nothing was prepared for this database): call it only once the data set has
// passed every check for the work. Nothing is computed ahead for the medical-corporation layout.
void PrepareTrialBalanceAhead();
void ReadTrialBalanceAhead(int tax);
std::optional<int> LoadTrialBalanceGeneral(std::vector<TBALANCE>& rows, int lastRow,
                                           std::vector<TQSORT>& order, int tax, int lastOrder);
std::optional<int> LoadTrialBalanceMedical(std::vector<TBALANCE>& rows, int lastRow,
                                           std::vector<TQSORT>& order, int jigyouMask, int tax,
                                           int lastOrder);

// Computes rows 0..lastRow for the periods from..to (1-based) under a range kind: 1 periods 1-4,
// 2 5-8, 3 9-12, 4 13-16, 5 1-8, 6 9-16, any other kind the given periods (the data link uses 7).
// startFlag 1 starts the items at 0 instead of their opening balance. Database failures while naming
// the profit rows are reported and propagate (EFbError); an amount overflow propagates.
void CalcBalanceTotals(std::vector<TBALANCE>& rows, int lastRow, int startFlag, int jigyouMask,
                       int fromPeriod, int toPeriod, int rangeKind);
void CalcBalanceTotalsGeneral(std::vector<TBALANCE>& rows, int lastRow, int startFlag, int fromPeriod,
                              int toPeriod, int rangeKind);
void CalcBalanceTotalsMedical(std::vector<TBALANCE>& rows, int lastRow, int startFlag, int jigyouMask,
                              int fromPeriod, int toPeriod, int rangeKind);

// The name of a profit total for an amount: with MODIFY = 1 its PLUSNAME for an amount of 0 or more,
// its MINUSNAME below 0 (each followed by "金額" when the operator's KingakuPlus is 1); with another
// MODIFY its PLUSNAME; `name` when the total code has no row. Throws EFbError.
std::string GetTotalSignName(const std::string& kgroup, const std::string& name, Currency amount);

// Sorts the order entries first..last by key, byte by byte. Entries with equal keys keep no defined order.
void SortBalanceOrder(std::vector<TQSORT>& order, int first, int last);

// ---------------------------------------------------------------------------------------------------
// Shared by the two layouts
// ---------------------------------------------------------------------------------------------------
namespace trial_balance_detail {

// The row and order tables a loader fills. A total's row beyond either table is an
// ETrialBalanceOverflow that names how many items the tables hold from the layout's first item row on;
// items never overflow: the tables grow by the rows a larger chart needs.
class TBalanceTables {
public:
    TBalanceTables(std::vector<TBALANCE>& rows, int lastRow, std::vector<TQSORT>& order, int lastOrder,
                   int firstAccountRow)
        : rows_(rows), lastRow_(lastRow), order_(order), lastOrder_(lastOrder),
          firstAccountRow_(firstAccountRow) {}

protected:
    TBALANCE& Row(int index);
    // Gives the row its order key (the row must lie inside the tables).
    void SetOrder(int index, const std::string& key);
    // Opens the query (its SQL and parameters set) and reads the items it delivers into the rows from the
    // layout's first item row on, each with its order key, then hands each to `each`; a "9900" row
    // takes no row. Items beyond the tables' last rows make both tables longer (the reference given to
    // `each` is valid during that call only). Returns the last item row.
    int ReadItems(TFbQuery& q, bool withGroupM3, const std::function<void(int index, TBALANCE& row)>& each);

    std::vector<TBALANCE>& rows_;
    int lastRow_;
    std::vector<TQSORT>& order_;
    int lastOrder_;

private:
    // The row of an item, made when the tables end before it.
    TBALANCE& ItemRow(int index);

    int firstAccountRow_;
};

// LoadTrialBalance for one layout: checks the table bounds, then runs `load` with a query of the user
// database under the snapshot transaction and ends the transaction; failures as LoadTrialBalance says.
std::optional<int> LoadUnderSnapshot(std::vector<TBALANCE>& rows, int lastRow, std::vector<TQSORT>& order,
                                     int lastOrder, const std::function<int(TFbQuery&)>& load);

// The five figures a statement formula works on. The medical layout gathers no comparison into its
// totals, so there it stays 0.
struct TFigures {
    Currency start, debit, credit, closing, comparison;
};
TFigures Of(const TBALANCE& row);
TFigures operator+(const TFigures& a, const TFigures& b);
TFigures operator-(const TFigures& a, const TFigures& b);
// A total row takes the figures as they are.
void Put(TBALANCE& row, const TFigures& f);
// A profit row: the formula gives start, closing and comparison; the movement is all on the credit side.
void PutProfit(TBALANCE& row, const TFigures& f);

// Adds an item's range figures into its total: the member count, the debit and credit sums and the side
// code as they are, the start and the closing (and the comparison when `withComparison`) with the
// item's sign.
void AddMember(TBALANCE& sum, const TBALANCE& item, bool withComparison);

// A composition ratio: value / base in percent with one decimal, rounded half away from zero, kept
// within -999.0 .. 9999.0; 0 for a base of 0.
Currency CompositionRatio(Currency value, Currency base);

// Range kinds 1..6 replace the periods; kind 0 with a from-period below 1 shows the period message
// (the computation goes on).
void ApplyRangeKind(int& fromPeriod, int& toPeriod, int rangeKind);

// Are the profit-and-loss items started at 0 for this range (range kinds 2, 3, 4, 6, and 7 when the range
// does not start with the data)?
bool ZeroProfitStart(int rangeKind, int fromPeriod);

// Clears what the calculator computes in rows 0..lastRow.
void ClearComputed(std::vector<TBALANCE>& rows, int lastRow);
// Start, debit sum, credit sum and comparison of one item row.
void ComputeItemRange(TBALANCE& row, int startFlag, int fromPeriod, int toPeriod, int rangeKind);
// closing := start + debits - credits by the row's nature.
void CloseItem(TBALANCE& row);

// Reads one result row of the trial-balance procedure into an item row (codes, name, side, opening,
// periods, the periods before a mid-year start); `withGroupM3` for the medical procedure.
void ReadItemRow(const TFbQuery& q, TBALANCE& row, bool withGroupM3);
// Movement and running balance of periods first..16 from the debits and credits, starting from the
// balance of period first - 1.
void RunBalances(TBALANCE& row, int firstPeriod);
// The item's order key: its display code followed by SUBREC as at least two digits, in Shift_JIS.
std::string ItemOrderKey(const TBALANCE& row);

// Sign with which a member enters its total: +1 for side codes 1 and 3, -1 for 2 and 4, else 0.
int MemberSign(int taishaku);
// Debit natured (side codes 1 and 4): balance = debits - credits.
bool DebitNatured(int taishaku);

} // namespace trial_balance_detail

} // namespace shosei
