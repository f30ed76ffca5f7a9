// bench_make_data: adds a large data set to an installation for the export benchmark.
//
//   bench_make_data INSTALLATION [--lines N] [--seed S] [--commit-every N] [--rendo PATH]
//
// The company (株式会社ベンチ商事, a corporation, fiscal year 2024-04-01 .. 2025-03-31, three
// departments, statements without tax by default), its chart (the corporation template widened to about
// 300 accounts) and its opening balances are made by "rendo add-data" from a small description that this
// program writes. The journal is then written straight into the new user database with one prepared
// INSERT in large transactions:
//   - N journal rows (default 1,000,000; two rows per entry), vouchers numbered in date order from the
//     voucher sequence, every day of the year, and adjustment entries in the periods 4, 8, 12 and 16;
//   - taxable sales (10 % and 8 %), taxable purchases and expenses, non-taxable sales and purchases,
//     entries without tax (salaries, collections, payments, transfers), a few deleted and replaced
//     entries, and at the end the settlement of the year's consumption tax (a compound entry);
//   - the per-facility counts (SISETUMST.SIWAKECOUNT) kept by the journal's own trigger, the index
//     statistics of the journal brought up to date, and the data information file written again from
//     the finished database.
// The same seed and row count always give the same journal. Prints the data folder on standard output.
#include "core/Cp932.h"
#include "core/Currency.h"
#include "core/Date.h"
#include "db/FbDatabase.h"
#include "db/FbQuery.h"
#include "platform/Paths.h"
#include "tools/DatabaseFile.h"
#include "tools/Installation.h"
#include "tools/JsonPlace.h"
#include "tools/UserDataBuilder.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace shosei;
using namespace shosei::rendo;

const char* const kUsage =
    "usage: bench_make_data INSTALLATION [--lines N] [--seed S] [--commit-every N] [--rendo PATH]\n"
    "  INSTALLATION   a folder made by \"rendo init\"\n"
    "  --lines N      journal rows to write (default 1000000, two per entry)\n"
    "  --seed S       seed of the amounts and accounts (default 1)\n"
    "  --commit-every rows per transaction (default 250000)\n"
    "  --rendo PATH   the rendo tool (default: the one beside this program)\n";

// ---------------------------------------------------------------------------------------------------
// Options

struct TOptions {
    std::string installation;
    int64_t lines = 1'000'000;
    uint64_t seed = 1;
    int64_t commitEvery = 250'000;
    std::string rendo;
};

bool ParseNumber(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    value = std::strtoll(text.c_str(), &end, 10);
    return end && *end == '\0';
}

std::optional<TOptions> ParseOptions(int argc, char** argv) {
    TOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&](int64_t& target, int64_t min) {
            int64_t v = 0;
            if (i + 1 >= argc || !ParseNumber(argv[++i], v) || v < min) return false;
            target = v;
            return true;
        };
        if (a == "--lines") {
            if (!next(o.lines, 100)) return std::nullopt;
        } else if (a == "--seed") {
            int64_t s = 0;
            if (!next(s, 0)) return std::nullopt;
            o.seed = static_cast<uint64_t>(s);
        } else if (a == "--commit-every") {
            if (!next(o.commitEvery, 1000)) return std::nullopt;
        } else if (a == "--rendo") {
            if (i + 1 >= argc) return std::nullopt;
            o.rendo = argv[++i];
        } else if (!a.empty() && a[0] != '-' && o.installation.empty()) {
            o.installation = a;
        } else {
            return std::nullopt;
        }
    }
    if (o.installation.empty()) return std::nullopt;
    return o;
}

// ---------------------------------------------------------------------------------------------------
// A small, fixed pseudo-random sequence (splitmix64), so that a seed gives the same data everywhere.

class TRandom {
public:
    explicit TRandom(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ULL + 0x632BE59BD9B4E019ULL) {}
    uint64_t Next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // 0 .. n-1
    size_t Below(size_t n) { return static_cast<size_t>(Next() % n); }
    // A whole-yen amount between lo and hi, in steps of `step` yen.
    Currency Yen(int64_t lo, int64_t hi, int64_t step) {
        const int64_t steps = (hi - lo) / step + 1;
        return Currency::FromYen(lo + static_cast<int64_t>(Next() % static_cast<uint64_t>(steps)) * step);
    }

private:
    uint64_t state_;
};

