// The trial-balance engine: what both layouts share, and the entry points that choose the layout.
#include "db/TrialBalance.h"

#include "core/Cp932.h"
#include "core/Periods.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbQuery.h"
#include "platform/MessageService.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace shosei {

namespace {

// Row of each general total code in the general layout.
const std::map<std::string, int, std::less<>>& GeneralRows() {
    // Built once, on first use; the transparent comparator std::less<> lets find take a
    // std::string_view without building a std::string. The row numbers do not follow code order
    // everywhere: "5688" sits at row 46, after "8400" at 45.
    static const std::map<std::string, int, std::less<>> rows{
        {"1120", 1},  {"1180", 2},  {"1280", 3},  {"1380", 4},  {"1390", 5},  {"1580", 6},  {"1680", 7},
        {"1780", 8},  {"1790", 9},  {"1880", 10}, {"1900", 11}, {"2180", 12}, {"2280", 13}, {"2380", 14},
        {"2800", 15}, {"3180", 16}, {"3210", 17}, {"3270", 18}, {"3280", 19}, {"3310", 20}, {"3330", 21},
        {"3380", 22}, {"3480", 23}, {"3580", 24}, {"3680", 25}, {"3800", 26}, {"3900", 27}, {"4800", 28},
        {"5250", 29}, {"5400", 30}, {"5580", 31}, {"5680", 32}, {"5688", 46}, {"5780", 33}, {"5830", 34},
        {"5880", 35}, {"5900", 36}, {"6180", 37}, {"6200", 38}, {"7180", 39}, {"7280", 40}, {"7300", 41},
        {"8180", 42}, {"8280", 43}, {"8290", 44}, {"8400", 45},
    };
    return rows;
}

// The same general codes in the medical-corporation layout; the codes not listed have no row there.
const std::map<std::string, int, std::less<>>& MedicalRows() {
    // Row numbers jump: 17 to 21, 24 to 32 and 33 to 42. Codes that appear only in the general
    // map, such as "2380" or "3210", get 0 from Lookup here.
    static const std::map<std::string, int, std::less<>> rows{
        {"1120", 1},  {"1180", 2},  {"1280", 3},  {"1380", 4},  {"1390", 5},  {"1580", 6},
        {"1680", 7},  {"1780", 8},  {"1790", 9},  {"1880", 10}, {"1900", 11}, {"2180", 12},
        {"2280", 13}, {"2800", 14}, {"3180", 15}, {"3280", 16}, {"3380", 17}, {"3480", 21},
        {"3580", 22}, {"3800", 23}, {"3900", 24}, {"4800", 32}, {"6180", 33}, {"6200", 42},
        {"7180", 43}, {"7280", 44}, {"7300", 45}, {"8180", 46}, {"8280", 47}, {"8290", 48},
    };
    return rows;
}

// 0 means the code has no row, since every listed row is 1 or more. For example, "2380" gives 14
// in GeneralRows and 0 in MedicalRows.
int Lookup(const std::map<std::string, int, std::less<>>& rows, std::string_view kgroup) {
    auto it = rows.find(kgroup);
    return it == rows.end() ? 0 : it->second;
}

// The layout is chosen again on each call from DM, so every entry point below follows the data
// currently open.
bool MedicalData() {
    return DM().IsIryouHoujinData();
}

// Column names of the procedure's period columns, made once.
struct TPeriodColumns {
    // Seventeen slots let the period number index directly, and slot 0 stays empty.
    std::array<std::string, 17> kar, kas, zanp; // index 1..16
    TPeriodColumns() {
        for (int p = 1; p <= kPeriodCount; ++p) {
            char n[8];
            // "%2.2d" pads to two digits: p = 3 gives "03", so kar[3] is "KAR03" and zanp[12] is
            // "ZANP12".
            std::snprintf(n, sizeof n, "%2.2d", p);
            kar[p] = std::string("KAR") + n;
            kas[p] = std::string("KAS") + n;
            zanp[p] = std::string("ZANP") + n;
        }
    }
};

// The static is built once, so the 48 column names are not formatted again for every row read.
const TPeriodColumns& PeriodColumns() {
    static const TPeriodColumns columns;
    return columns;
}

} // namespace

int GetBalanceRowCount() {
    return MedicalData() ? kMedicalRowCount : kGeneralRowCount;
}

