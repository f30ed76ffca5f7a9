// The trial balance in the medical-corporation layout: totals per business type on fixed rows 1..60,
// the trial balance read as a facility comparison over all facilities, and the statement formulas of
// medical corporations.
#include "core/TextRoutines.h"
#include "db/TrialBalance.h"

#include "core/Cp932.h"
#include "db/AccInfo.h"
#include "db/AccReg.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbQuery.h"
#include "platform/MessageService.h"

#include <algorithm>
#include <initializer_list>

namespace shosei {

using namespace trial_balance_detail;

namespace {

// The facility comparison reads the totals of statement kind 2.
constexpr int kStatementKind = 2;
// The last total row that takes items.
constexpr int kLastAccumulatedTotal = 53;
// The row kept for the retained earnings when the data has none.
constexpr int kNoRow = 0;

bool OneOf(int value, std::initializer_list<int> values) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The code as a whole number; 0 when it is not one.
int CodeNumber(const std::string& code) {
    return ParseDecimalAs<int>(code).value_or(0);
}

// Fills the item rows and the sort order for one load. The total rows come from ACCTOTALNAME, then
// the totals of missing business types lose their sort keys, then the items are read from the
// facility comparison procedure. Only Load is public, so these steps always run in this order.
class TMedicalLoader : private TBalanceTables {
public:
    TMedicalLoader(std::vector<TBALANCE>& rows, int lastRow, std::vector<TQSORT>& order, int lastOrder)
        : TBalanceTables(rows, lastRow, order, lastOrder, kMedicalFirstAccountRow) {}

    // The totals must have their keys before DropMissingBusinessTypes clears some of them, and the
    // sort runs last, over entries 1..last, with the keys as both steps left them. The result is
    // the last row that ReadItems reports.
    int Load(TFbQuery& q, int tax) {
        InitBalanceRows(rows_, lastRow_, order_);
        LoadTotals(q);
        DropMissingBusinessTypes(q);
        const int last = LoadItems(q, tax);
        SortBalanceOrder(order_, 1, last);
        return last;
    }

private:
    // True while the order entry still has a sort key, that is, while the row is still shown on
    // the statements.
    bool InOrder(int index) { return order_[static_cast<size_t>(index)].key != kNoOrderKey; }

    void LoadTotals(TFbQuery& q) {
        // Only the value "有" turns on the fund total. Any other value, including the fallback "無",
        // leaves 3180 under its own code.
        const bool kikin = GetMsdHoukoku("法人概要", "基金", "文字", "無") == "有";
        // The whole corporation.
        q.SetSQL("SELECT * FROM ACCTOTALNAME WHERE :JIGYOU=BIN_AND( MB_JIGYOU,:JIGYOU ) ORDER BY KGROUP ");
        // The condition keeps the totals whose MB_JIGYOU bitmask contains every bit of the bound
        // value. Here that is the whole corporation.
        q.ParamByName("JIGYOU").SetInteger(kJigyouAll);
        for (q.Open(); !q.Eof(); q.Next()) {
            const int index = q.FieldByName("ARRAYNUM").AsInteger();
            TBALANCE& row = Row(index);
            const std::string kgroup = q.FieldByName("KGROUP").AsString();
            // All three group codes start equal, so a total is found by either key in
            // CalcBalanceTotalsMedical until rows 18, 32 and 39 are changed below.
            row.GROUPM1 = kgroup;
            row.GROUPM2 = kgroup;
            row.GROUPM3 = kgroup;
            // With an empty KCODE no total row can match an account code, such as the
            // retained-earnings code that CalcBalanceTotalsMedical looks for.
            row.KCODE.clear();
            row.KNAME = q.FieldByName("PLUSNAME").AsString();
            const int keskubun = q.FieldByName("KESKUBUN").AsInteger();
            // Only totals of statement kind 0 or 2 get a balance-sheet or profit side and a sort
            // key from this loop.
            if (keskubun == 0 || keskubun == kStatementKind) {
                // The codes are four-digit strings, so the text comparison matches the numeric
                // one: "3900" gives "B" and "4180" gives "P".
                row.BSPL = kgroup < "4000" ? "B" : "P";
                SetOrder(index, ToCp932(kgroup));
                if (kgroup != "4180")
                    row.KNAME = ReplaceAll(ReplaceAll(row.KNAME, "医業", "事業"), "臨時", "特別");
                if (kgroup == "4480") row.KNAME = "その他事業収益合計";
            }
            // This runs for every statement kind, so a fund corporation's 3180 always sorts as
            // 3680 under the fund name.
            if (kgroup == "3180" && kikin) {
                SetOrder(index, "3680");
                row.KNAME = "基金合計";
            }
            if (kgroup == "3800") row.KNAME = "純資産の部合計";
            if (kgroup == "3900") row.KNAME = "負債純資産の部合計";
        }
        q.Close();

        Row(1);
        // Row 1 is kept out of the sorted order. Its figures still reach the statements through
        // row 2, which adds row 1 in CalcBalanceTotalsMedical.
        order_[1].key = kNoOrderKey;
        // GROUPM1 sets where the accumulation of items stops for these rows. Row 18 now collects
        // the items keyed up to 3460, and the next total starts after 3460.
        Row(18).GROUPM1 = Row(18).GROUPM3 = "3460";
        Row(32).GROUPM1 = Row(32).GROUPM3 = "4800";
        Row(39).GROUPM1 = "6780";
    }