// ---------------------------------------------------------------------------------------------------
// The chart: the corporation template plus the accounts below. Each group of new accounts either joins
// an item of the template or gets items of its own, numbered on from the template's last item.

struct TTaxKind {
    int kind;
    Currency rate;
    int urikai; // 1 sales, 2 purchases, 0 none
};

const TTaxKind kNoTax{0, Currency(), 0};
const TTaxKind kSales10{1, Currency::FromYen(10), 1};
const TTaxKind kSales8{2, Currency::FromYen(8), 1};
const TTaxKind kSalesExempt{3, Currency(), 0};
const TTaxKind kPurchase10{11, Currency::FromYen(10), 2};
const TTaxKind kPurchase8{12, Currency::FromYen(8), 2};
const TTaxKind kPurchaseExempt{13, Currency(), 0};

struct TAccount {
    std::string code;
    TTaxKind tax;
    bool profitAndLoss = false; // carries a department
};

struct TNewAccounts {
    const char* firstCode; // numeric text; the following codes count up from it
    int count;
    const char* name; // followed by a two-digit number
    int side;
    int joinItem;      // an item of the template, or 0 for one new item per account
    const char* group; // display code of the new items
    int firstSubrec;
};

// 190 new accounts, 130 of them with an item of their own: 316 accounts and 252 items with the template.
const std::array<TNewAccounts, 10> kNewAccounts{{
    {"1131", 20, "普通預金 口座", 1, 101, "", 0},
    {"1221", 20, "売掛金 得意先", 1, 103, "", 0},
    {"2121", 20, "買掛金 仕入先", 3, 136, "", 0},
    {"4121", 30, "製品売上高 品目", 3, 0, "4100", 3},
    {"5221", 20, "仕入高 区分", 1, 0, "5200", 3},
    {"5521", 10, "材料仕入高 区分", 1, 0, "5510", 2},
    {"5711", 20, "製造経費 区分", 1, 0, "5700", 7},
    {"6341", 40, "販売管理費 区分", 1, 0, "6100", 24},
    {"7141", 5, "受取利息 口座", 3, 0, "7100", 4},
    {"7241", 5, "支払利息 借入", 1, 0, "7200", 4},
}};
const int kFirstNewItem = 223; // the template's items end at 222