int GetGeneralTotalRowIndex(std::string_view kgroup) {
    return Lookup(GeneralRows(), kgroup);
}
int GetMedicalTotalRowIndex(std::string_view kgroup) {
    return Lookup(MedicalRows(), kgroup);
}
int GetTotalRowIndex(std::string_view kgroup) {
    return MedicalData() ? GetMedicalTotalRowIndex(kgroup) : GetGeneralTotalRowIndex(kgroup);
}

// The range check throws before anything is cleared. Only rows 0..lastRow are reset, but every
// entry of order is reset to kNoOrderKey with its own index, so the unsorted order is the
// identity.
void InitBalanceRows(std::vector<TBALANCE>& rows, int lastRow, std::vector<TQSORT>& order) {
    if (lastRow >= static_cast<int>(rows.size())) throw std::out_of_range("InitBalanceRows: lastRow");
    for (int i = 0; i <= lastRow; ++i)
        rows[static_cast<size_t>(i)] = TBALANCE{};
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = TQSORT{kNoOrderKey, static_cast<int>(i)};
}

// Only the medical loader takes jigyouMask.
std::optional<int> LoadTrialBalance(std::vector<TBALANCE>& rows, int lastRow, std::vector<TQSORT>& order,
                                    int jigyouMask, int tax, int lastOrder) {
    if (MedicalData()) return LoadTrialBalanceMedical(rows, lastRow, order, jigyouMask, tax, lastOrder);
    return LoadTrialBalanceGeneral(rows, lastRow, order, tax, lastOrder);
}

void CalcBalanceTotals(std::vector<TBALANCE>& rows, int lastRow, int startFlag, int jigyouMask,
                       int fromPeriod, int toPeriod, int rangeKind) {
    if (MedicalData())
        CalcBalanceTotalsMedical(rows, lastRow, startFlag, jigyouMask, fromPeriod, toPeriod, rangeKind);
    else
        CalcBalanceTotalsGeneral(rows, lastRow, startFlag, fromPeriod, toPeriod, rangeKind);
}

// If ACCTOTALNAME has no row for kgroup, the name passed in is returned. With MODIFY = 1, the sign
// of amount picks the name (zero counts as plus), and kingakuPlus = 1 appends "金額" only in that
// branch. Any other MODIFY always gives PLUSNAME.
std::string GetTotalSignName(const std::string& kgroup, const std::string& name, Currency amount) {
    return InTransaction(DM().IBTransactionDAT, [&] {
        std::string result = name;
        TFbQuery q(DM().IBTransactionDAT);
        q.SetSQL("SELECT PLUSNAME,MINUSNAME,MODIFY FROM ACCTOTALNAME WHERE (KGROUP=:KGROUP)");
        q.ParamByName("KGROUP").SetString(kgroup);
        q.Open();
        if (!q.Eof()) {
            if (q.FieldByName("MODIFY").AsInteger() == 1) {
                result = amount >= Currency() ? q.FieldByName("PLUSNAME").AsString()
                                              : q.FieldByName("MINUSNAME").AsString();
                if (SysDef().kingakuPlus == 1) result += "金額";
            } else {
                result = q.FieldByName("PLUSNAME").AsString();
            }
        }
        q.Close();
        return result;
    });
}

// last is inclusive, hence the +1. std::sort is not stable, so entries with equal keys, such as
// several kNoOrderKey, may come out in any order.
void SortBalanceOrder(std::vector<TQSORT>& order, int first, int last) {
    if (first < 0 || last >= static_cast<int>(order.size())) throw std::out_of_range("SortBalanceOrder");
    if (first >= last) return;
    // std::string compares its bytes as unsigned values, which is the Shift_JIS byte order.
    std::sort(order.begin() + first, order.begin() + last + 1,
              [](const TQSORT& a, const TQSORT& b) { return a.key < b.key; });
}

