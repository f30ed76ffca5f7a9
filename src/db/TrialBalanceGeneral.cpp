// The trial balance in the general layout (corporations and individuals), read in the closing-statement
// mode that the data link uses.
#include "db/TrialBalance.h"

#include "core/Cp932.h"
#include "core/Periods.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "db/FbQuery.h"

#include <initializer_list>

namespace shosei {

using namespace trial_balance_detail;

namespace {

// The closing statements are statement kind 1.
constexpr int kStatementKind = 1;

// The items of the closing statements, without previous-year figures.
constexpr const char* kItemsSql = "SELECT * FROM SP_SISANHYO_KESSAN( :TAX , :ZENTAX ) ";
// The same name–value pairs serve as the key under which read-ahead rows are taken and as the
// query's parameters, so a read-ahead started for one treatment is only taken by a load with the
// same treatment.
TQueryReadAhead::TIntegerParams ItemsParams(int tax) {
    return {{"TAX", tax}, {"ZENTAX", -1}};
}

// The row index kept for the retained-earnings carried forward when the data has no such row.
constexpr int kNoRow = 0;

// Linear scan of the list; an empty list gives false.
bool OneOf(int value, std::initializer_list<int> values) {
    for (int v : values)
        if (v == value) return true;
    return false;
}

// Items whose grouping code lies strictly between the two codes belong to the total.
struct TTotalRange {
    // Both bounds are exclusive and compared as text.
    const char* lower;
    const char* code;
};
// Every item is added to every total whose range holds its grouping code, e.g. "1110" goes into
// "1120". An item coded exactly as a bound, such as "1120", enters no range. Codes between "5800"
// and "5830" lie in two ranges and enter both "5830" and "5900".
constexpr TTotalRange kTotalRanges[] = {
    {"1000", "1120"}, {"1120", "1180"}, {"1180", "1280"}, {"1280", "1380"}, {"1380", "1390"},
    {"1390", "1580"}, {"1580", "1680"}, {"1680", "1780"}, {"1780", "1790"}, {"1790", "1880"},
    {"1880", "1900"}, {"1900", "2180"}, {"2180", "2280"}, {"2280", "2380"}, {"2380", "2800"},
    {"2800", "3180"}, {"3180", "3210"}, {"3210", "3270"}, {"3270", "3280"}, {"3280", "3310"},
    {"3310", "3330"}, {"3380", "3480"}, {"3480", "3580"}, {"3580", "3680"}, {"3680", "3800"},
    {"3800", "3900"}, {"3900", "4800"}, {"4800", "5250"}, {"5250", "5400"}, {"5400", "5580"},
    {"5580", "5680"}, {"5680", "5688"}, {"5688", "5780"}, {"5780", "5830"}, {"5800", "5900"},
    {"5900", "6180"}, {"6180", "6200"}, {"6200", "7180"}, {"7180", "7280"}, {"7280", "7300"},
    {"7300", "8180"}, {"8180", "8280"}, {"8280", "8290"}, {"8290", "8400"},
};

// Items grouped between the totals "3330" and "3380" (retained earnings carried forward "3340" and the
// items beside it, such as "3360" or "3370") lie in no total range: the balancing of the retained
// earnings counts them into "3330", once.
bool RetainedEarningsItem(const std::string& code) {
    // Text comparison with both ends exclusive: "3340" and "3370" qualify, "3330" and "3380" do
    // not.
    return "3330" < code && code < "3380";
}

// The totals whose start a mid-year start rebuilds from the fiscal openings, in code order.
constexpr const char* kFiscalOpeningTotals[] = {"1900", "2800", "3180", "3210", "3270", "3280", "3310",
                                                "3330", "3480", "3580", "3680", "3800", "3900"};

// Section headings of the closing statements: the order key that places a total before its items.
struct TSectionKey {
    const char* code;
    const char* key;
};
// Item keys are a display code followed by digits, and '/' (0x2F) sorts before '0', so "110/"
// precedes every item key starting with "110". '-' (0x2D) sorts before '/', so "140-" puts total
// "1790" ahead of total "1580".
constexpr TSectionKey kSectionKeys[] = {
    {"1390", "110/"}, {"1790", "140-"}, {"1580", "140/"}, {"1680", "160/"}, {"1780", "170/"},
    {"1880", "180/"}, {"2180", "210/"}, {"2280", "220/"}, {"2380", "230/"}, {"3480", "310/"},
    {"3280", "320/"}, {"3270", "322/"}, {"3380", "330/"}, {"3330", "332/"}, {"3580", "350/"},
    {"3680", "360/"}, {"4800", "410/"}, {"5400", "510/"}, {"6180", "610/"}, {"7180", "710/"},
    {"7280", "720/"}, {"8180", "810/"}, {"8280", "820/"}, {"5580", "551/"}, {"5680", "560/"},
    {"5688", "565/"}, {"5780", "570/"},
};

// Built for a single load. It reaches the tables only through the protected members of
// TBalanceTables.
class TGeneralLoader : private TBalanceTables {
public:
    TGeneralLoader(std::vector<TBALANCE>& rows, int lastRow, std::vector<TQSORT>& order, int lastOrder)
        : TBalanceTables(rows, lastRow, order, lastOrder, kGeneralFirstAccountRow) {}