std::string Two(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

std::string Code(const TNewAccounts& g, int i) {
    return std::to_string(std::stoi(g.firstCode) + i);
}

// The accounts the journal uses, by role.
struct TChart {
    std::vector<TAccount> money; // cash and deposits
    std::vector<TAccount> receivables;
    std::vector<TAccount> payables;
    std::vector<TAccount> sales;          // taxable sales, 10 % and 8 %
    std::vector<TAccount> purchases;      // goods and materials, taxable
    std::vector<TAccount> taxedExpenses;  // expenses with input tax
    std::vector<TAccount> plainExpenses;  // expenses without tax (wages, depreciation, taxes)
    std::vector<TAccount> exemptExpenses; // non-taxable purchases (insurance, interest)
    std::vector<TAccount> exemptSales;    // non-taxable sales (interest received)
    std::vector<TAccount> adjustments;    // expenses booked in the adjustment periods
    TAccount accruedExpenses{"215", kNoTax, false};
    TAccount bonusProvision{"222", kNoTax, false};
    TAccount accumulatedDepreciation{"159", kNoTax, false};
    TAccount salesTax{"221", kNoTax, false};    // 仮受消費税
    TAccount purchaseTax{"145", kNoTax, false}; // 仮払消費税
    TAccount taxPayable{"217", kNoTax, false};  // 未払消費税
    TAccount taxRefund{"142", kNoTax, false};   // 未収入金
    TAccount shokuchi{"999", kNoTax, false};    // 諸口
};

TChart BuildChart() {
    TChart c;
    auto pl = [](const std::string& code, TTaxKind tax) { return TAccount{code, tax, true}; };
    auto bs = [](const std::string& code) { return TAccount{code, kNoTax, false}; };
    for (const char* code : {"111", "112", "113"})
        c.money.push_back(bs(code));
    c.receivables.push_back(bs("122"));
    c.payables.push_back(bs("212"));
    c.sales = {pl("411", kSales10), pl("412", kSales10)};
    c.purchases = {pl("521", kPurchase10), pl("552", kPurchase10)};
    for (const char* code : {"564", "565", "571", "573", "574", "575", "576", "617", "618", "619",
                             "620", "621", "622", "623", "624", "625", "626", "627", "632", "633"})
        c.taxedExpenses.push_back(pl(code, kPurchase10));
    for (const char* code : {"561", "563", "611", "612", "616", "629"})
        c.plainExpenses.push_back(pl(code, kNoTax));
    c.exemptExpenses = {pl("628", kPurchaseExempt), pl("721", kPurchaseExempt)};
    c.exemptSales = {pl("711", kSalesExempt)};
    c.adjustments = {pl("572", kNoTax), pl("630", kNoTax), pl("614", kNoTax)};

    for (const TNewAccounts& g : kNewAccounts) {
        const std::string group = g.group;
        for (int i = 0; i < g.count; ++i) {
            const std::string code = Code(g, i);
            if (g.joinItem == 101)
                c.money.push_back(bs(code));
            else if (g.joinItem == 103)
                c.receivables.push_back(bs(code));
            else if (g.joinItem == 136)
                c.payables.push_back(bs(code));
            else if (group == "4100")
                c.sales.push_back(pl(code, i % 5 == 4 ? kSales8 : kSales10));
            else if (group == "5200" || group == "5510")
                c.purchases.push_back(pl(code, i % 5 == 4 ? kPurchase8 : kPurchase10));
            else if (group == "5700" && i % 4 == 3)
                c.plainExpenses.push_back(pl(code, kNoTax));
            else if (group == "5700")
                c.taxedExpenses.push_back(pl(code, kPurchase10));
            else if (group == "6100" && i % 8 == 7)
                c.exemptExpenses.push_back(pl(code, kPurchaseExempt));
            else if (group == "6100" && i % 8 == 6)
                c.plainExpenses.push_back(pl(code, kNoTax));
            else if (group == "6100")
                c.taxedExpenses.push_back(pl(code, i % 10 == 9 ? kPurchase8 : kPurchase10));
            else if (group == "7100")
                c.exemptSales.push_back(pl(code, kSalesExempt));
            else
                c.exemptExpenses.push_back(pl(code, kPurchaseExempt));
        }
    }
    return c;
}

// The description handed to "rendo add-data".
json Description(const TChart& chart) {
    json d;
    d["template"] = "corporation";
    d["company"] = {{"ENTTEXT", "ベンチマーク 100万仕訳"},
                    {"SCODE1", "B001"},
                    {"SHOUGOU", "株式会社ベンチ商事"},
                    {"SKANA", "ﾍﾞﾝﾁｼｮｳｼﾞ"},
                    {"NENDO", 12},
                    {"KISHU", "2024-04-01"},
                    {"KIMATU", "2025-03-31"},
                    {"BUMON", 1},
                    {"TANTOU", 10},
                    {"GENKA_USE", 1},
                    {"TAXDEFUH", 1}};
    d["departments"] = json::array({{{"code", "01"}, {"name", "製造部"}, {"kana", "ｾｲｿﾞｳﾌﾞ"}},
                                    {{"code", "02"}, {"name", "営業部"}, {"kana", "ｴｲｷﾞｮｳﾌﾞ"}},
                                    {{"code", "03"}, {"name", "管理部"}, {"kana", "ｶﾝﾘﾌﾞ"}}});
    json items = json::array(), accounts = json::array();
    int rec = kFirstNewItem;
    for (const TNewAccounts& g : kNewAccounts) {
        for (int i = 0; i < g.count; ++i) {
            const std::string code = Code(g, i);
            int item = g.joinItem;
            if (item == 0) {
                item = rec++;
                items.push_back({{"rec", item}, {"group", g.group}, {"subrec", g.firstSubrec + i}});
            }
            int tax = 0;
            for (const auto* list : {&chart.sales, &chart.purchases, &chart.taxedExpenses,
                                     &chart.plainExpenses, &chart.exemptExpenses, &chart.exemptSales})
                for (const TAccount& a : *list)
                    if (a.code == code) tax = a.tax.kind;
            accounts.push_back({{"code", code},
                                {"name", std::string(g.name) + Two(i + 1)},
                                {"item", item},
                                {"side", g.side},
                                {"tax", tax}});
        }
    }
    d["items"] = items;
    d["accounts"] = accounts;
    // Opening balances, debit-natured and credit-natured accounts each adding up to 200,000,000.
    d["openingBalances"] = json::array({
        {{"account", "111"}, {"amount", 1500000}},
        {{"account", "113"}, {"amount", 58500000}},
        {{"account", "122"}, {"amount", 32000000}},
        {{"account", "132"}, {"amount", 8000000}},
        {{"account", "151"}, {"amount", 60000000}},
        {{"account", "153"}, {"amount", 40000000}},
        {{"account", "159"}, {"amount", 20000000}},
        {{"account", "212"}, {"amount", 24000000}},
        {{"account", "231"}, {"amount", 50000000}},
        {{"account", "311"}, {"amount", 10000000}},
        {{"account", "331"}, {"amount", 2500000}},
        {{"account", "334"}, {"amount", 93500000}},
    });
    d["settings"] = json::array({{{"group", "法人決算書"},
                                  {"code", "個別注記表テンプレート"},
                                  {"type", "文字"},
                                  {"value", "匠星連動"}}});
    return d;
}

// ---------------------------------------------------------------------------------------------------
// The year: accounting months April .. March (closing at month end), periods 1-3, 5-7, 9-11, 13-15 for
// the months and 4, 8, 12, 16 for the quarter adjustments.

const TDate kKishu{2024, 4, 1};

// The period of accounting month 1..12.
int MonthPeriod(int month) {
    return month + (month - 1) / 3;
}

struct TDay {
    TDate date;
    int period;
    bool quarterEnd; // last day of accounting month 3, 6, 9 or 12
    int quarter;     // 1..4
};

std::vector<TDay> YearDays() {
    std::vector<TDay> days;
    for (int m = 1; m <= 12; ++m) {
        const int year = kKishu.year + (kKishu.month + m - 2) / 12;
        const int month = (kKishu.month + m - 2) % 12 + 1;
        const int last = TDate::DaysInMonth(year, month);
        for (int d = 1; d <= last; ++d)
            days.push_back({TDate{year, month, d}, MonthPeriod(m), m % 3 == 0 && d == last, (m - 1) / 3 + 1});
    }
    return days;
}

// ---------------------------------------------------------------------------------------------------
// Writing the journal

struct TSide {
    const TAccount* account;
    Currency amount; // including tax
    Currency tax;
};

class TJournalLoader {
public:
    TJournalLoader(TFbDatabase& db, int64_t commitEvery)
        : tr_(db, {"concurrency", "wait", "write"}), insert_(tr_), commitEvery_(commitEvery) {
        for (const char* t : {"売上", "仕入", "経費の支払", "給与等", "売掛金の回収", "買掛金の支払",
                              "資金の移動", "利息", "決算整理", "消費税の精算"})
            texts_.push_back(ToCp932(t));
        for (const char* b : {"01", "02", "03"})
            departments_.push_back(ToCp932(b));
        tr_.StartTransaction();
        insert_.SetSQL(
            "INSERT INTO SIWAKE (DENNO, GYONO, TAISHAKU, DELFLG, SDATE, KIKAN, KCODE, HCODE, R_KCODE, "
            "R_HCODE, BUMON, SCODE, KINGAKU, ZEIGAKU, ZEIKBN, ZEIRITU, TEKIYOU, OPCODE) "
            "VALUES (:DENNO, :GYONO, :TAISHAKU, :DELFLG, :SDATE, :KIKAN, :KCODE, '', :R_KCODE, '', "
            ":BUMON, '', :KINGAKU, :ZEIGAKU, :ZEIKBN, :ZEIRITU, :TEKIYOU, :OPCODE)");
        insert_.Prepare();
        p_.denno = &insert_.ParamByName("DENNO");
        p_.gyono = &insert_.ParamByName("GYONO");
        p_.taishaku = &insert_.ParamByName("TAISHAKU");
        p_.delflg = &insert_.ParamByName("DELFLG");
        p_.sdate = &insert_.ParamByName("SDATE");
        p_.kikan = &insert_.ParamByName("KIKAN");
        p_.kcode = &insert_.ParamByName("KCODE");
        p_.rkcode = &insert_.ParamByName("R_KCODE");
        p_.bumon = &insert_.ParamByName("BUMON");
        p_.kingaku = &insert_.ParamByName("KINGAKU");
        p_.zeigaku = &insert_.ParamByName("ZEIGAKU");
        p_.zeikbn = &insert_.ParamByName("ZEIKBN");
        p_.zeiritu = &insert_.ParamByName("ZEIRITU");
        p_.tekiyou = &insert_.ParamByName("TEKIYOU");
        p_.opcode = &insert_.ParamByName("OPCODE");
        p_.opcode->SetInteger(10000LL * 10000 + 10); // the demo operator
    }

    // One pair of rows: debit and credit of one line of voucher `denno`.
    void Pair(int64_t denno, int gyono, int state, const TDay& day, int period, int text, const TSide& debit,
              const TSide& credit) {
        const std::string& department = departments_[static_cast<size_t>(denno % 3)];
        Row(denno, gyono, 1, state, day, period, text, debit, *credit.account, department);
        Row(denno, gyono, 2, state, day, period, text, credit, *debit.account, department);
    }

    void Finish() {
        tr_.Commit();
        ++commits_;
    }
    void Abandon() { tr_.RollbackQuietly(); }

    int64_t Rows() const { return rows_; }
    int64_t Commits() const { return commits_; }
    Currency SalesTax() const { return salesTax_; }
    Currency PurchaseTax() const { return purchaseTax_; }

private:
    void Row(int64_t denno, int gyono, int side, int state, const TDay& day, int period, int text,
             const TSide& own, const TAccount& other, const std::string& department) {
        p_.denno->SetInteger(denno);
        p_.gyono->SetInteger(gyono);
        p_.taishaku->SetInteger(side);
        p_.delflg->SetInteger(state);
        p_.sdate->SetDate(day.date);
        p_.kikan->SetInteger(period);
        p_.kcode->SetBytes(own.account->code);
        p_.rkcode->SetBytes(other.code);
        p_.bumon->SetBytes(own.account->profitAndLoss ? department : std::string());
        p_.kingaku->SetCurrency(own.amount - own.tax);
        p_.zeigaku->SetCurrency(own.tax);
        p_.zeikbn->SetInteger(own.account->tax.kind);
        p_.zeiritu->SetCurrency(own.account->tax.rate);
        p_.tekiyou->SetBytes(texts_[static_cast<size_t>(text)]);
        insert_.ExecSQL();
        ++rows_;
        if (state == 0) {
            if (own.account->tax.urikai == 1) salesTax_ += side == 2 ? own.tax : -own.tax;
            if (own.account->tax.urikai == 2) purchaseTax_ += side == 1 ? own.tax : -own.tax;
        }
        if (rows_ % commitEvery_ == 0) {
            tr_.CommitRetaining();
            ++commits_;
        }
    }

    struct TParams {
        TFbParam *denno, *gyono, *taishaku, *delflg, *sdate, *kikan, *kcode, *rkcode, *bumon, *kingaku,
            *zeigaku, *zeikbn, *zeiritu, *tekiyou, *opcode;
    };

    TFbTransaction tr_;
    TFbQuery insert_;
    TParams p_{};
    int64_t commitEvery_;
    int64_t rows_ = 0, commits_ = 0;
    std::vector<std::string> texts_, departments_;
    Currency salesTax_, purchaseTax_;
};

enum TText {
    txSales,
    txPurchase,
    txExpense,
    txWages,
    txCollection,
    txPayment,
    txTransfer,
    txInterest,
    txAdjustment,
    txSettlement
};

const TAccount& Pick(TRandom& r, const std::vector<TAccount>& list) {
    return list[r.Below(list.size())];
}

TSide Taxed(const TAccount& a, Currency amount) {
    TSide s{&a, amount, Currency()};
    if (a.tax.urikai != 0 && a.tax.rate > Currency()) s.tax = IncludedTax(amount, a.tax.rate, 0);
    return s;
}
TSide Plain(const TAccount& a, Currency amount) {
    return {&a, amount, Currency()};
}

// One ordinary entry of a day; returns the text number and fills the two sides.
int DailyEntry(TRandom& r, const TChart& c, TSide& debit, TSide& credit) {
    const size_t kind = r.Below(100);
    if (kind < 28) { // taxable sales, on credit or in cash
        const Currency amount = r.Yen(1100, 2200000, 11);
        credit = Taxed(Pick(r, c.sales), amount);
        debit = Plain(r.Below(4) == 0 ? Pick(r, c.money) : Pick(r, c.receivables), amount);
        return txSales;
    }
    if (kind < 46) { // taxable purchases of goods and materials
        const Currency amount = r.Yen(1100, 1650000, 11);
        debit = Taxed(Pick(r, c.purchases), amount);
        credit = Plain(r.Below(3) == 0 ? Pick(r, c.money) : Pick(r, c.payables), amount);
        return txPurchase;
    }
    if (kind < 60) { // expenses with input tax
        const Currency amount = r.Yen(550, 330000, 11);
        debit = Taxed(Pick(r, c.taxedExpenses), amount);
        credit = Plain(Pick(r, c.money), amount);
        return txExpense;
    }
    if (kind < 66) { // wages and other expenses without tax
        const Currency amount = r.Yen(10000, 800000, 100);
        debit = Plain(Pick(r, c.plainExpenses), amount);
        credit = Plain(Pick(r, c.money), amount);
        return txWages;
    }
    if (kind < 70) { // non-taxable purchases
        const Currency amount = r.Yen(1000, 200000, 1);
        debit = Plain(Pick(r, c.exemptExpenses), amount);
        credit = Plain(Pick(r, c.money), amount);
        return txInterest;
    }
    if (kind < 72) { // non-taxable sales
        const Currency amount = r.Yen(1, 50000, 1);
        debit = Plain(Pick(r, c.money), amount);
        credit = Plain(Pick(r, c.exemptSales), amount);
        return txInterest;
    }
    if (kind < 84) { // collections
        const Currency amount = r.Yen(1100, 2200000, 1);
        debit = Plain(Pick(r, c.money), amount);
        credit = Plain(Pick(r, c.receivables), amount);
        return txCollection;
    }
    if (kind < 96) { // payments
        const Currency amount = r.Yen(1100, 1650000, 1);
        debit = Plain(Pick(r, c.payables), amount);
        credit = Plain(Pick(r, c.money), amount);
        return txPayment;
    }
    const Currency amount = r.Yen(10000, 5000000, 1000); // transfers between deposits
    debit = Plain(Pick(r, c.money), amount);
    credit = Plain(Pick(r, c.money), amount);
    return txTransfer;
}

// A closing-adjustment entry: depreciation, bonus provision or an accrued expense.
int AdjustmentEntry(TRandom& r, const TChart& c, TSide& debit, TSide& credit) {
    const TAccount& expense = Pick(r, c.adjustments);
    const Currency amount = r.Yen(1000, 200000, 100);
    debit = Plain(expense, amount);
    credit = Plain(expense.code == "614"                            ? c.bonusProvision
                   : expense.code == "630" || expense.code == "572" ? c.accumulatedDepreciation
                                                                    : c.accruedExpenses,
                   amount);
    return txAdjustment;
}

struct TLoadResult {
    int64_t rows = 0, vouchers = 0, commits = 0;
    Currency salesTax, purchaseTax;
};

TLoadResult LoadJournal(TFbDatabase& db, const TChart& chart, int64_t lines, uint64_t seed,
                        int64_t commitEvery) {
    // Lines of ordinary entries: the settlement takes the last six rows.
    const int64_t entries = (lines - 6) / 2;
    const std::vector<TDay> days = YearDays();
    const int64_t adjustmentEntries = entries / 100; // 1 %, in the four adjustment periods
    const int64_t dailyEntries = entries - adjustmentEntries;

    // The voucher numbers of the whole load in one step of the voucher sequence.
    const int64_t vouchers = entries + 1;
    int64_t denno = 0;
    {
        TFbTransaction tr(db, {"read_committed", "rec_version", "nowait"});
        tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL("SELECT GEN_ID(GEN_SIWAKE_DENNO, CAST(:N AS BIGINT)) AS LAST_DENNO FROM RDB$DATABASE");
        q.ParamByName("N").SetInteger(vouchers);
        q.Open();
        denno = q.FieldByName("LAST_DENNO").AsInt64() - vouchers;
        q.Close();
        tr.Commit();
    }

    TRandom r(seed);
    TJournalLoader loader(db, commitEvery);
    try {
        int64_t written = 0;
        for (size_t d = 0; d < days.size(); ++d) {
            const TDay& day = days[d];
            // Ordinary entries spread evenly over the days.
            const int64_t upTo =
                dailyEntries * static_cast<int64_t>(d + 1) / static_cast<int64_t>(days.size());
            while (written < upTo) {
                TSide debit{}, credit{};
                const int text = DailyEntry(r, chart, debit, credit);
                const size_t state = r.Below(1000);
                if (state < 5) { // deleted
                    loader.Pair(++denno, 1, 2, day, day.period, text, debit, credit);
                } else if (state < 10 && written + 1 < upTo) { // replaced, followed by its correction
                    loader.Pair(++denno, 1, 1, day, day.period, text, debit, credit);
                    ++written;
                    const Currency corrected = debit.amount + Currency::FromYen(1100);
                    debit = debit.account->tax.urikai ? Taxed(*debit.account, corrected)
                                                      : Plain(*debit.account, corrected);
                    credit = credit.account->tax.urikai ? Taxed(*credit.account, corrected)
                                                        : Plain(*credit.account, corrected);
                    loader.Pair(++denno, 1, 0, day, day.period, text, debit, credit);
                } else {
                    loader.Pair(++denno, 1, 0, day, day.period, text, debit, credit);
                }
                ++written;
            }
            // The quarter's adjustments, dated its last day.
            if (day.quarterEnd) {
                const int64_t count =
                    adjustmentEntries * day.quarter / 4 - adjustmentEntries * (day.quarter - 1) / 4;
                for (int64_t i = 0; i < count; ++i) {
                    TSide debit{}, credit{};
                    const int text = AdjustmentEntry(r, chart, debit, credit);
                    loader.Pair(++denno, 1, 0, day, day.quarter * 4, text, debit, credit);
                }
            }
        }
        // The settlement of the year's consumption tax, one compound entry against 諸口.
        const TDay& last = days.back();
        const Currency sales = loader.SalesTax(), purchases = loader.PurchaseTax();
        const Currency net = sales - purchases;
        ++denno;
        loader.Pair(denno, 1, 0, last, 16, txSettlement, Plain(chart.salesTax, sales),
                    Plain(chart.shokuchi, sales));
        loader.Pair(denno, 2, 0, last, 16, txSettlement, Plain(chart.shokuchi, purchases),
                    Plain(chart.purchaseTax, purchases));
        if (net >= Currency())
            loader.Pair(denno, 3, 0, last, 16, txSettlement, Plain(chart.shokuchi, net),
                        Plain(chart.taxPayable, net));
        else
            loader.Pair(denno, 3, 0, last, 16, txSettlement, Plain(chart.taxRefund, -net),
                        Plain(chart.shokuchi, -net));
        loader.Finish();
        return {loader.Rows(), denno, loader.Commits(), sales, purchases};
    } catch (...) {
        loader.Abandon();
        throw;
    }
}

// Index statistics as a maintained database has them (a new index has none).
void RefreshStatistics(TFbDatabase& db) {
    for (const char* index :
         {"PK_SIWAKE", "FK_SIWAKE_KCODE", "IX_SIWAKE_DENNO", "IX_SIWAKE_SDATE", "IX_SIWAKE_UPDEL"}) {
        TFbTransaction tr(db, {"read_committed", "rec_version", "nowait", "write"});
        tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL(std::string("SET STATISTICS INDEX ") + index);
        q.ExecSQL();
        tr.Commit();
    }
}

// ---------------------------------------------------------------------------------------------------

std::string ProgramFolder() {
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? ExtractFileDir(std::string(buffer, static_cast<size_t>(n))) : std::string(".");
}

// Runs "rendo add-data FILE" in the installation's environment; returns the data folder it printed.
std::string AddDataSet(const std::string& rendo, const std::string& description) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execl(rendo.c_str(), rendo.c_str(), "add-data", description.c_str(), static_cast<char*>(nullptr));
        std::perror(rendo.c_str());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("rendo add-data failed (exit status " + std::to_string(status) + ")");
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    const size_t lastLine = out.rfind('\n');
    out = lastLine == std::string::npos ? out : out.substr(lastLine + 1);
    if (out.empty()) throw std::runtime_error("rendo add-data printed no data folder");
    return out;
}