    // The totals of a business type the corporation has no facility of leave the statements.
    void DropMissingBusinessTypes(TFbQuery& q) {
        struct TTypeTotal {
            int entry;
            int jigyou;
        };
        // Each pair is a total row and the business-type bit counted in SISETUMST: row 26 goes
        // with 8, 28 with 4, 30 with 2 and 31 with 1.
        constexpr TTypeTotal kTypeTotals[] = {{26, 8}, {28, 4}, {30, 2}, {31, 1}};
        q.SetSQL("SELECT COUNT(*) FROM SISETUMST WHERE MB_JIGYOU=:JIGYOU");
        for (const TTypeTotal& t : kTypeTotals) {
            q.ParamByName("JIGYOU").SetInteger(t.jigyou);
            q.Open();
            // A query that returns no row counts as no facility.
            const int64_t count = q.Eof() ? 0 : q.Field(0).AsInt64();
            q.Close();
            Row(t.entry);
            if (count == 0) order_[static_cast<size_t>(t.entry)].key = kNoOrderKey;
        }
        const int kept = (InOrder(26) ? 1 : 0) + (InOrder(31) ? 1 : 0);
        // Row 32 adds rows 26, 28, 30 and 31. It is dropped only when kept minus dropped is
        // negative. With only row 26 kept, 1 - 2 = -1 drops it, and with every type present 2 - 0
        // = 2 keeps it.
        const int dropped = (InOrder(28) ? 0 : 1) + (InOrder(30) ? 0 : 1);
        Row(32);
        if (kept - dropped < 0) order_[32].key = kNoOrderKey;
    }