    // The order of the steps matters. Init resets rows and keys. LoadTotals gives totals their
    // kgroup keys. ApplySectionOrder then overrides some of those keys. Sorting runs up to the
    // returned last item row, which may lie beyond lastOrder when the tables grew.
    int Load(TFbQuery& q, int tax) {
        InitBalanceRows(rows_, lastRow_, order_);
        LoadTotals(q);
        const int last = LoadItems(q, tax);
        ApplySectionOrder();
        SortBalanceOrder(order_, 0, last);
        return last;
    }

private:
    // A code with no general row maps to 0, so this then returns row 0.
    TBALANCE& Total(const char* code) { return Row(GetGeneralTotalRowIndex(code)); }

    // The row index comes from the database's ARRAYNUM; Row() raises ETrialBalanceOverflow for an
    // index outside the tables. Only the indices listed below take the closing-statement text. Any
    // other index keeps PLUSNAME even when KESSAN_USE is 1.
    void LoadTotals(TFbQuery& q) {
        q.SetSQL("SELECT * FROM ACCTOTALNAME ORDER BY KGROUP ");
        for (q.Open(); !q.Eof(); q.Next()) {
            const int index = q.FieldByName("ARRAYNUM").AsInteger();
            TBALANCE& row = Row(index);
            const std::string kgroup = q.FieldByName("KGROUP").AsString();
            row.GROUPM1 = kgroup;
            row.GROUPM2 = kgroup;
            row.KCODE.clear();
            row.KNAME = q.FieldByName("PLUSNAME").AsString();
            if (q.FieldByName("KESSAN_USE").AsInteger() == 1) {
                const std::string text = q.FieldByName("KESSAN_TEXT").AsString();
                if (OneOf(index,
                          {5, 9, 10, 12, 13, 14, 23, 24, 25, 28, 30, 31, 32, 33, 37, 39, 40, 42, 43, 46}))
                    row.KNAME = "【" + text + "】";
                else if (OneOf(index, {6, 7, 8}))
                    row.KNAME = "（" + text + "）";
                else if (OneOf(index, {19, 22}))
                    row.KNAME = text;
            }
            const int keskubun = q.FieldByName("KESKUBUN").AsInteger();
            // Totals of another statement kind keep the 0xDF key from InitBalanceRows and an empty
            // BSPL.
            if (keskubun == 0 || keskubun == kStatementKind) {
                // Text comparison: "3900" gives "B", "4800" gives "P".
                row.BSPL = kgroup < "4000" ? "B" : "P";
                SetOrder(index, ToCp932(kgroup));
            }
        }
        q.Close();

        // This has to run after the loop, which fills both rows.
        Total("5250").KNAME = Total("5880").KNAME;
        // The closing statements show no current-asset subtotals.
        for (const char* code : {"1180", "1280", "1380"}) {
            const int index = GetGeneralTotalRowIndex(code);
            TBALANCE& row = Row(index);
            order_[static_cast<size_t>(index)].key = kNoOrderKey;
            row.GROUPM1.clear();
            row.GROUPM2.clear();
        }
    }