std::string Absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    char buffer[4096];
    return ::getcwd(buffer, sizeof buffer) ? JoinPath(buffer, path) : path;
}

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

int Run(const TOptions& o) {
    const auto start = std::chrono::steady_clock::now();
    const std::string dir = Absolute(o.installation);
    UseInstallationEnvironment(dir);
    const TProgramPlaces places = LoadProgramPlaces();
    const TInstallation inst = OpenInstallation(places);
    const std::string rendo = o.rendo.empty() ? JoinPath(ProgramFolder(), "rendo") : o.rendo;

    // Company, chart and openings through the tool.
    const TChart chart = BuildChart();
    const std::string descriptionFile = JoinPath(JoinPath(dir, "temp"), "bench-company.json");
    {
        std::ofstream f(descriptionFile);
        f << Description(chart).dump(1) << "\n";
        if (!f) throw std::runtime_error(descriptionFile + ": cannot write the description");
    }
    const std::string folder = AddDataSet(rendo, descriptionFile);
    std::remove(descriptionFile.c_str());
    std::cerr << "bench_make_data: data set " << folder << " (" << Seconds(start) << " s)\n";

    // The journal, with forced writes off while it is written (as the tool fills a new data set).
    const std::string dbPath = JoinPath(folder, places.info.dataFile);
    SetForcedWrites(dbPath, inst.dbUser, inst.dbPassword, false);
    const auto loadStart = std::chrono::steady_clock::now();
    TLoadResult result;
    {
        TFbDatabase db;
        OpenDatabase(db, dbPath, inst);
        try {
            result = LoadJournal(db, chart, o.lines, o.seed, o.commitEvery);
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string(e.what()) + "\n  the data set " + folder +
                                     " is incomplete; make a new installation for the benchmark");
        }
        const double loadSeconds = Seconds(loadStart);
        std::cerr << "bench_make_data: " << result.rows << " journal rows, " << result.vouchers
                  << " vouchers, " << result.commits << " commits in " << loadSeconds << " s ("
                  << static_cast<int64_t>(static_cast<double>(result.rows) / loadSeconds)
                  << " rows/s); tax on sales " << result.salesTax.ToText() << ", on purchases "
                  << result.purchaseTax.ToText() << "\n";
        RefreshStatistics(db);
        const TDataSetInfo info = ReadDataSetInfo(db);
        db.Close();
        WriteDataInfoFile(JoinPath(folder, places.info.dataIniFile), info);
        std::cerr << "bench_make_data: valid entries " << info.journalCount << ", all entries "
                  << info.totalJournalCount << "\n";
    }
    SetForcedWrites(dbPath, inst.dbUser, inst.dbPassword, true);
    std::cerr << "bench_make_data: done in " << Seconds(start) << " s\n";
    std::cout << folder << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const auto options = ParseOptions(argc, argv);
    if (!options) {
        std::cerr << kUsage;
        return 2;
    }
    try {
        return Run(*options);
    } catch (const std::exception& e) {
        std::cerr << "bench_make_data: " << e.what() << "\n";
        return 1;
    }
}