namespace trial_balance_detail {

// tenths is scaled by kScale/10, so 1234 tenths becomes the Currency value 123.4. The clamp limits
// hold for any value and base.
Currency CompositionRatio(Currency value, Currency base) {
    if (base.IsZero()) return Currency();
    // Tenths of a percent, limited to -999.0 % .. 9999.0 %.
    const int64_t tenths = std::clamp<int64_t>(RoundPermilleTenths(value.Raw(), base.Raw()), -9990, 99990);
    return Currency::FromRaw(tenths * (Currency::kScale / 10));
}

// Range kinds outside 1..6 leave fromPeriod and toPeriod as given; for example, kind 5 sets 1..8.
// For kind 0 with fromPeriod below 1, only a dialog is shown: nothing is changed or thrown, and
// the caller goes on.
void ApplyRangeKind(int& fromPeriod, int& toPeriod, int rangeKind) {
    // Periods of the range kinds 1..6: each quarter with its adjustment period, and the two half-years.
    struct TRange {
        int from, to;
    };
    constexpr TRange kRanges[] = {{1, 4}, {5, 8}, {9, 12}, {13, 16}, {1, 8}, {9, 16}};
    if (rangeKind >= 1 && rangeKind <= 6) {
        fromPeriod = kRanges[rangeKind - 1].from;
        toPeriod = kRanges[rangeKind - 1].to;
    }
    if (rangeKind == 0 && fromPeriod < 1) {
        char text[128];
        std::snprintf(text, sizeof text, "期間番号は「1～16」です。 [%d-%d]", fromPeriod, toPeriod);
        MessageDlg(text, TMsgDlgType::Error, {TMsgDlgBtn::OK});
    }
}

// Kinds 2, 3, 4 and 6 begin at period 5, 9, 13 or 9. For kind 7 with kaisiNo 4, fromPeriod 4 gives
// false and fromPeriod 5 gives true.
bool ZeroProfitStart(int rangeKind, int fromPeriod) {
    switch (rangeKind) {
    case 2:
    case 3:
    case 4:
    case 6:
        return true;
    case 7: {
        const int kaisiNo = AccInfo().kaisiNo;
        return (kaisiNo == 1 && fromPeriod > 1) || (kaisiNo != 1 && kaisiNo < fromPeriod);
    }
    default:
        return false;
    }
}

bool DebitNatured(int taishaku) {
    return taishaku == 1 || taishaku == 4;
}

// Any other nature gives 0, and AddMember then leaves start, closing and comparison untouched for
// that member.
int MemberSign(int taishaku) {
    switch (taishaku) {
    case 1:
    case 3:
        return 1;
    case 2:
    case 4:
        return -1;
    default:
        return 0;
    }
}

namespace {
// The net movement of debits and credits for a row of the given nature.
Currency Net(int taishaku, Currency debit, Currency credit) {
    // With debit 100 and credit 30, nature 1 gives 70 and nature 2 gives -70.
    return DebitNatured(taishaku) ? debit - credit : credit - debit;
}
} // namespace

// The per-period arrays from loading are kept, so totals can be computed again for another range
// without reading the database.
void ClearComputed(std::vector<TBALANCE>& rows, int lastRow) {
    if (lastRow >= static_cast<int>(rows.size())) throw std::out_of_range("CalcBalanceTotals: lastRow");
    for (int i = 0; i <= lastRow; ++i) {
        TBALANCE& row = rows[static_cast<size_t>(i)];
        row.memberCount = 0;
        row.start = row.debitSum = row.creditSum = row.closing = row.ratio = row.comparison = Currency();
    }
}

// debitSum and creditSum are added to, so ClearComputed must run first. startFlag 1 drops
// KAISIZAN. With fromPeriod 5, the net of periods 1..4 is folded into start.
void ComputeItemRange(TBALANCE& row, int startFlag, int fromPeriod, int toPeriod, int rangeKind) {
    row.start = startFlag == 1 ? Currency() : row.KAISIZAN;
    for (int p = 1; p < fromPeriod; ++p)
        row.start += Net(row.TAISHAKU, row.debit.At(p), row.credit.At(p));
    for (int p = fromPeriod; p <= toPeriod; ++p) {
        row.debitSum += row.debit.At(p);
        row.creditSum += row.credit.At(p);
    }
    // Profit-and-loss rows under the other range kinds compare the movements summed over the range
    // shifted down by 16, rather than taking one balance.
    if (rangeKind == 0 || rangeKind == 1 || rangeKind == 5 || row.BSPL != "P") {
        row.comparison = row.balance.At(toPeriod - 16);
    } else {
        row.comparison = Currency();
        for (int p = fromPeriod - 16; p <= toPeriod - 16; ++p)
            row.comparison += row.movement.At(p);
    }
}

// Needs start, debitSum and creditSum from ComputeItemRange.
void CloseItem(TBALANCE& row) {
    row.closing = row.start + Net(row.TAISHAKU, row.debitSum, row.creditSum);
}

// Each balance builds on the one before it, so balance[firstPeriod - 1] must already be set and
// the loop must go upward.
void RunBalances(TBALANCE& row, int firstPeriod) {
    for (int p = firstPeriod; p <= kPeriodCount; ++p) {
        row.movement[p] = Net(row.TAISHAKU, row.debit[p], row.credit[p]);
        row.balance[p] = row.balance[p - 1] + row.movement[p];
    }
}

// KAISIZAN and the debit and credit arrays are added to, not assigned. A row that ItemRow extends
// past the table's end starts empty, but a row within range keeps what it held.
void ReadItemRow(const TFbQuery& q, TBALANCE& row, bool withGroupM3) {
    const TPeriodColumns& columns = PeriodColumns();
    row.GROUPM1 = q.FieldByName("GROUPM1").AsString();
    row.GROUPM2 = q.FieldByName("GROUPM2").AsString();
    if (withGroupM3) row.GROUPM3 = q.FieldByName("GROUPM3").AsString();
    row.KCODE = q.FieldByName("KCODE").AsString();
    row.KNAME = q.FieldByName("KNAME").AsString();
    row.BSPL = q.FieldByName("BSPL").AsString();
    row.TAISHAKU = q.FieldByName("TAISHAKU").AsInteger();
    row.MSTREC = q.FieldByName("MSTREC").AsInteger();
    row.SUBREC = q.FieldByName("SUBREC").AsInteger();

    row.KAISIZAN += q.FieldByName("KAISIZAN").AsCurrency();
    for (int p = 1; p <= kPeriodCount; ++p) {
        row.debit[p] += q.FieldByName(columns.kar[static_cast<size_t>(p)]).AsCurrency();
        row.credit[p] += q.FieldByName(columns.kas[static_cast<size_t>(p)]).AsCurrency();
    }
    // Period 0 holds the opening balance in both arrays.
    row.movement[0] = row.KAISIZAN;
    row.balance[0] = row.KAISIZAN;
    RunBalances(row, 1);

    // Data begun mid-year: the periods before the month the data begins carry the kept movements,
    // running from the balance at the start of the fiscal year.
    const int kaisiNo = AccInfo().kaisiNo;
    // For mid-year data, periods 1..n are overwritten from the ZANP columns, running from KISHU0
    // instead of KAISIZAN. Periods after n keep the balances computed above.
    if (kaisiNo > 1) {
        const int n = MonthNoToPeriodIndex(kaisiNo);
        row.KISHU0 = q.FieldByName("KISHU0").AsCurrency();
        for (int p = 1; p <= n; ++p) {
            row.movement[p] = q.FieldByName(columns.zanp[static_cast<size_t>(p)]).AsCurrency();
            row.balance[p] = (p == 1 ? row.KISHU0 : row.balance[p - 1]) + row.movement[p];
        }
    }
}

// An index must lie within both tables. The message gives the capacity: with lastRow_ 300,
// lastOrder_ 280 and firstAccountRow_ 50, that is 231 items.
TBALANCE& TBalanceTables::Row(int index) {
    if (index < 0 || index > lastRow_ || index > lastOrder_) {
        char text[160];
        std::snprintf(text, sizeof text, "決算書項目の数が集計できる上限（%d項目）を超えています。",
                      std::min(lastRow_, lastOrder_) - firstAccountRow_ + 1);
        throw ETrialBalanceOverflow(text);
    }
    return rows_[static_cast<size_t>(index)];
}

// Only item indexes past either end grow the tables, up to index + 1, with identity order entries
// and a fresh row. An index below firstAccountRow_ falls through to Row's check.
TBALANCE& TBalanceTables::ItemRow(int index) {
    if (index >= firstAccountRow_ && (index > lastRow_ || index > lastOrder_)) {
        const size_t size = static_cast<size_t>(index) + 1;
        if (rows_.size() < size) rows_.resize(size);
        rows_[static_cast<size_t>(index)] = TBALANCE{};
        while (order_.size() < size)
            order_.push_back(TQSORT{kNoOrderKey, static_cast<int>(order_.size())});
        order_[static_cast<size_t>(index)] = TQSORT{kNoOrderKey, index};
        lastRow_ = std::max(lastRow_, index);
        lastOrder_ = std::max(lastOrder_, index);
    }
    return Row(index);
}

// Row is called only for its bounds check, which throws before order_ is written.
void TBalanceTables::SetOrder(int index, const std::string& key) {
    Row(index);
    order_[static_cast<size_t>(index)] = TQSORT{key, index};
}

// Rows whose GROUPM1 is "9900" take no index, so item indexes stay consecutive. An empty result
// returns firstAccountRow_ - 1. each runs after the row and its order key are set.
int TBalanceTables::ReadItems(TFbQuery& q, bool withGroupM3,
                              const std::function<void(int index, TBALANCE& row)>& each) {
    int last = firstAccountRow_ - 1;
    for (q.Open(); !q.Eof(); q.Next()) {
        if (q.FieldByName("GROUPM1").AsString() == "9900") continue;
        const int index = last + 1;
        TBALANCE& row = ItemRow(index);
        last = index;
        ReadItemRow(q, row, withGroupM3);
        SetOrder(index, ItemOrderKey(row));
        each(index, row);
    }
    q.Close();
    return last;
}

// The bounds check comes before any transaction. A transaction still open is committed first so
// the new snapshot sees current data. The query is destroyed in its own scope before the commit.
// The three reported error kinds return nullopt, and any other exception is rethrown after
// rollback.
std::optional<int> LoadUnderSnapshot(std::vector<TBALANCE>& rows, int lastRow, std::vector<TQSORT>& order,
                                     int lastOrder, const std::function<int(TFbQuery&)>& load) {
    if (lastRow >= static_cast<int>(rows.size()) || lastOrder >= static_cast<int>(order.size()))
        throw std::out_of_range("LoadTrialBalance: table index");
    TFbTransaction& tr = DM().IBTransactionDATSS;
    try {
        if (tr.InTransaction()) tr.Commit();
        tr.StartTransaction();
        int last = 0;
        {
            std::unique_ptr<TFbQuery> q = DM().CreateAccQuery("ACCDAT", true);
            last = load(*q);
        }
        tr.Commit();
        return last;
    } catch (const EFbError& e) {
        tr.RollbackQuietly();
        ReportFbErrorDetail(e, "試算表読込");
    } catch (const ECp932Error& e) {
        tr.RollbackQuietly();
        ShowCommaMessage(std::string("試算表読込,") + e.what(), TMsgDlgType::Error);
    } catch (const ETrialBalanceOverflow& e) {
        tr.RollbackQuietly();
        ShowCommaMessage(std::string("試算表読込,") + e.what(), TMsgDlgType::Error);
    } catch (...) {
        tr.RollbackQuietly();
        throw;
    }
    return std::nullopt;
}

// debitSum and creditSum are added without sign. Members of nature 1 with closing 500 and nature 2
// with closing 200 give a closing of 300, and TAISHAKU becomes that of the last member added.
void AddMember(TBALANCE& sum, const TBALANCE& item, bool withComparison) {
    ++sum.memberCount;
    sum.debitSum += item.debitSum;
    sum.creditSum += item.creditSum;
    sum.TAISHAKU = item.TAISHAKU;
    const int sign = MemberSign(item.TAISHAKU);
    if (sign > 0) {
        sum.start += item.start;
        sum.closing += item.closing;
        if (withComparison) sum.comparison += item.comparison;
    } else if (sign < 0) {
        sum.start -= item.start;
        sum.closing -= item.closing;
        if (withComparison) sum.comparison -= item.comparison;
    }
}

TFigures Of(const TBALANCE& row) {
    return {row.start, row.debitSum, row.creditSum, row.closing, row.comparison};
}
// Combine whole rows, for example a difference of two totals, and are written back through Put or
// PutProfit.
TFigures operator+(const TFigures& a, const TFigures& b) {
    return {a.start + b.start, a.debit + b.debit, a.credit + b.credit, a.closing + b.closing,
            a.comparison + b.comparison};
}
TFigures operator-(const TFigures& a, const TFigures& b) {
    return {a.start - b.start, a.debit - b.debit, a.credit - b.credit, a.closing - b.closing,
            a.comparison - b.comparison};
}

void Put(TBALANCE& row, const TFigures& f) {
    row.start = f.start;
    row.debitSum = f.debit;
    row.creditSum = f.credit;
    row.closing = f.closing;
    row.comparison = f.comparison;
}

// A profit row shows its change as a credit: start 100 and closing 250 give debitSum 0 and
// creditSum 150.
void PutProfit(TBALANCE& row, const TFigures& f) {
    row.start = f.start;
    row.closing = f.closing;
    row.comparison = f.comparison;
    row.debitSum = Currency();
    row.creditSum = row.closing - row.start;
}

// GROUPM1 "1120" with SUBREC 5 gives "112005". The CP932 conversion makes SortBalanceOrder's byte
// comparison follow the Shift_JIS order. A SUBREC of 100 or more adds a third digit.
std::string ItemOrderKey(const TBALANCE& row) {
    char subrec[16];
    std::snprintf(subrec, sizeof subrec, "%2.2d", row.SUBREC);
    return ToCp932(row.GROUPM1 + subrec);
}

} // namespace trial_balance_detail

} // namespace shosei