    // When read-ahead rows match the SQL and the parameters, the query takes them and no
    // parameters are bound. Otherwise the parameters are bound and ReadItems runs the procedure
    // itself.
    int LoadItems(TFbQuery& q, int tax) {
        const TAccInfo& info = AccInfo();
        q.SetSQL(kItemsSql);
        TDM& dm = DM();
        const TQueryReadAhead::TIntegerParams params = ItemsParams(tax);
        std::shared_ptr<const TFbFetchedRows> readAhead;
        if (dm.userDbReadAhead) readAhead = dm.userDbReadAhead->Take(kItemsSql, params);
        if (readAhead) {
            q.UseFetchedRows(std::move(readAhead));
        } else {
            for (const auto& [name, value] : params)
                q.ParamByName(name).SetInteger(value);
        }
        // Indices are stored rather than references, because the row reference passed to the
        // callback is valid only during that call. When several rows match a code, the last one
        // wins.
        int uketori = kNoRow, waribiki = kNoRow, uragaki = kNoRow;
        const int last = ReadItems(q, false, [&](int index, TBALANCE& row) {
            if (!row.KCODE.empty()) {
                if (row.KCODE == info.uketoriTegata.kcode) uketori = index;
                if (row.KCODE == info.waribikiTegata.kcode) waribiki = index;
                if (row.KCODE == info.uragakiTegata.kcode) uragaki = index;
            }
            // After the order key: the key keeps the display code the data gives.
            if (info.dataType == kDataTypeKojin) MoveKojinDisplayCode(row, info.codeType);
        });

        // Offsetting happens only for corporations with the offset setting 1, and only when a
        // notes-receivable row was found.
        if (info.dataType == kDataTypeHoujin && SysDef().tegataSousaiKbn == 1 && uketori != kNoRow) {
            // When both codes name the same row, that row is moved once, into the discounted-notes
            // row.
            if (uragaki == waribiki) uragaki = kNoRow;
            if (waribiki != kNoRow) MoveNotes(waribiki, kWaribikiTegataRow, uketori);
            if (uragaki != kNoRow) MoveNotes(uragaki, kUragakiTegataRow, uketori);
        }
        return last;
    }

    // Individuals: sales and non-operating items change places by their item record.
    static void MoveKojinDisplayCode(TBALANCE& row, int codeType) {
        // codeType 1 uses limit 97, codeType 4 uses 78. For example, with codeType 1 a "4100" row
        // with MSTREC 98 becomes "7100", and a "7100" row with MSTREC 97 becomes "4100". Only
        // GROUPM1 changes, so the totals the row feeds stay the same. Other code types are left
        // untouched.
        int limit = 0;
        if (codeType == 1)
            limit = 97;
        else if (codeType == 4)
            limit = 78;
        std::string& code = row.GROUPM1;
        if (limit > 0) {
            if (code == "4100" && row.MSTREC > limit)
                code = "7100";
            else if (code == "6100" && row.MSTREC > limit)
                code = "7200";
            else if (code == "7100" && row.MSTREC < limit + 1)
                code = "4100";
            else if (code == "7200" && row.MSTREC < limit + 1)
                code = "6100";
        } else if (codeType == 2) {
            if (code == "6100" && row.MSTREC > 63)
                code = "7200";
            else if (code == "7200" && row.MSTREC < 64)
                code = "6100";
        }
    }