    int LoadItems(TFbQuery& q, int tax) {
        // Only the tax mode is bound. The empty callback leaves each item row as ReadItems fills
        // it.
        q.SetSQL("SELECT * FROM SP_SISETUHIKAKU_SISANHYO( '','' ,:TAX , 0, 0)");
        q.ParamByName("TAX").SetInteger(tax);
        return ReadItems(q, true, [](int, TBALANCE&) {});
    }
};

// Names a total by the sign of its closing balance. Database failures are reported and leave the name.
void RenameBySign(TFbQuery& q, TBALANCE& row, int jigyouMask) {
    TFbTransaction& tr = q.Transaction();
    // The function joins a transaction the caller already has open. Otherwise it starts its own
    // and commits or rolls it back here.
    const bool started = !tr.InTransaction();
    try {
        if (started) tr.StartTransaction();
        q.ParamByName("JIGYOU").SetInteger(jigyouMask);
        q.ParamByName("KGROUP").SetString(row.GROUPM1);
        q.Open();
        if (!q.Eof()) {
            // With MODIFY 1 the name follows the sign: a closing of zero or more takes PLUSNAME, a
            // negative one MINUSNAME.
            if (q.FieldByName("MODIFY").AsInteger() == 1) {
                std::string name = row.closing >= Currency() ? q.FieldByName("PLUSNAME").AsString()
                                                             : q.FieldByName("MINUSNAME").AsString();
                if (jigyouMask == 0 || jigyouMask == 255) name = ReplaceAll(name, "医業", "事業");
                row.KNAME = name;
            } else {
                row.KNAME = q.FieldByName("PLUSNAME").AsString();
            }
        }
        q.Close();
        if (started) tr.Commit();
    } catch (const EFbError& e) {
        if (started) tr.RollbackQuietly();
        ReportFbErrorDetail(e, "合計名称読込");
    } catch (const ECp932Error& e) {
        if (started) tr.RollbackQuietly();
        ShowCommaMessage(std::string("合計名称読込,") + e.what(), TMsgDlgType::Error);
    } catch (...) {
        if (started) tr.RollbackQuietly();
        throw;
    }
}

} // namespace

std::optional<int> LoadTrialBalanceMedical(std::vector<TBALANCE>& rows, int lastRow,
                                           std::vector<TQSORT>& order,
                                           int /*jigyouMask: the facility comparison always loads the whole
                                                  corporation*/
                                           ,
                                           int tax, int lastOrder) {
    // The loader runs under LoadUnderSnapshot, which supplies the query. What it returns is passed
    // back to the caller as it is.
    return LoadUnderSnapshot(rows, lastRow, order, lastOrder, [&](TFbQuery& q) {
        return TMedicalLoader(rows, lastRow, order, lastOrder).Load(q, tax);
    });
}

// The steps: clear the computed figures, compute each item over the range, adjust the opening
// balances when the range starts late, close the items, add them into totals 1..53, apply the
// statement formulas, then name totals by sign and set composition ratios.
void CalcBalanceTotalsMedical(std::vector<TBALANCE>& rows, int lastRow, int startFlag, int jigyouMask,
                              int fromPeriod, int toPeriod, int rangeKind) {
    // The rows below kMedicalFirstAccountRow are totals. A lastRow just below that row means no
    // items, and it is allowed.
    if (lastRow < kMedicalFirstAccountRow - 1) throw std::out_of_range("CalcBalanceTotals: lastRow");
    const TAccInfo& info = AccInfo();
    auto row = [&rows](int index) -> TBALANCE& { return rows[static_cast<size_t>(index)]; };
    auto figures = [&row](int index) { return Of(row(index)); };

    // Business types 2 and 4 group their items by the third group code.
    const bool byGroupM3 = jigyouMask == 2 || jigyouMask == 4;
    // For any other mask the error is shown but the calculation still runs, with the items grouped
    // by GROUPM1.
    if (!byGroupM3 && !OneOf(jigyouMask, {0, 1, 8, 16, 255}))
        MessageDlg("事業区分の設定が必要です。", TMsgDlgType::Error, {TMsgDlgBtn::OK});
    auto key = [byGroupM3](const TBALANCE& r) -> const std::string& {
        return byGroupM3 ? r.GROUPM3 : r.GROUPM1;
    };

    ApplyRangeKind(fromPeriod, toPeriod, rangeKind);
    // A shortened fiscal year always takes in the year-end adjustment.
    if (rangeKind > 0 && info.lastPeriodNo < toPeriod) toPeriod = 16;

    ClearComputed(rows, lastRow);
    for (int i = kMedicalFirstAccountRow; i <= lastRow; ++i)
        ComputeItemRange(row(i), startFlag, fromPeriod, toPeriod, rangeKind);

    // A range that starts after the first period: the profit-and-loss items start at 0, and the
    // retained earnings start with what the balance sheet items leave over.
    if (OneOf(rangeKind, {2, 3, 4, 6, 7})) {
        const bool zeroProfit = ZeroProfitStart(rangeKind, fromPeriod);
        Currency assets, liabilities;
        for (int i = kMedicalFirstAccountRow; i <= lastRow; ++i) {
            TBALANCE& r = row(i);
            // Text comparison of the four-digit codes. "1500" counts toward assets, "2500" toward
            // liabilities and net assets, and "4500" toward neither.
            if (r.GROUPM1 < "2000") {
                if (DebitNatured(r.TAISHAKU))
                    assets += r.start;
                else
                    assets -= r.start;
            } else if (r.GROUPM1 < "4000") {
                if (r.TAISHAKU == 2 || r.TAISHAKU == 3)
                    liabilities += r.start;
                else
                    liabilities -= r.start;
            }
            // The opening profit-and-loss figures are zeroed in the same pass, after each row was
            // weighed.
            if (zeroProfit && r.BSPL == "P") r.start = Currency();
        }
        int kuriRow = kNoRow;
        const std::string& kuriCode = info.kurikosiRiekiJouyokin.kcode;
        for (int i = kMedicalFirstAccountRow; i <= lastRow && !kuriCode.empty(); ++i) {
            if (row(i).KCODE == kuriCode) {
                kuriRow = i;
                break;
            }
        }
        // When no item carries the retained-earnings code, or that code is empty, kuriRow stays
        // kNoRow and row 0 takes the difference.
        row(kuriRow).start = assets - liabilities;
    }

    for (int i = kMedicalFirstAccountRow; i <= lastRow; ++i)
        CloseItem(row(i));

    // Items into the totals: each total takes the items whose key lies after the previous total's code.
    std::string previous = "1000";
    for (int t = 1; t <= kLastAccumulatedTotal; ++t) {
        TBALANCE& sum = row(t);
        // The member count is reset even for totals that are skipped, so no count from an earlier
        // call remains.
        sum.memberCount = 0;
        if (sum.GROUPM1.empty()) continue;
        const std::string& upper = key(sum);
        for (int i = kMedicalFirstAccountRow; i <= lastRow; ++i) {
            const TBALANCE& item = row(i);
            const std::string& k = key(item);
            // Both bounds are exclusive. After a previous "1000", a total keyed "1180" takes an
            // item keyed "1100", but not one keyed "1000" or "1180".
            if (previous < k && k < upper) AddMember(sum, item, false);
        }
        // The lower bound always moves by GROUPM1, even when the items are keyed by GROUPM3. This
        // is why rows 18 and 32 set both codes.
        previous = sum.GROUPM1;
    }

    // Statement totals.
    Put(row(2), figures(2) + figures(1));
    Put(row(5), figures(2) + figures(3) + figures(4));
    Put(row(9), figures(6) + figures(7) + figures(8));
    Put(row(11), figures(5) + figures(9) + figures(10));
    Put(row(14), figures(12) + figures(13));
    // Row 19 is worked out here because rows 21 and 23 below use it.
    PutProfit(row(19), figures(11) - (figures(14) + figures(15) + figures(16) + figures(17) + figures(18) +
                                      figures(22)));
    Put(row(21), figures(18) + figures(19));
    Put(row(23), figures(15) + figures(16) + figures(17) + figures(21) + figures(22));
    Put(row(24), figures(14) + figures(23));
    // Rows 25, 27 and 29 are folded into the next row, member counts included.
    for (auto [to, from] : {std::pair{26, 25}, std::pair{28, 27}, std::pair{30, 29}}) {
        Put(row(to), figures(to) + figures(from));
        row(to).memberCount += row(from).memberCount;
    }
    Put(row(32), figures(26) + figures(28) + figures(30) + figures(31));
    Put(row(41), figures(33) + figures(34) + figures(35) + figures(36) + figures(37) + figures(38) +
                     figures(39) + figures(40));
    PutProfit(row(42), figures(32) - figures(41));
    PutProfit(row(45), figures(42) + figures(43) - figures(44));
    PutProfit(row(48), figures(45) + figures(46) - figures(47));
    // Row 49 starts from its own accumulated figure before it is overwritten. Row 50 then uses the
    // new value, and row 20 copies it after both.
    PutProfit(row(49), figures(48) - figures(49));
    PutProfit(row(50), figures(49) + figures(50));
    PutProfit(row(53), figures(50) + figures(51) - figures(52));
    Put(row(20), figures(49));
    // Only the closing balance of row 54 is set, from three rows already computed above.
    row(54).closing = row(49).closing - row(45).closing - row(46).closing;

    // Names by sign, and composition ratios.
    TFbQuery q(DM().IBTransactionDAT);
    q.SetSQL(
        "SELECT PLUSNAME,MINUSNAME,MODIFY FROM ACCTOTALNAME WHERE (BIN_AND( MB_JIGYOU,:JIGYOU)=:JIGYOU ) "
        "AND (KGROUP=:KGROUP)");
    // The denominators are read after the formulas, so the ratios use the final totals of rows 11,
    // 24 and 32.
    const Currency assets = row(11).closing;
    const Currency equity = row(24).closing;
    const Currency revenue = row(32).closing;
    for (int i = 0; i <= lastRow; ++i) {
        TBALANCE& r = row(i);
        const std::string& code = r.GROUPM1;
        if (code == "3480" || code == "6950" || code == "7300" || code == "8300" || code == "9280" ||
            code == "9380" || code == "9600")
            RenameBySign(q, r, jigyouMask);
        // A key that is not a number gives 0 and no ratio. A code such as "9600" lies outside
        // every range, so its ratio is left unchanged.
        const int number = CodeNumber(key(r));
        if (number >= 1000 && number <= 1900)
            r.ratio = CompositionRatio(r.closing, assets);
        else if (number >= 2000 && number <= 3900)
            r.ratio = CompositionRatio(r.closing, equity);
        else if (number >= 4000 && number <= 9500)
            r.ratio = CompositionRatio(r.closing, revenue);
    }
}

} // namespace shosei