    // Moves discounted or endorsed notes out of the items into their own row and offsets them against
    // the notes receivable.
    void MoveNotes(int from, int to, int uketori) {
        // The fixed rows 48 and 49 lie below the item rows, so the item loops of the calculator
        // never visit them.
        TBALANCE& src = Row(from);
        TBALANCE& dst = Row(to);
        TBALANCE& rec = Row(uketori);
        dst.KCODE = src.KCODE;
        dst.GROUPM1 = src.GROUPM1;
        dst.GROUPM2 = src.GROUPM2;
        dst.GROUPM3 = src.GROUPM3;
        dst.MSTREC = src.MSTREC;
        dst.SUBREC = src.SUBREC;
        dst.KNAME = src.KNAME;
        dst.BSPL = src.BSPL;
        dst.TAISHAKU = src.TAISHAKU;
        dst.KAISIZAN = src.KAISIZAN;
        dst.KISHU0 = src.KISHU0;
        dst.debit = src.debit;
        dst.credit = src.credit;
        dst.movement = src.movement;
        dst.balance = src.balance;

        // The opening balances of a side-code 3 source are subtracted from the receivable. Those
        // of any other side code are added.
        if (src.TAISHAKU == 3) {
            rec.KAISIZAN -= src.KAISIZAN;
            rec.KISHU0 -= src.KISHU0;
        } else {
            rec.KAISIZAN += src.KAISIZAN;
            rec.KISHU0 += src.KISHU0;
        }
        // The kept previous-year movements and balances are offset by the receivable's nature:
        // subtracted when it is debit-natured, added otherwise.
        for (int p = -15; p <= 0; ++p) {
            if (DebitNatured(rec.TAISHAKU)) {
                rec.movement[p] -= src.movement[p];
                rec.balance[p] -= src.balance[p];
            } else {
                rec.movement[p] += src.movement[p];
                rec.balance[p] += src.balance[p];
            }
        }
        // Current-year debits and credits are simply added. RunBalances then rebuilds the
        // receivable's movement and balance from them.
        for (int p = 1; p <= kPeriodCount; ++p) {
            rec.debit[p] += src.debit[p];
            rec.credit[p] += src.credit[p];
        }
        // The periods before a mid-year start keep their kept movements.
        const int kaisiNo = AccInfo().kaisiNo;
        RunBalances(rec, kaisiNo > 1 ? MonthNoToPeriodIndex(kaisiNo) + 1 : 1);

        // The source keeps its codes, so the accumulation still visits it. With its figures zeroed
        // it adds nothing to the amounts, and the 0xDF key drops it from the statements.
        src.KAISIZAN = Currency();
        src.KISHU0 = Currency();
        src.debit = src.credit = src.movement = src.balance = TPeriodAmounts{};
        order_[static_cast<size_t>(from)].key = kNoOrderKey;
    }

    // Section keys replace the kgroup keys that LoadTotals set, including those of totals
    // LoadTotals left without a key.
    void ApplySectionOrder() {
        for (const TSectionKey& section : kSectionKeys)
            SetOrder(GetGeneralTotalRowIndex(section.code), section.key);
        const TAccInfo& info = AccInfo();
        Total("3270").KNAME = "その他" + Total("3280").KNAME;
        Total("3330").KNAME = "その他" + Total("3380").KNAME;
        Total("5580").KNAME = "【" + info.genkaHWord[2] + "】";
        Total("5680").KNAME = "【" + info.genkaHWord[3] + "】";
        Total("5688").KNAME = "【" + info.genkaHWord[5] + "】";
        Total("5780").KNAME = "【" + info.genkaHWord[4] + "】";
        // These three totals get codes and "B" whatever the database delivered for them, so the
        // ratio ranges and the calculator always find them.
        for (const char* code : {"3270", "3330", "3680"}) {
            TBALANCE& row = Total(code);
            row.GROUPM1 = code;
            row.GROUPM2 = code;
            row.BSPL = "B";
        }
    }
};

} // namespace

// The loader is built inside the callback, so it only runs after LoadUnderSnapshot's bound checks
// and inside its transaction.
std::optional<int> LoadTrialBalanceGeneral(std::vector<TBALANCE>& rows, int lastRow,
                                           std::vector<TQSORT>& order, int tax, int lastOrder) {
    return LoadUnderSnapshot(rows, lastRow, order, lastOrder, [&](TFbQuery& q) {
        return TGeneralLoader(rows, lastRow, order, lastOrder).Load(q, tax);
    });
}

// The order of the steps matters: items first, then their totals, then statement totals in
// dependency order, then names, ratios and, for range kind 7 with data begun mid-year, the rebuilt
// starts.
void CalcBalanceTotalsGeneral(std::vector<TBALANCE>& rows, int lastRow, int startFlag, int fromPeriod,
                              int toPeriod, int rangeKind) {
    // Rows 0..50 hold the totals and the note rows that are indexed directly below. With lastRow
    // 50 the item loops do nothing.
    if (lastRow < kGeneralFirstAccountRow - 1) throw std::out_of_range("CalcBalanceTotals: lastRow");
    const TAccInfo& info = AccInfo();
    const bool houjin = info.dataType == kDataTypeHoujin;
    auto total = [&rows](const char* code) -> TBALANCE& {
        return rows[static_cast<size_t>(GetGeneralTotalRowIndex(code))];
    };
    auto figures = [&total](const char* code) { return Of(total(code)); };

    // Replaces from/to for kinds 1..6 before any period is read.
    ApplyRangeKind(fromPeriod, toPeriod, rangeKind);
    // Without this, a second calculation would add onto the first one's totals.
    ClearComputed(rows, lastRow);

    // The items over the range.
    const bool zeroProfit = ZeroProfitStart(rangeKind, fromPeriod);
    for (int i = kGeneralFirstAccountRow; i <= lastRow; ++i) {
        TBALANCE& row = rows[static_cast<size_t>(i)];
        ComputeItemRange(row, startFlag, fromPeriod, toPeriod, rangeKind);
        // Profit-and-loss items then close on their range movement alone, because CloseItem adds
        // the movement to start.
        if (zeroProfit && row.BSPL == "P") row.start = Currency();
        CloseItem(row);
    }

    // The retained earnings carried forward: the last item grouped exactly under "3340" balances the
    // statement. The other items grouped between "3330" and "3380" keep their own balances; they are
    // counted in the balancing below, so that together with the balancing row they make up the retained
    // earnings once.
    int kuriRow = kNoRow;
    // The last row grouped under "3340" becomes the balancing row.
    for (int i = kGeneralFirstAccountRow; i <= lastRow; ++i)
        if (rows[static_cast<size_t>(i)].GROUPM2 == "3340") kuriRow = i;
    // Debit and credit sums enter unsigned; start, closing and comparison enter with the member
    // sign, and side codes outside 1..4 add only their sums.
    TFigures otherKuri{};
    for (int i = kGeneralFirstAccountRow; i <= lastRow; ++i) {
        const TBALANCE& row = rows[static_cast<size_t>(i)];
        if (i == kuriRow || !RetainedEarningsItem(row.GROUPM2)) continue;
        const int sign = MemberSign(row.TAISHAKU);
        otherKuri.debit += row.debitSum;
        otherKuri.credit += row.creditSum;
        if (sign > 0) {
            otherKuri.start += row.start;
            otherKuri.closing += row.closing;
            otherKuri.comparison += row.comparison;
        } else if (sign < 0) {
            otherKuri.start -= row.start;
            otherKuri.closing -= row.closing;
            otherKuri.comparison -= row.comparison;
        }
    }
    // The balancing row is zeroed before accumulation. Its start, closing and comparison are
    // filled in after the totals are known.
    TBALANCE& kuri = rows[static_cast<size_t>(kuriRow)];
    kuri.start = kuri.closing = kuri.comparison = Currency();

    // Items into their totals.
    for (int i = kGeneralFirstAccountRow; i <= lastRow; ++i) {
        const TBALANCE& row = rows[static_cast<size_t>(i)];
        const std::string& code = row.GROUPM2;
        for (const TTotalRange& range : kTotalRanges)
            if (range.lower < code && code < range.code) AddMember(total(range.code), row, true);
    }

    // The note rows get their closing straight from the running balance at the end period; At
    // gives 0 for a period outside the table.
    const bool tegataSousai = houjin && SysDef().tegataSousaiKbn == 1;
    if (tegataSousai) {
        for (int i : {kWaribikiTegataRow, kUragakiTegataRow}) {
            TBALANCE& row = rows[static_cast<size_t>(i)];
            row.closing = row.balance.At(toPeriod);
        }
    }

    // Statement totals.
    Put(total("1180"), figures("1180") + figures("1120"));
    Put(total("1390"), figures("1180") + figures("1280") + figures("1380"));
    Put(total("1790"), figures("1580") + figures("1680") + figures("1780"));
    Put(total("1900"), figures("1390") + figures("1790") + figures("1880"));
    Put(total("2800"), figures("2180") + figures("2280") + figures("2380"));
    Put(total("3280"), figures("3210") + figures("3270"));
    if (houjin) {
        // Example: assets closing 1000, rest closing 900, so the balancing row closes at 100.
        const TFigures rest = figures("2800") + figures("3180") + figures("3280") + figures("3310") +
                              figures("3330") + figures("3480") + figures("3580") + figures("3680") +
                              otherKuri;
        const TFigures assets = figures("1900");
        kuri.start = assets.start - rest.start;
        kuri.closing = assets.closing - rest.closing;
        kuri.comparison = assets.comparison - rest.comparison;
        // Credits are derived so that start + credits − debits equals closing. With start 60,
        // closing 100 and debits 5, credits come to 45.
        kuri.creditSum = kuri.closing - kuri.start + kuri.debitSum;
        // The other carried-forward items never entered a range, so they are counted here exactly
        // once, together with the balancing row.
        Put(total("3330"), figures("3330") + Of(kuri) + otherKuri);
        Put(total("3380"), figures("3310") + figures("3330"));
        Put(total("3480"), figures("3480") + figures("3180") + figures("3280") + figures("3380"));
        Put(total("3800"), figures("3480") + figures("3580") + figures("3680"));
    } else {
        Put(total("3380"), figures("3310") + figures("3330"));
        // For individuals, "3480" is the residual: assets minus liabilities and the other equity
        // totals, written as a profit row.
        PutProfit(total("3480"),
                  figures("1900") - (figures("2800") + figures("3180") + figures("3280") + figures("3380")));
        Put(total("3800"), figures("3180") + figures("3280") + figures("3380") + figures("3480"));
    }
    Put(total("3900"), figures("2800") + figures("3800"));
    // "5880" must be finished before "5400" reads it.
    Put(total("5880"),
        figures("5580") + figures("5680") + figures("5780") + figures("5830") + figures("5688"));
    // "5400" reads the accumulated members of "5250" before the next line overwrites it with the
    // "5880" figures. Swapping the two lines would count "5880" twice.
    Put(total("5400"), figures("5400") + figures("5250") + figures("5880"));
    Put(total("5250"), figures("5880"));
    // Each profit reads the one above it, so the chain must run in this order.
    PutProfit(total("5900"), figures("4800") - figures("5400"));
    PutProfit(total("6200"), figures("5900") - figures("6180"));
    PutProfit(total("7300"), figures("6200") + figures("7180") - figures("7280"));
    PutProfit(total("8290"), figures("7300") + figures("8180") - figures("8280"));
    // The members accumulated into "8400" are subtracted from "8290", and the result replaces
    // them.
    PutProfit(total("8400"), figures("8290") - figures("8400"));

    // Profit rows named by their sign.
    try {
        // The names depend on the sign of the closing, so they are set only after every profit is
        // computed. A database failure is logged under the procedure name and rethrown.
        InTransaction(DM().IBTransactionDAT, [&] {
            for (const char* code : {"5900", "6200", "7300", "8290", "8400"}) {
                TBALANCE& row = total(code);
                row.KNAME = GetTotalSignName(row.GROUPM2, row.KNAME, row.closing);
            }
        });
    } catch (const EFbError& e) {
        ReportFbErrorDetail(e, "pcBalanceSheet_Calcu");
        throw;
    }

    // Composition ratios.
    const Currency assets = total("1900").closing;
    const Currency equity = total("3900").closing;
    const Currency sales = total("4800").closing;
    for (int i = 0; i <= lastRow; ++i) {
        TBALANCE& row = rows[static_cast<size_t>(i)];
        const std::string& code = row.GROUPM2;
        // Text ranges. Totals with cleared codes get no ratio. Example: closing 250 against assets
        // 1000 gives 25.0.
        if ("1000" < code && code < "1900")
            row.ratio = CompositionRatio(row.closing, assets);
        else if ("1900" < code && code < "3900")
            row.ratio = CompositionRatio(row.closing, equity);
        else if ("4000" < code && code <= "8400")
            row.ratio = CompositionRatio(row.closing, sales);
    }
    // The three bases are set to 100.0 whatever the loop gave them.
    for (const char* code : {"1900", "3900", "4800"})
        total(code).ratio = Currency::FromYen(100);

    // Data begun mid-year: the balance sheet starts at the fiscal openings.
    if (info.kaisiNo > 1 && rangeKind == 7) {
        for (const char* code : kFiscalOpeningTotals)
            total(code).start = Currency();
        for (int i = kGeneralFirstAccountRow; i <= lastRow; ++i) {
            TBALANCE& row = rows[static_cast<size_t>(i)];
            const std::string& code = row.GROUPM2;
            // Every balance-sheet item takes its fiscal opening as start, even those skipped just
            // below.
            if (!("1000" < code && code < "3800")) continue;
            row.start = row.KISHU0;
            // A corporation's retained earnings carried forward and the items beside them take part in
            // no total here either: they are balanced below, as in the range.
            if (houjin ? RetainedEarningsItem(code) : code == "3340") continue;
            std::string lower = "1000";
            // The list is walked as consecutive upper bounds: "2150" lies between "1900" and
            // "2800", so it goes into "2800". A code equal to a bound enters no total.
            for (const char* upper : kFiscalOpeningTotals) {
                if (lower < code && code < upper) {
                    const int sign = MemberSign(row.TAISHAKU);
                    if (sign > 0) total(upper).start += row.KISHU0;
                    if (sign < 0) total(upper).start -= row.KISHU0;
                    break;
                }
                lower = upper;
            }
        }
        if (info.dataType == kDataTypeKojin) {
            // Rows are found by display code and SUBREC. A missing row gives nullptr.
            auto find = [&](const char* display, int subrec) -> TBALANCE* {
                for (int i = kGeneralFirstAccountRow; i <= lastRow; ++i) {
                    TBALANCE& row = rows[static_cast<size_t>(i)];
                    if (row.GROUPM1 == display && row.SUBREC == subrec) return &row;
                }
                return nullptr;
            };
            const Currency result = total("1900").start - (total("2800").start + total("3180").start);
            TBALANCE* motoire = find("2100", 23);
            TBALANCE* kari = find("2100", 22);
            TBALANCE* kasi = find("1100", 24);
            if (motoire) {
                const Currency kariStart = kari ? kari->start : Currency();
                const Currency kasiStart = kasi ? kasi->start : Currency();
                // Example: starts of 30 ("2100"/22), 10 ("1100"/24) and 100 ("2100"/23), with a
                // result of 50, give 170. The two other rows are then set to 0.
                motoire->start = kariStart - kasiStart + motoire->start + result;
                if (kari) kari->start = Currency();
                if (kasi) kasi->start = Currency();
            }
        }
        // Repeats the range's balancing on the starts, so the balancing row's start absorbs the
        // difference between assets and the rebuilt liabilities and equity.
        if (houjin) {
            Currency otherKuriStart;
            for (int i = kGeneralFirstAccountRow; i <= lastRow; ++i) {
                const TBALANCE& row = rows[static_cast<size_t>(i)];
                if (i == kuriRow || !RetainedEarningsItem(row.GROUPM2)) continue;
                const int sign = MemberSign(row.TAISHAKU);
                if (sign > 0) otherKuriStart += row.start;
                if (sign < 0) otherKuriStart -= row.start;
            }
            total("3280").start = total("3210").start + total("3270").start;
            kuri.start =
                total("1900").start - (total("2800").start + total("3180").start + total("3280").start +
                                       total("3310").start + total("3330").start + total("3480").start +
                                       total("3580").start + total("3680").start + otherKuriStart);
            total("3330").start += kuri.start + otherKuriStart;
            total("3380").start = total("3310").start + total("3330").start;
            total("3480").start += total("3180").start + total("3280").start + total("3380").start;
            total("3800").start = total("3480").start + total("3580").start + total("3680").start;
            // The movement of "8400" is replaced by the balancing row's change over the range.
            total("8400").creditSum = kuri.closing - kuri.start;
        }
    }
}

// Any earlier read-ahead is dropped first, even when no database is open.
void PrepareTrialBalanceAhead() {
    TDM& dm = DM();
    dm.userDbReadAhead.reset();
    if (!dm.IBDatabaseDAT.Connected()) return;
    // The second connection is made once this one is open: two connections opening a database that is
    // not yet open in this process wait for each other (about a second).
    dm.userDbReadAhead =
        std::make_unique<TQueryReadAhead>(dm.IBDatabaseDAT.DatabaseName, dm.IBDatabaseDAT.Params, kItemsSql);
}

// A prepared read-ahead for the same database is reused when Run accepts it. Otherwise a new one
// is prepared and run; the connection was checked above, so preparing yields one.
void ReadTrialBalanceAhead(int tax) {
    TDM& dm = DM();
    if (dm.IsIryouHoujinData() || !dm.IBDatabaseDAT.Connected()) {
        dm.userDbReadAhead.reset();
        return;
    }
    TQueryReadAhead* prepared = dm.userDbReadAhead.get();
    if (prepared && prepared->DatabaseName() == dm.IBDatabaseDAT.DatabaseName &&
        prepared->Run(ItemsParams(tax)))
        return;
    PrepareTrialBalanceAhead();
    dm.userDbReadAhead->Run(ItemsParams(tax));
}

} // namespace shosei
