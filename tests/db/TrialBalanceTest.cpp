// The trial-balance engine against real user databases made from the schema script with the embedded
// engine: a small hand-made chart of accounts, opening balances and journal entries, and figures worked
// out by hand from them.
#include "db/TrialBalance.h"
#include "core/Cp932.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"

#include <gtest/gtest.h>
#include <set>

#include <filesystem>

namespace shosei {

// Amounts read as yen in failure messages.
void PrintTo(const Currency& amount, std::ostream* os) {
    *os << amount.ToText();
}

namespace {

constexpr int kGroupId = 10000;

Currency Yen(const char* text) {
    return Currency::Parse(text);
}

// --- the general chart ---------------------------------------------------------------------------

struct TTotalDef {
    int row;
    const char* code;
    const char* name;
    const char* minusName;
    int modify;
    const char* kessanText; // nullptr: KESSAN_USE 0
    int keskubun;
};

// The totals of a corporation. "5830" belongs to another statement kind; "1900" has a closing-statement
// text that its row does not use.
constexpr TTotalDef kGeneralTotals[] = {
    {1, "1120", "現金・預金合計", "", 0, nullptr, 0},
    {2, "1180", "当座資産合計", "", 0, nullptr, 0},
    {3, "1280", "棚卸資産合計", "", 0, nullptr, 0},
    {4, "1380", "その他流動資産合計", "", 0, nullptr, 0},
    {5, "1390", "流動資産合計", "", 0, "流動資産", 0},
    {6, "1580", "有形固定資産合計", "", 0, "有形固定資産", 0},
    {7, "1680", "無形固定資産合計", "", 0, nullptr, 0},
    {8, "1780", "投資その他の資産合計", "", 0, nullptr, 0},
    {9, "1790", "固定資産合計", "", 0, nullptr, 0},
    {10, "1880", "繰延資産合計", "", 0, nullptr, 0},
    {11, "1900", "資産合計", "", 0, "資産の部合計", 0},
    {12, "2180", "流動負債合計", "", 0, nullptr, 0},
    {13, "2280", "固定負債合計", "", 0, nullptr, 0},
    {14, "2380", "特別法上の準備金合計", "", 0, nullptr, 0},
    {15, "2800", "負債合計", "", 0, nullptr, 0},
    {16, "3180", "資本金合計", "", 0, nullptr, 0},
    {17, "3210", "資本準備金合計", "", 0, nullptr, 0},
    {18, "3270", "その他資本剰余金合計", "", 0, nullptr, 0},
    {19, "3280", "資本剰余金合計", "", 0, "資本剰余金", 0},
    {20, "3310", "利益準備金合計", "", 0, nullptr, 0},
    {21, "3330", "その他利益剰余金合計", "", 0, nullptr, 0},
    {22, "3380", "利益剰余金合計", "", 0, "利益剰余金", 0},
    {23, "3480", "株主資本合計", "", 0, "株主資本", 0},
    {24, "3580", "評価・換算差額等合計", "", 0, nullptr, 0},
    {25, "3680", "新株予約権合計", "", 0, nullptr, 0},
    {26, "3800", "純資産合計", "", 0, nullptr, 0},
    {27, "3900", "負債・純資産合計", "", 0, nullptr, 0},
    {28, "4800", "売上高合計", "", 0, "売上高", 0},
    {29, "5250", "商品仕入高合計", "", 0, nullptr, 0},
    {30, "5400", "売上原価", "", 0, nullptr, 0},
    {31, "5580", "材料費合計", "", 0, nullptr, 0},
    {32, "5680", "労務費合計", "", 0, nullptr, 0},
    {46, "5688", "外注費合計", "", 0, nullptr, 0},
    {33, "5780", "経費合計", "", 0, nullptr, 0},
    {34, "5830", "仕掛品増減額", "", 0, nullptr, 2},
    {35, "5880", "当期製品製造原価", "", 0, nullptr, 0},
    {36, "5900", "売上総利益", "売上総損失", 1, nullptr, 0},
    {37, "6180", "販売費及び一般管理費合計", "", 0, nullptr, 0},
    {38, "6200", "営業利益", "営業損失", 1, nullptr, 0},
    {39, "7180", "営業外収益合計", "", 0, nullptr, 0},
    {40, "7280", "営業外費用合計", "", 0, nullptr, 0},
    {41, "7300", "経常利益", "経常損失", 1, nullptr, 0},
    {42, "8180", "特別利益合計", "", 0, nullptr, 0},
    {43, "8280", "特別損失合計", "", 0, nullptr, 0},
    {44, "8290", "税引前当期純利益", "税引前当期純損失", 1, nullptr, 0},
    {45, "8400", "当期純利益", "当期純損失", 1, nullptr, 0},
};

struct TItemDef {
    int rec;
    const char* group;
    int subrec;
    const char* ownName;
    const char* groupM2; // empty: the display code
    const char* groupM3;
};

struct TAccountDef {
    const char* kcode;
    const char* name;
    int item;
    int side;
    const char* opening; // KAISIZAN
};

// Statement items and accounts of a small trading company. Opening balances balance:
// assets 100,000 + 500,000 + 200,000 + 300,000 - 3,000 + 50,000 + 1,000,000 = 2,147,000;
// liabilities 150,000 + 80,000 + 400,000 = 630,000; equity 1,000,000 + 20,000 + 30,000 + 477,000 - 10,000.
constexpr TItemDef kGeneralItems[] = {
    {99, "0999", 1, "", "", ""},       {101, "1100", 1, "", "", ""}, {102, "1100", 2, "預金", "", ""},
    {103, "1150", 1, "", "11201", ""}, {104, "1150", 2, "", "", ""}, {105, "1150", 3, "", "", ""},
    {106, "1200", 1, "", "", ""},      {107, "1300", 1, "", "", ""}, {108, "1450", 1, "", "", ""},
    {201, "2100", 1, "", "", ""},      {202, "2100", 2, "", "", ""}, {203, "2100", 3, "", "", ""},
    {204, "2100", 4, "", "", ""},      {205, "2100", 5, "", "", ""}, {206, "2200", 1, "", "", ""},
    {301, "3100", 1, "", "", ""},      {302, "3300", 1, "", "", ""}, {303, "3320", 1, "", "", ""},
    {304, "3340", 1, "", "", ""},      {305, "3400", 1, "", "", ""}, {401, "4100", 1, "", "", ""},
    {501, "5100", 1, "", "", ""},      {502, "5200", 1, "", "", ""}, {503, "5300", 1, "", "", ""},
    {601, "6100", 1, "", "", ""},      {602, "6100", 2, "", "", ""}, {603, "6100", 3, "", "", ""},
    {701, "7100", 1, "", "", ""},      {702, "7200", 1, "", "", ""}, {801, "8300", 1, "", "", ""},
    {990, "9900", 1, "", "", ""},
};
constexpr int kGeneralItemCount = 30; // without the compound-entry item of group 9900

constexpr TAccountDef kGeneralAccounts[] = {
    {"K099", "仮勘定", 99, 1, "0"},          {"K111", "現金", 101, 1, "100000"},
    {"K112", "普通預金", 102, 1, "400000"},  {"K113", "当座預金", 102, 1, "100000"},
    {"K122", "受取手形", 103, 1, "200000"},  {"K121", "売掛金", 104, 1, "300000"},
    {"K129", "貸倒引当金", 105, 2, "3000"},  {"K131", "商品", 106, 1, "50000"},
    {"K145", "仮払消費税", 107, 1, "0"},     {"K161", "建物", 108, 1, "1000000"},
    {"K211", "買掛金", 201, 3, "150000"},    {"K223", "割引手形", 202, 3, "80000"},
    {"K221", "仮受消費税", 203, 3, "0"},     {"K241", "未払法人税等", 204, 3, "0"},
    {"K224", "裏書手形", 205, 3, "0"},       {"K231", "長期借入金", 206, 3, "400000"},
    {"K311", "資本金", 301, 3, "1000000"},   {"K331", "利益準備金", 302, 3, "20000"},
    {"K332", "別途積立金", 303, 3, "30000"}, {"K334", "繰越利益剰余金", 304, 3, "477000"},
    {"K341", "自己株式", 305, 4, "10000"},   {"K411", "売上高", 401, 3, "0"},
    {"K511", "期首商品棚卸高", 501, 1, "0"}, {"K521", "仕入高", 502, 1, "0"},
    {"K531", "期末商品棚卸高", 503, 2, "0"}, {"K611", "給料", 601, 1, "0"},
    {"K612", "消耗品費", 602, 1, "0"},       {"K613", "貸倒引当金繰入", 603, 1, "0"},
    {"K711", "受取利息", 701, 3, "0"},       {"K721", "支払利息", 702, 1, "0"},
    {"K831", "法人税等", 801, 1, "0"},       {"K999", "諸口", 990, 1, "0"},
};

class TrialBalanceTest : public test::AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        TAppSettings& s = UseEmbeddedEngine();
        s.groupId = kGroupId;
        s.opCode = kGroupId * 10000 + 11;
        s.programFolder = tree.Sub("prog/bin");
        ForceDirectories(s.programFolder);
        ASSERT_NO_FATAL_FAILURE(OpenSystemAndUserData());
    }

    void Exec(const std::vector<std::string>& statements, bool namedParams = true) {
        TFbTransaction tr(DM().IBDatabaseDAT);
        tr.StartTransaction();
        for (const std::string& sql : statements) {
            TFbQuery q(tr);
            q.ParamCheck = namedParams;
            q.SetSQL(sql);
            q.ExecSQL();
        }
        tr.Commit();
    }

    // --- data ---

    void InsertTotal(const TTotalDef& t, int jigyou) {
        Exec({"INSERT INTO ACCTOTALNAME (ARRAYNUM, KGROUP, PLUSNAME, MINUSNAME, MODIFY, KESSAN_USE, "
              "KESSAN_TEXT, "
              "KESKUBUN, MB_JIGYOU) VALUES (" +
              std::to_string(t.row) + ", '" + t.code + "', '" + t.name + "', '" + t.minusName + "', " +
              std::to_string(t.modify) + ", " + (t.kessanText ? "1" : "0") + ", '" +
              (t.kessanText ? t.kessanText : "") + "', " + std::to_string(t.keskubun) + ", " +
              std::to_string(jigyou) + ")"});
    }
    void InsertItem(const TItemDef& i) {
        Exec({"INSERT INTO EXTERKS (REC, KGROUP, SUBREC, KNAME1, GROUPM2, GROUPM3) VALUES (" +
              std::to_string(i.rec) + ", '" + i.group + "', " + std::to_string(i.subrec) + ", '" + i.ownName +
              "', '" + i.groupM2 + "', '" + i.groupM3 + "')"});
    }
    void InsertAccount(const TAccountDef& a) {
        Exec({std::string("INSERT INTO KAMOKUMST (KCODE, USERCODE, KNAME, EXT1_KS, TAISHAKU) VALUES ('") +
                  a.kcode + "', '" + (a.kcode + 1) + "', '" + a.name + "', " + std::to_string(a.item) + ", " +
                  std::to_string(a.side) + ")",
              std::string("INSERT INTO KAMOKUZAN (KCODE, KAISIZAN) VALUES ('") + a.kcode + "', " + a.opening +
                  ")"});
    }
    void SystemAccount(const char* name, const char* kcode) {
        Exec({std::string("INSERT INTO ACCDEF2 (KNAME, KCODE) VALUES ('") + name + "', '" + kcode + "')"});
    }

    // One journal line pair: the debit row and the credit row, each with its amount and tax part.
    void Line(int period, const char* debit, const std::string& debitNet, const std::string& debitTax,
              int debitKind, const char* credit, const std::string& creditNet, const std::string& creditTax,
              int creditKind) {
        const std::string denno = std::to_string(++denno_);
        auto row = [&](int side, const char* kcode, const char* other, const std::string& net,
                       const std::string& tax, int kind) {
            return "INSERT INTO SIWAKE (DENNO, GYONO, TAISHAKU, SDATE, KIKAN, KCODE, R_KCODE, KINGAKU, "
                   "ZEIGAKU, "
                   "ZEIKBN) VALUES (" +
                   denno + ", 1, " + std::to_string(side) + ", '2024-05-31', " + std::to_string(period) +
                   ", '" + kcode + "', '" + other + "', " + net + ", " + tax + ", " + std::to_string(kind) +
                   ")";
        };
        Exec({row(1, debit, credit, debitNet, debitTax, debitKind),
              row(2, credit, debit, creditNet, creditTax, creditKind)});
    }
    void Entry(int period, const char* debit, const char* credit, const std::string& amount) {
        Line(period, debit, amount, "0", 0, credit, amount, "0", 0);
    }
    // A sale including 10 % tax: the tax part sits on the credit row.
    void Sale(int period, const char* debit, const char* credit, int net, int tax) {
        Line(period, debit, std::to_string(net + tax), "0", 0, credit, std::to_string(net),
             std::to_string(tax), 1);
    }
    // A purchase including 10 % tax: the tax part sits on the debit row.
    void Purchase(int period, const char* debit, const char* credit, int net, int tax) {
        Line(period, debit, std::to_string(net), std::to_string(tax), 11, credit, std::to_string(net + tax),
             "0", 0);
    }

    void InsertGeneralCompany(int dataType, int kaisiNo) {
        Exec({"INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, SHOUGOU, NENDO, KISHU, KIMATU, KAISI, SIME, "
              "KAISINO, "
              "GENKA_HWORD3, GENKA_HWORD4, GENKA_HWORD5, GENKA_HWORD6) VALUES (1, " +
                  std::to_string(dataType) + ", 1, '㈱みなと商会', 5, '2024-04-01', '2025-03-31', " +
                  (kaisiNo == 1 ? "'2024-04-01'" : "'2024-07-01'") + ", 99, " + std::to_string(kaisiNo) +
                  ", '材料費', '労務費', '製造経費', '外注加工費')",
              "INSERT INTO ZEIKBNMST (ZEIKBN, ZNAME, ZEIRITU, URIKAI) VALUES (0, '対象外', 0, 0)",
              "INSERT INTO ZEIKBNMST (ZEIKBN, ZNAME, ZEIRITU, URIKAI) VALUES (1, '課税売上10%', 10, 1)",
              "INSERT INTO ZEIKBNMST (ZEIKBN, ZNAME, ZEIRITU, URIKAI) VALUES (11, '課税仕入10%', 10, 2)"});
        for (const TTotalDef& t : kGeneralTotals)
            InsertTotal(t, 0);
        for (const TItemDef& i : kGeneralItems)
            InsertItem(i);
        for (const TAccountDef& a : kGeneralAccounts)
            InsertAccount(a);
        SystemAccount("現金", "K111");
        SystemAccount("仮払消費税", "K145");
        SystemAccount("仮受消費税", "K221");
        SystemAccount("繰越利益剰余金", "K334");
        SystemAccount("受取手形", "K122");
        SystemAccount("割引手形", "K223");
        SystemAccount("裏書手形", "K224");
        SystemAccount("諸口", "K999");
    }

    // The year's journal. Periods 1 to 4 come before the data in the mid-year data set.
    void JournalBeforeJuly() {
        Sale(1, "K121", "K411", 100000, 10000);
        Purchase(2, "K521", "K211", 50000, 5000);
        Entry(3, "K099", "K999", "1234");
        Entry(4, "K611", "K112", "30000");
    }
    void JournalFromJuly() {
        Entry(5, "K112", "K121", "110000");
        Entry(5, "K334", "K112", "10000"); // dividend
        Entry(6, "K211", "K224", "30000"); // endorsed note
        Purchase(7, "K612", "K111", 3000, 300);
        Entry(8, "K721", "K112", "2000");
        Entry(9, "K112", "K223", "70000"); // discounted note
        Entry(10, "K111", "K711", "500.0001");
        Sale(13, "K121", "K411", 200000, 20000);
        Entry(16, "K511", "K131", "50000");
        Entry(16, "K131", "K531", "60000");
        Entry(16, "K613", "K129", "2000");
        Entry(16, "K831", "K241", "40000");
        // A deleted entry counts nowhere.
        Exec({"INSERT INTO SIWAKE (DENNO, GYONO, TAISHAKU, DELFLG, SDATE, KIKAN, KCODE, KINGAKU) VALUES "
              "(999, 1, 1, 2, '2024-05-31', 5, 'K111', 777777)"});
    }

    void MakeGeneralData(int dataType = kDataTypeHoujin) {
        InsertGeneralCompany(dataType, 1);
        JournalBeforeJuly();
        JournalFromJuly();
        ASSERT_TRUE(DM().fnGetAccInfo());
    }

    // The same company with data that begins in July (month 4): the first four periods are kept as
    // movements, the openings are those of July, the fiscal openings those of the year.
    void MakeMidYearData() {
        InsertGeneralCompany(kDataTypeHoujin, 4);
        JournalFromJuly();
        // Periods 1 to 4 with tax: sale 110,000, purchase 55,000, salaries 30,000 from the deposits, and the
        // suspense entry of 1,234 against the compound-entry account.
        struct Kept {
            const char* kcode;
            int period;
            const char* amount;
        } kept[] = {{"K121", 1, "110000"}, {"K411", 1, "110000"}, {"K521", 2, "55000"},
                    {"K211", 2, "55000"},  {"K099", 3, "1234"},   {"K999", 3, "1234"},
                    {"K611", 4, "30000"},  {"K112", 4, "-30000"}};
        for (const Kept& k : kept)
            Exec({std::string("INSERT INTO KAKOZAN (KCODE, ZANKBN, KIKAN, ZEIKOMI, ZEINUKI) VALUES ('") +
                  k.kcode + "', 2, " + std::to_string(k.period) + ", " + k.amount + ", " + k.amount + ")"});
        // KISHU0 is the fiscal opening (the KAISIZAN of the whole-year set); KAISIZAN moves by the kept
        // periods.
        Exec({"UPDATE KAMOKUZAN SET KISHU0=KAISIZAN",
              "UPDATE KAMOKUZAN SET KAISIZAN=KAISIZAN+110000 WHERE KCODE IN ('K121', 'K411')",
              "UPDATE KAMOKUZAN SET KAISIZAN=KAISIZAN+55000 WHERE KCODE IN ('K521', 'K211')",
              "UPDATE KAMOKUZAN SET KAISIZAN=KAISIZAN+1234 WHERE KCODE IN ('K099', 'K999')",
              "UPDATE KAMOKUZAN SET KAISIZAN=KAISIZAN+30000 WHERE KCODE='K611'",
              "UPDATE KAMOKUZAN SET KAISIZAN=KAISIZAN-30000 WHERE KCODE='K112'"});
        ASSERT_TRUE(DM().fnGetAccInfo());
        ASSERT_EQ(AccInfo().kaisiNo, 4);
    }

    // The reserve 別途積立金 (30,000 throughout) moved beside the retained earnings carried forward keeps its
    // balance; "3330" holds the retained earnings in all once, the balancing row the rest.
    void ExpectRetainedEarningsCountedOnce(const char* retainedStart, const char* retainedClosing) {
        const TBALANCE& reserve = Item("別途積立金");
        EXPECT_EQ(reserve.GROUPM2, "3360");
        EXPECT_EQ(reserve.start, Yen("30000"));
        EXPECT_EQ(reserve.closing, Yen("30000"));
        const TBALANCE& kuri = Item("繰越利益剰余金");
        EXPECT_EQ(kuri.start + reserve.start, Yen(retainedStart));
        EXPECT_EQ(kuri.closing + reserve.closing, Yen(retainedClosing));
        EXPECT_EQ(Total("3330").start, Yen(retainedStart));
        EXPECT_EQ(Total("3330").closing, Yen(retainedClosing));
        EXPECT_EQ(Total("3380").start, Total("3310").start + Total("3330").start);
        EXPECT_EQ(Total("3380").closing, Total("3310").closing + Total("3330").closing);
        EXPECT_EQ(Total("2800").start + Total("3800").start, Total("1900").start);
        EXPECT_EQ(Total("2800").closing + Total("3800").closing, Total("1900").closing);
    }

    // --- the engine ---

    std::optional<int> Load(int tax, int jigyouMask = 0) {
        const int count = GetBalanceRowCount();
        rows.assign(static_cast<size_t>(count), TBALANCE{});
        order.assign(static_cast<size_t>(count), TQSORT{});
        return LoadTrialBalance(rows, count - 1, order, jigyouMask, tax, count - 1);
    }
    void Calc(int from, int to, int kind, int jigyouMask = 0) {
        CalcBalanceTotals(rows, static_cast<int>(rows.size()) - 1, 0, jigyouMask, from, to, kind);
    }
    void LoadAndCalc(int tax, int from = 1, int to = 16, int kind = 7, int jigyouMask = 0) {
        ASSERT_TRUE(Load(tax, jigyouMask).has_value());
        Calc(from, to, kind, jigyouMask);
    }

    // The item row of a name (the first one, from the first item row on).
    TBALANCE& Item(const std::string& name) {
        const int first = DM().IsIryouHoujinData() ? kMedicalFirstAccountRow : kGeneralFirstAccountRow;
        for (size_t i = static_cast<size_t>(first); i < rows.size(); ++i)
            if (rows[i].KNAME == name) return rows[i];
        ADD_FAILURE() << "no item " << name;
        static TBALANCE none;
        return none;
    }
    TBALANCE& Total(const char* code) { return rows[static_cast<size_t>(GetTotalRowIndex(code))]; }

    // The rows in statement order: "key=name" of every entry that takes part.
    std::vector<std::string> Walk() const {
        std::vector<std::string> walk;
        for (const TQSORT& e : order)
            if (e.key != kNoOrderKey)
                walk.push_back(FromCp932(e.key) + "=" + rows[static_cast<size_t>(e.index)].KNAME);
        return walk;
    }

    std::vector<TBALANCE> rows;
    std::vector<TQSORT> order;
    int denno_ = 0;
};

// --- general layout ------------------------------------------------------------------------------

// The whole year in both tax treatments. Worked out by hand:
//   cash 100,000 - 3,300 + 500.0001 = 97,200.0001; deposits 500,000 - 30,000 + 110,000 - 10,000 - 2,000
//   + 70,000 = 638,000; receivables 300,000 + 110,000 - 110,000 + 220,000 = 520,000; allowance 5,000;
//   goods 60,000; building 1,000,000; notes 200,000.
//   "1120" 735,200.0001; "1180" = 200,000 + 520,000 - 5,000 + "1120" = 1,450,200.0001.
//   Without tax the 5,300 purchase tax sits in "1380" and the 30,000 sales tax in "2180".
//   Profit without tax: sales 300,000 - cost (50,000 + 50,000 - 60,000) = 260,000; - 35,000 = 225,000;
//   + 500.0001 - 2,000 = 223,500.0001; - 40,000 tax = 183,500.0001. With tax: 330,000 - 45,000 = 285,000;
//   - 35,300 = 249,700; 248,200.0001; 208,200.0001.
//   Retained earnings: 477,000 - 10,000 dividend + net income.
TEST_F(TrialBalanceTest, WholeYearBalancesTotalsAndProfitsInBothTaxTreatments) {
    MakeGeneralData();
    EXPECT_EQ(GetBalanceRowCount(), 500);
    struct Case {
        int tax;
        const char* kariBarai; // purchase tax account
        const char* kariUke;   // sales tax account
        const char* sales;
        const char* assets;  // "1900"
        const char* current; // "1390"
        const char* liabilities2180;
        const char* liabilities; // "2800"
        const char* kurikosi;    // "3340" closing
        const char* netIncome;   // "8400"
        const char* gross;       // "5900"
        const char* operating;   // "6200"
        const char* ordinary;    // "7300"
        const char* costOfSales; // "5400"
    } cases[] = {
        {1, "5300", "30000", "300000", "2515500.0001", "1515500.0001", "425000", "825000", "650500.0001",
         "183500.0001", "260000", "225000", "223500.0001", "40000"},
        {0, "0", "0", "330000", "2510200.0001", "1510200.0001", "395000", "795000", "675200.0001",
         "208200.0001", "285000", "249700", "248200.0001", "45000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tax);
        LoadAndCalc(c.tax);
        EXPECT_TRUE(recorder->Boxes().empty());
        EXPECT_FALSE(DM().IBTransactionDATSS.InTransaction());

        // Items.
        EXPECT_EQ(Item("現金").closing, Yen("97200.0001"));
        EXPECT_EQ(Item("預金").KCODE, "-"); // an item of two accounts
        EXPECT_EQ(Item("預金").closing, Yen("638000"));
        EXPECT_EQ(Item("売掛金").start, Yen("300000"));
        EXPECT_EQ(Item("売掛金").debitSum, Yen("330000"));
        EXPECT_EQ(Item("売掛金").creditSum, Yen("110000"));
        EXPECT_EQ(Item("売掛金").closing, Yen("520000"));
        EXPECT_EQ(Item("貸倒引当金").closing, Yen("5000")); // positive on its own ...
        EXPECT_EQ(Item("仮払消費税").closing, Yen(c.kariBarai));
        EXPECT_EQ(Item("仮受消費税").closing, Yen(c.kariUke));
        EXPECT_EQ(Item("売上高").closing, Yen(c.sales));
        EXPECT_EQ(Item("仮勘定").closing, Yen("1234"));      // grouped under "0999": in no total
        EXPECT_EQ(Item("売掛金").comparison, Yen("300000")); // no previous year: the opening balance

        // Totals.
        EXPECT_EQ(Total("1120").closing, Yen("735200.0001"));
        EXPECT_EQ(Total("1180").closing, Yen("1450200.0001")); // ... and reduces its total
        EXPECT_EQ(Total("1180").memberCount, 3);
        EXPECT_EQ(Total("1390").closing, Yen(c.current));
        EXPECT_EQ(Total("1580").closing, Yen("1000000"));
        EXPECT_EQ(Total("1790").closing, Yen("1000000"));
        EXPECT_EQ(Total("1900").closing, Yen(c.assets));
        EXPECT_EQ(Total("1900").start, Yen("2147000"));
        EXPECT_EQ(Total("1900").comparison, Yen("2147000"));
        EXPECT_EQ(Total("2180").closing, Yen(c.liabilities2180));
        EXPECT_EQ(Total("2800").closing, Yen(c.liabilities));

        // Equity: the retained earnings balance the statement.
        const TBALANCE& kuri = Item("繰越利益剰余金");
        EXPECT_EQ(kuri.start, Yen("477000"));
        EXPECT_EQ(kuri.closing, Yen(c.kurikosi));
        EXPECT_EQ(kuri.comparison, Yen("477000"));
        EXPECT_EQ(kuri.debitSum, Yen("10000"));
        EXPECT_EQ(kuri.creditSum, Yen(c.netIncome)); // closing - start + the dividend
        EXPECT_EQ(Total("3330").closing, Yen("30000") + Yen(c.kurikosi));
        EXPECT_EQ(Total("3380").closing, Yen("50000") + Yen(c.kurikosi));
        EXPECT_EQ(Total("3480").closing, Yen("1040000") + Yen(c.kurikosi));
        EXPECT_EQ(Total("3800").closing, Total("3480").closing);
        EXPECT_EQ(Total("3900").closing, Yen(c.assets));
        EXPECT_EQ(Total("3900").start, Yen("2147000"));

        // Income statement.
        EXPECT_EQ(Total("4800").closing, Yen(c.sales));
        EXPECT_EQ(Total("5400").closing, Yen(c.costOfSales));
        EXPECT_EQ(Total("5250").closing, Yen("0")); // the cost of goods manufactured
        for (auto [code, amount] :
             {std::pair{"5900", c.gross}, std::pair{"6200", c.operating}, std::pair{"7300", c.ordinary},
              std::pair{"8290", c.ordinary}, std::pair{"8400", c.netIncome}}) {
            SCOPED_TRACE(code);
            EXPECT_EQ(Total(code).closing, Yen(amount));
            EXPECT_EQ(Total(code).start, Yen("0"));
            EXPECT_EQ(Total(code).debitSum, Yen("0"));
            EXPECT_EQ(Total(code).creditSum, Yen(amount));
            EXPECT_EQ(Total(code).comparison, Yen("0"));
        }
        EXPECT_EQ(Total("7300").KNAME, "経常利益");
        EXPECT_EQ(Total("8400").KNAME, "当期純利益");
        recorder->Clear();
    }
}

TEST_F(TrialBalanceTest, CompositionRatiosInTenthsOfAPercent) {
    MakeGeneralData();
    LoadAndCalc(1);
    // 97,200.0001 / 2,515,500.0001 = 3.86 %; 638,000 / 2,515,500.0001 = 25.36 %.
    EXPECT_EQ(Item("現金").ratio, Yen("3.9"));
    EXPECT_EQ(Item("預金").ratio, Yen("25.4"));
    EXPECT_EQ(Item("貸倒引当金").ratio, Yen("0.2"));
    EXPECT_EQ(Total("1390").ratio, Yen("60.2"));
    EXPECT_EQ(Item("建物").ratio, Yen("39.8"));
    // Liabilities and equity against "3900", the income statement against the sales of 300,000.
    EXPECT_EQ(Total("2180").ratio, Yen("16.9"));
    EXPECT_EQ(Total("6180").ratio, Yen("11.7"));
    EXPECT_EQ(Total("5900").ratio, Yen("86.7"));
    EXPECT_EQ(Total("7300").ratio, Yen("74.5"));
    EXPECT_EQ(Total("8400").ratio, Yen("61.2"));
    EXPECT_EQ(Item("仮勘定").ratio, Yen("0"));
    for (const char* code : {"1900", "3900", "4800"})
        EXPECT_EQ(Total(code).ratio, Yen("100")) << code;

    // The rounding and the limits of a ratio.
    struct Case {
        const char* value;
        const char* base;
        const char* ratio;
    } cases[] = {
        {"1", "8", "12.5"},   {"1", "16", "6.3"},     {"-1", "16", "-6.3"}, {"2", "3", "66.7"},
        {"1", "3", "33.3"},   {"0.0001", "1", "0"},   {"5", "0", "0"},      {"99.99", "1", "9999"},
        {"100", "1", "9999"}, {"-9.99", "1", "-999"}, {"-10", "1", "-999"}, {"-1", "-4", "25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trial_balance_detail::CompositionRatio(Yen(c.value), Yen(c.base)), Yen(c.ratio))
            << c.value << "/" << c.base;
}

// The range kinds over the same year (without tax). Receivables: opening 300,000, +110,000 in period 1,
// -110,000 in period 5, +220,000 in period 13. Sales: 100,000 in period 1, 200,000 in period 13.
TEST_F(TrialBalanceTest, RangeKindsChooseThePeriods) {
    MakeGeneralData();
    ASSERT_TRUE(Load(1).has_value());
    struct Case {
        int from, to, kind;
        const char* start;
        const char* debit;
        const char* credit;
        const char* closing;
        const char* comparison;
        const char* salesStart;
        const char* salesClosing;
        const char* ordinary;
        const char* ordinaryName;
    } cases[] = {
        // Kinds 1 to 6 replace the periods given.
        {5, 16, 1, "300000", "110000", "0", "410000", "0", "0", "100000", "20000", "経常利益"},
        {1, 16, 2, "410000", "0", "110000", "300000", "0", "0", "0", "-5000", "経常損失"},
        {1, 16, 3, "300000", "0", "0", "300000", "0", "0", "0", "500.0001", "経常利益"},
        {1, 8, 4, "300000", "220000", "0", "520000", "300000", "0", "200000", "208000", "経常利益"},
        {9, 16, 5, "300000", "110000", "110000", "300000", "0", "0", "100000", "15000", "経常利益"},
        {1, 4, 6, "300000", "220000", "0", "520000", "300000", "0", "200000", "208500.0001", "経常利益"},
        // Kind 7 from period 5: the income statement starts at 0 since the data begins in month 1.
        {5, 16, 7, "410000", "220000", "110000", "520000", "300000", "0", "200000", "203500.0001",
         "経常利益"},
        // Kind 0 keeps what the periods before the range earned.
        {5, 16, 0, "410000", "220000", "110000", "520000", "300000", "100000", "300000", "223500.0001",
         "経常利益"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << "-" << c.to << " kind " << c.kind);
        Calc(c.from, c.to, c.kind);
        const TBALANCE& urikake = Item("売掛金");
        EXPECT_EQ(urikake.start, Yen(c.start));
        EXPECT_EQ(urikake.debitSum, Yen(c.debit));
        EXPECT_EQ(urikake.creditSum, Yen(c.credit));
        EXPECT_EQ(urikake.closing, Yen(c.closing));
        EXPECT_EQ(urikake.comparison, Yen(c.comparison));
        EXPECT_EQ(Item("売上高").start, Yen(c.salesStart));
        EXPECT_EQ(Item("売上高").closing, Yen(c.salesClosing));
        EXPECT_EQ(Total("7300").closing, Yen(c.ordinary));
        EXPECT_EQ(Total("7300").KNAME, c.ordinaryName);
        // The balance sheet balances whatever the range.
        EXPECT_EQ(Total("3900").closing, Total("1900").closing);
        EXPECT_EQ(Total("3900").start, Total("1900").start);
    }
    EXPECT_TRUE(recorder->Boxes().empty());

    // From period 5 with kind 7 the retained earnings start with the profit of periods 1 to 4
    // (100,000 - 50,000 - 30,000) and move by the profit of the range less the dividend.
    Calc(5, 16, 7);
    const TBALANCE& kuri = Item("繰越利益剰余金");
    EXPECT_EQ(kuri.start, Yen("497000"));
    EXPECT_EQ(kuri.closing, Yen("650500.0001"));
    EXPECT_EQ(kuri.creditSum, Yen("163500.0001"));
    EXPECT_EQ(Total("8400").closing, Yen("163500.0001"));

    // A from-period below 1 with kind 0 is named and computed anyway.
    Calc(0, 16, 0);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"期間番号は「1～16」です。 [0-16]"});
    EXPECT_EQ(Total("1900").closing, Yen("2515500.0001"));
}

TEST_F(TrialBalanceTest, ProfitRowNamesFollowTheSign) {
    MakeGeneralData();
    Exec({"UPDATE ACCTOTALNAME SET MODIFY=2 WHERE KGROUP='6200'"});
    struct Case {
        const char* code;
        const char* amount;
        int kingakuPlus;
        const char* name;
    } cases[] = {
        {"7300", "0", 0, "経常利益"},     {"7300", "-0.0001", 0, "経常損失"},
        {"7300", "1", 1, "経常利益金額"}, {"7300", "-1", 1, "経常損失金額"},
        {"6200", "-1", 1, "営業利益"}, // MODIFY other than 1: PLUSNAME only
        {"0000", "-1", 1, "元の名前"}, // no such total
    };
    for (const Case& c : cases) {
        SysDef().kingakuPlus = c.kingakuPlus;
        EXPECT_EQ(GetTotalSignName(c.code, "元の名前", Yen(c.amount)), c.name) << c.code << " " << c.amount;
    }
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
}

// Corporations show the equity section on the retained earnings; with several rows grouped under
// "3340" the last one balances and the others keep their own balances, so that the retained earnings
// and the net income are counted once.
TEST_F(TrialBalanceTest, RetainedEarningsBalanceTheEquityOnce) {
    MakeGeneralData();
    // The voluntary reserve becomes a second retained-earnings item, placed after the first one.
    Exec({"UPDATE EXTERKS SET KGROUP='3340', SUBREC=2, GROUPM2='3340' WHERE REC=303"});
    LoadAndCalc(1);
    const TBALANCE& own = Item("繰越利益剰余金");
    const TBALANCE& balancing = Item("別途積立金");
    // Its own figures: 477,000 less the dividend.
    EXPECT_EQ(own.start, Yen("477000"));
    EXPECT_EQ(own.closing, Yen("467000"));
    // Retained earnings in all: 2,515,500.0001 - (825,000 + 1,000,000 + 20,000 - 10,000) = 680,500.0001,
    // at the start 2,147,000 - (630,000 + 1,000,000 + 20,000 - 10,000) = 507,000.
    EXPECT_EQ(own.closing + balancing.closing, Yen("680500.0001"));
    EXPECT_EQ(own.start + balancing.start, Yen("507000"));
    EXPECT_EQ(balancing.closing, Yen("213500.0001"));
    // The balancing row moves by the net income, and only it does.
    EXPECT_EQ(balancing.creditSum - balancing.debitSum, Total("8400").closing);
    EXPECT_EQ(Total("8400").closing, Yen("183500.0001"));
    EXPECT_EQ(Total("3330").closing, Yen("680500.0001"));
    EXPECT_EQ(Total("3330").start, Yen("507000"));
    EXPECT_EQ(Total("3380").closing, Yen("700500.0001"));
    EXPECT_EQ(Total("3900").closing, Total("1900").closing);
    EXPECT_EQ(Total("3900").start, Total("1900").start);
}

TEST_F(TrialBalanceTest, WithoutRetainedEarningsRowTheBalanceLandsOnRowZero) {
    MakeGeneralData();
    Exec({"UPDATE KAMOKUMST SET USE=0 WHERE KCODE='K334'"});
    LoadAndCalc(1);
    for (size_t i = kGeneralFirstAccountRow; i < rows.size(); ++i)
        EXPECT_NE(rows[i].GROUPM2, "3340");
    EXPECT_EQ(rows[0].closing, Yen("650500.0001"));
    EXPECT_EQ(Total("3330").closing, Yen("680500.0001"));
    EXPECT_EQ(Total("3900").closing, Total("1900").closing);
    EXPECT_EQ(Total("8400").closing, Yen("183500.0001"));
}

// Individuals: the total "3480" balances the statement, and the display codes of sales and
// non-operating items follow their item record.
TEST_F(TrialBalanceTest, IndividualsBalanceOnTheOwnersEquityAndMoveDisplayCodes) {
    MakeGeneralData(kDataTypeKojin);
    InsertItem({90, "7100", 2, "", "", ""});
    InsertAccount({"K710", "雑収入", 90, 3, "0"});
    struct Case {
        int codeType;
        const char* sales;    // item 401 of group 4100
        const char* salaries; // item 601 of group 6100
        const char* interest; // item 701 of group 7100
        const char* sundry;   // item 90 of group 7100
    } cases[] = {
        {1, "7100", "7200", "7100", "4100"},
        {2, "4100", "7200", "7100", "7100"},
        {4, "7100", "7200", "7100", "7100"},
        {3, "4100", "6100", "7100", "7100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codeType);
        Exec({"UPDATE ACCDEF1 SET CODETYPE=" + std::to_string(c.codeType)});
        ASSERT_TRUE(DM().fnGetAccInfo());
        LoadAndCalc(1);
        EXPECT_EQ(Item("売上高").GROUPM1, c.sales);
        EXPECT_EQ(Item("給料").GROUPM1, c.salaries);
        EXPECT_EQ(Item("受取利息").GROUPM1, c.interest);
        EXPECT_EQ(Item("雑収入").GROUPM1, c.sundry);
        // Grouping stays with the grouping code.
        EXPECT_EQ(Total("4800").closing, Yen("300000"));
    }
    // "3380" = 20,000 + 30,000; "3480" = 2,515,500.0001 - (825,000 + 1,000,000 + 50,000).
    EXPECT_EQ(Total("3380").closing, Yen("50000"));
    EXPECT_EQ(Total("3480").closing, Yen("640500.0001"));
    EXPECT_EQ(Total("3480").start, Yen("467000"));
    EXPECT_EQ(Total("3480").debitSum, Yen("0"));
    EXPECT_EQ(Total("3480").creditSum, Yen("173500.0001"));
    EXPECT_EQ(Total("3800").closing, Yen("1690500.0001"));
    EXPECT_EQ(Total("3900").closing, Yen("2515500.0001"));
}

// The closing-statement order: section totals before their items, the current-asset subtotals left out,
// totals of another statement kind left out, items by display code and position.
TEST_F(TrialBalanceTest, OrderTableListsTheClosingStatementOrder) {
    MakeGeneralData();
    LoadAndCalc(1);
    const std::vector<std::string> expected{
        "099901=仮勘定",
        "110/=【流動資産】",
        "110001=現金",
        "110002=預金",
        "1120=現金・預金合計",
        "115001=受取手形",
        "115002=売掛金",
        "115003=貸倒引当金",
        "120001=商品",
        "130001=仮払消費税",
        "140-=固定資産合計",
        "140/=（有形固定資産）",
        "145001=建物",
        "160/=無形固定資産合計",
        "170/=投資その他の資産合計",
        "180/=繰延資産合計",
        "1900=資産合計",
        "210/=流動負債合計",
        "210001=買掛金",
        "210002=割引手形",
        "210003=仮受消費税",
        "210004=未払法人税等",
        "210005=裏書手形",
        "220/=固定負債合計",
        "220001=長期借入金",
        "230/=特別法上の準備金合計",
        "2800=負債合計",
        "310/=【株主資本】",
        "310001=資本金",
        "3180=資本金合計",
        "320/=資本剰余金",
        "3210=資本準備金合計",
        "322/=その他資本剰余金",
        "330/=利益剰余金",
        "330001=利益準備金",
        "3310=利益準備金合計",
        "332/=その他利益剰余金",
        "332001=別途積立金",
        "334001=繰越利益剰余金",
        "340001=自己株式",
        "350/=評価・換算差額等合計",
        "360/=新株予約権合計",
        "3800=純資産合計",
        "3900=負債・純資産合計",
        "410/=【売上高】",
        "410001=売上高",
        "510/=売上原価",
        "510001=期首商品棚卸高",
        "520001=仕入高",
        "5250=当期製品製造原価",
        "530001=期末商品棚卸高",
        "551/=【材料費】",
        "560/=【労務費】",
        "565/=【外注加工費】",
        "570/=【製造経費】",
        "5880=当期製品製造原価",
        "5900=売上総利益",
        "610/=販売費及び一般管理費合計",
        "610001=給料",
        "610002=消耗品費",
        "610003=貸倒引当金繰入",
        "6200=営業利益",
        "710/=営業外収益合計",
        "710001=受取利息",
        "720/=営業外費用合計",
        "720001=支払利息",
        "7300=経常利益",
        "810/=特別利益合計",
        "820/=特別損失合計",
        "8290=税引前当期純利益",
        "830001=法人税等",
        "8400=当期純利益",
    };
    EXPECT_EQ(Walk(), expected);
    // The entries name their own rows; the codes of the moved headings stay.
    for (const TQSORT& e : order) {
        if (e.key != kNoOrderKey && e.key.size() == 4 && e.key.back() != '/' && e.key.back() != '-') {
            EXPECT_EQ(rows[static_cast<size_t>(e.index)].GROUPM1, e.key);
        }
    }
    EXPECT_EQ(Total("1180").GROUPM1, "");
    EXPECT_EQ(Total("5830").BSPL, "");
    EXPECT_EQ(Total("5830").GROUPM1, "5830");
    EXPECT_EQ(Total("3270").BSPL, "B");
    EXPECT_EQ(Total("4800").BSPL, "P");
}

TEST_F(TrialBalanceTest, SortingComparesShiftJisBytes) {
    std::vector<TQSORT> entries{{kNoOrderKey, 0},  {ToCp932("ア"), 1}, {"1100", 2}, {"110/", 3},
                                {ToCp932("ｱ"), 4}, {"140-", 5},        {"140/", 6}, {"1000", 7}};
    SortBalanceOrder(entries, 1, 7); // the first entry stays where it is
    std::vector<int> indices;
    for (const TQSORT& e : entries)
        indices.push_back(e.index);
    // "ア" is 0x83 0x41, "ｱ" the single byte 0xB1: both after the digits.
    EXPECT_EQ(indices, (std::vector<int>{0, 7, 3, 2, 5, 6, 1, 4}));
}

// Notes offset: discounted and endorsed notes leave the items for rows 48 and 49 and reduce the notes
// receivable: 200,000 - 80,000 opening - 70,000 discounted - 30,000 endorsed = 20,000.
TEST_F(TrialBalanceTest, NotesOffsetMovesDiscountedAndEndorsedNotes) {
    MakeGeneralData();
    SysDef().tegataSousaiKbn = 1;
    LoadAndCalc(1);
    const TBALANCE& notes = Item("受取手形");
    EXPECT_EQ(notes.KAISIZAN, Yen("120000"));
    EXPECT_EQ(notes.closing, Yen("20000"));
    EXPECT_EQ(notes.balance[16], Yen("20000"));
    const TBALANCE& discounted = rows[kWaribikiTegataRow];
    const TBALANCE& endorsed = rows[kUragakiTegataRow];
    EXPECT_EQ(discounted.KNAME, "割引手形");
    EXPECT_EQ(discounted.GROUPM1, "2100");
    EXPECT_EQ(discounted.closing, Yen("150000"));
    EXPECT_EQ(endorsed.KNAME, "裏書手形");
    EXPECT_EQ(endorsed.closing, Yen("30000"));
    EXPECT_EQ(Item("割引手形").closing, Yen("0"));
    EXPECT_EQ(Item("裏書手形").closing, Yen("0"));
    for (const std::string& entry : Walk()) {
        EXPECT_EQ(entry.find("割引手形"), std::string::npos);
        EXPECT_EQ(entry.find("裏書手形"), std::string::npos);
    }
    // Both sides shrink alike: 1,450,200.0001 - 180,000 and 425,000 - 180,000.
    EXPECT_EQ(Total("1180").closing, Yen("1270200.0001"));
    EXPECT_EQ(Total("1900").closing, Yen("2335500.0001"));
    EXPECT_EQ(Total("2180").closing, Yen("245000"));
    EXPECT_EQ(Item("繰越利益剰余金").closing, Yen("650500.0001"));
    EXPECT_EQ(Total("3900").closing, Total("1900").closing);

    // One account for both: only the discounted notes move.
    Exec({"UPDATE ACCDEF2 SET KCODE='K223' WHERE KNAME='裏書手形'"});
    ASSERT_TRUE(DM().fnGetAccInfo());
    LoadAndCalc(1);
    EXPECT_EQ(rows[kUragakiTegataRow].KNAME, "");
    EXPECT_EQ(Item("受取手形").closing, Yen("50000"));
    EXPECT_EQ(Item("裏書手形").closing, Yen("30000"));

    // Without the setting nothing moves.
    SysDef().tegataSousaiKbn = 0;
    LoadAndCalc(1);
    EXPECT_EQ(Item("受取手形").closing, Yen("200000"));
    EXPECT_EQ(rows[kWaribikiTegataRow].KNAME, "");
    EXPECT_EQ(Total("1900").closing, Yen("2515500.0001"));
}

// Data that begins in month 4: periods 1 to 4 are kept as figures (KAKOZAN) and opening balances at the
// first day of the fiscal year (KISHU0) and at the first day of the data (KAISIZAN). With tax, the year's
// figures are those of the whole-year data set.
TEST_F(TrialBalanceTest, DataBegunMidYearStartsAtTheFiscalOpening) {
    MakeMidYearData();
    LoadAndCalc(0);

    // The periods before the data run from the fiscal opening.
    const TBALANCE& urikake = Item("売掛金");
    EXPECT_EQ(urikake.KISHU0, Yen("300000"));
    EXPECT_EQ(urikake.movement[1], Yen("110000"));
    EXPECT_EQ(urikake.balance[1], Yen("410000"));
    EXPECT_EQ(urikake.balance[4], Yen("410000"));
    EXPECT_EQ(urikake.balance[5], Yen("300000"));
    // Balance-sheet items start at the fiscal opening and close as in the whole-year data.
    EXPECT_EQ(urikake.start, Yen("300000"));
    EXPECT_EQ(urikake.closing, Yen("520000"));
    EXPECT_EQ(Item("預金").start, Yen("500000"));
    EXPECT_EQ(Item("預金").closing, Yen("638000"));
    // The income statement keeps what the months before the data earned.
    EXPECT_EQ(Item("売上高").start, Yen("110000"));
    EXPECT_EQ(Item("売上高").closing, Yen("330000"));
    EXPECT_EQ(Total("8400").closing, Yen("208200.0001"));

    // Totals start at the fiscal opening; the retained earnings balance both ends.
    EXPECT_EQ(Total("1900").start, Yen("2147000"));
    EXPECT_EQ(Total("1900").closing, Yen("2510200.0001"));
    EXPECT_EQ(Total("2800").start, Yen("630000"));
    const TBALANCE& kuri = Item("繰越利益剰余金");
    EXPECT_EQ(kuri.start, Yen("477000"));
    EXPECT_EQ(kuri.closing, Yen("675200.0001"));
    EXPECT_EQ(Total("3330").start, Yen("507000"));
    EXPECT_EQ(Total("3380").start, Yen("527000"));
    EXPECT_EQ(Total("3480").start, Yen("1517000"));
    EXPECT_EQ(Total("3800").start, Yen("1517000"));
    EXPECT_EQ(Total("3800").closing + Total("2800").closing, Total("1900").closing);
    // The year's change of the retained earnings: net income less the dividend.
    EXPECT_EQ(Total("8400").creditSum, Yen("198200.0001"));
}

// An item that gathers accounts of both natures takes the nature of the accounts counted positively, and
// the balances of its other accounts are turned to it, whichever account has the smaller code. The
// building 1,000,000 with its accumulated depreciation 300,000 (the smaller code) and 100,000 of
// depreciation is 600,000; sales 300,000 with returns of 20,000 (the smaller code) are 280,000. Without
// tax: net income 183,500.0001 - 100,000 - 20,000 = 63,500.0001; assets 2,515,500.0001 - 300,000 -
// 100,000 - 20,000 = 2,095,500.0001; the retained earnings balance from 477,000 - 300,000 = 177,000 at
// the start to 650,500.0001 - 420,000 = 230,500.0001 at the end (net income less the dividend).
TEST_F(TrialBalanceTest, ItemOfBothNaturesTakesTheNatureOfItsPositiveAccounts) {
    MakeGeneralData();
    InsertAccount({"K160", "減価償却累計額", 108, 2, "300000"});
    InsertAccount({"K410", "売上戻り高", 401, 4, "0"});
    Exec({"UPDATE EXTERKS SET KNAME1='建物' WHERE REC=108",
          "UPDATE EXTERKS SET KNAME1='売上高' WHERE REC=401"});
    Entry(16, "K613", "K160", "100000");
    Entry(5, "K410", "K121", "20000");
    LoadAndCalc(1);

    const TBALANCE& tatemono = Item("建物");
    EXPECT_EQ(tatemono.TAISHAKU, 1);
    EXPECT_EQ(tatemono.KAISIZAN, Yen("700000"));
    EXPECT_EQ(tatemono.closing, Yen("600000"));
    const TBALANCE& uriage = Item("売上高");
    EXPECT_EQ(uriage.TAISHAKU, 3);
    EXPECT_EQ(uriage.closing, Yen("280000"));
    EXPECT_EQ(Total("8400").closing, Yen("63500.0001"));
    EXPECT_EQ(Total("1900").closing, Yen("2095500.0001"));
    const TBALANCE& kuri = Item("繰越利益剰余金");
    EXPECT_EQ(kuri.start, Yen("177000"));
    EXPECT_EQ(kuri.closing, Yen("230500.0001"));
    EXPECT_EQ(Total("3900").closing, Total("1900").closing);
    EXPECT_EQ(Total("3900").start, Total("1900").start);
}

// 別途積立金 (opening 30,000) moved beside the retained earnings carried forward, to 3360: it keeps its own
// balance and is counted into "3330" once, the balancing row being smaller by it, over the range and at
// a mid-year start alike.
TEST_F(TrialBalanceTest, ItemsBesideTheRetainedEarningsCountOnceInTheWholeYear) {
    MakeGeneralData();
    Exec({"UPDATE EXTERKS SET KGROUP='3360', GROUPM2='3360' WHERE REC=303"});
    LoadAndCalc(1);
    // Retained earnings in all as in the whole year without tax above.
    ExpectRetainedEarningsCountedOnce("507000", "680500.0001");
}

TEST_F(TrialBalanceTest, ItemsBesideTheRetainedEarningsCountOnceAtAMidYearStart) {
    MakeMidYearData();
    Exec({"UPDATE EXTERKS SET KGROUP='3360', GROUPM2='3360' WHERE REC=303"});
    LoadAndCalc(0);
    // Retained earnings in all as in the data begun mid-year above: 30,000 + 675,200.0001 at the end.
    ExpectRetainedEarningsCountedOnce("507000", "705200.0001");
}

// A chart with more items than the layout's item rows (51..499) makes the tables longer: every item
// gets its row, its place in the order table and its figures, and the totals count it.
TEST_F(TrialBalanceTest, LargerChartsMakeTheTablesLonger) {
    MakeGeneralData();
    LoadAndCalc(1);
    const Currency expensesBefore = Total("6180").closing;
    const int capacity = kGeneralRowCount - kGeneralFirstAccountRow;
    constexpr int kExtra = 3; // items beyond the layout's rows
    Exec({"EXECUTE BLOCK AS DECLARE I INTEGER; BEGIN I = 10000; WHILE (I < " +
          std::to_string(10000 + capacity - kGeneralItemCount + kExtra) +
          ") DO BEGIN "
          "INSERT INTO EXTERKS (REC, KGROUP, SUBREC) VALUES (:I, '6100', :I); "
          "INSERT INTO KAMOKUMST (KCODE, KNAME, EXT1_KS, TAISHAKU) VALUES ('X' || :I, '経費' || :I, :I, "
          "1); "
          "I = I + 1; END END"},
         false);
    const std::string lastNumber = std::to_string(10000 + capacity - kGeneralItemCount + kExtra - 1);
    const std::string lastName = "経費" + lastNumber;
    Entry(1, ("X" + lastNumber).c_str(), "K111", "700"); // the last item's expense

    std::optional<int> last = Load(1);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(*last, kGeneralRowCount - 1 + kExtra);
    EXPECT_EQ(rows.size(), static_cast<size_t>(kGeneralRowCount + kExtra));
    EXPECT_EQ(order.size(), rows.size());
    EXPECT_TRUE(recorder->Boxes().empty());
    Calc(1, 16, 7);
    const TBALANCE& extra = Item(lastName);
    EXPECT_EQ(extra.closing, Yen("700"));
    EXPECT_EQ(Total("6180").closing, expensesBefore + Yen("700"));
    // The order table lists every item once.
    std::set<int> listed;
    for (const TQSORT& entry : order) {
        if (entry.key == kNoOrderKey) continue;
        EXPECT_TRUE(listed.insert(entry.index).second) << entry.index;
    }
    for (int i = kGeneralFirstAccountRow; i <= *last; ++i)
        EXPECT_TRUE(listed.count(i)) << i;
    EXPECT_FALSE(DM().IBTransactionDATSS.InTransaction());
}

TEST_F(TrialBalanceTest, DatabaseFailureIsReportedAndFailsTheLoad) {
    MakeGeneralData();
    // Without tax the sales tax needs its account.
    Exec({"DELETE FROM ACCDEF2 WHERE KNAME='仮受消費税'"});
    for (const bool readAhead : {false, true}) {
        SCOPED_TRACE(readAhead);
        // A read-ahead that met the error leaves it to the load, which reports it once, as always.
        if (readAhead) ReadTrialBalanceAhead(1);
        DM().IBTransactionDATSS.StartTransaction(); // an open snapshot is ended first
        EXPECT_FALSE(Load(1).has_value());
        ASSERT_EQ(recorder->Boxes().size(), 1u);
        EXPECT_EQ(recorder->Boxes()[0].text.rfind("試算表読込\r\nErrCode<", 0), 0u)
            << recorder->Boxes()[0].text;
        EXPECT_NE(recorder->Boxes()[0].text.find("E_SISAN_ZEIKAMOKU"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(tree.Sub("log/FB_ERROR.LOG")));
        EXPECT_FALSE(DM().IBTransactionDATSS.InTransaction());
        // With tax the same data loads.
        recorder->Clear();
        EXPECT_TRUE(Load(0).has_value());
        EXPECT_TRUE(recorder->Boxes().empty());
    }
}

// The items computed ahead on a connection of their own are the items the load computes itself, and
// only for the tax treatment they were computed for.
TEST_F(TrialBalanceTest, ItemsReadAheadServeTheirOwnTreatmentWithTheSameFigures) {
    MakeGeneralData();
    auto figures = [&] {
        std::vector<std::string> all;
        for (const TBALANCE& row : rows)
            all.push_back(row.GROUPM1 + "/" + row.KCODE + "/" + row.KNAME + "/" + row.start.ToText() + "/" +
                          row.debitSum.ToText() + "/" + row.creditSum.ToText() + "/" + row.closing.ToText() +
                          "/" + row.ratio.ToText());
        return all;
    };
    for (const int tax : {1, 0}) {
        SCOPED_TRACE(tax);
        LoadAndCalc(tax);
        const std::vector<std::string> computedHere = figures();

        ReadTrialBalanceAhead(tax);
        LoadAndCalc(tax);
        ASSERT_NE(DM().userDbReadAhead, nullptr);
        EXPECT_TRUE(DM().userDbReadAhead->Taken());
        EXPECT_EQ(figures(), computedHere);

        ReadTrialBalanceAhead(1 - tax); // the other treatment: computed here again
        LoadAndCalc(tax);
        EXPECT_FALSE(DM().userDbReadAhead->Taken());
        EXPECT_EQ(figures(), computedHere);
        EXPECT_TRUE(recorder->Boxes().empty());
    }
    // Closing the data set ends a read-ahead nobody took.
    ReadTrialBalanceAhead(1);
    DM().fnAccDatDisconnect("", false, false);
    EXPECT_EQ(DM().userDbReadAhead, nullptr);
}

// --- medical-corporation layout ------------------------------------------------------------------

constexpr TTotalDef kMedicalTotals[] = {
    {1, "1120", "現金及び預金合計", "", 0, nullptr, 0},
    {2, "1180", "当座資産合計", "", 0, nullptr, 0},
    // Rows 3 and 4 are not used by this company.
    {5, "1390", "流動資産合計", "", 0, nullptr, 0},
    {6, "1580", "有形固定資産合計", "", 0, nullptr, 0},
    {9, "1790", "固定資産合計", "", 0, nullptr, 0},
    {11, "1900", "資産合計", "", 0, nullptr, 0},
    {12, "2180", "流動負債合計", "", 0, nullptr, 0},
    {13, "2280", "固定負債合計", "", 0, nullptr, 0},
    {14, "2800", "負債合計", "", 0, nullptr, 0},
    {15, "3180", "出資金合計", "", 0, nullptr, 0},
    {16, "3280", "資本剰余金合計", "", 0, nullptr, 0},
    {17, "3380", "代替基金合計", "", 0, nullptr, 0},
    {18, "3450", "積立金合計", "", 0, nullptr, 0},
    {19, "3470", "当期未処分利益", "当期未処理損失", 1, nullptr, 0},
    {20, "3475", "うち当期純利益", "うち当期純損失", 1, nullptr, 0},
    {21, "3480", "利益剰余金合計", "", 0, nullptr, 0},
    {22, "3580", "評価・換算差額等合計", "", 0, nullptr, 0},
    {23, "3800", "純資産合計", "", 0, nullptr, 0},
    {24, "3900", "負債及び純資産合計", "", 0, nullptr, 0},
    {25, "4175", "医業収益計", "", 0, nullptr, 0},
    {26, "4180", "医業収益合計", "", 0, nullptr, 0},
    {27, "4275", "介護事業収益計", "", 0, nullptr, 0},
    {28, "4280", "介護事業収益合計", "", 0, nullptr, 0},
    {29, "4375", "附帯業務収益計", "", 0, nullptr, 0},
    {30, "4380", "附帯業務収益合計", "", 0, nullptr, 0},
    {31, "4480", "その他の収益合計", "", 0, nullptr, 0},
    {32, "4790", "事業収益合計", "", 0, nullptr, 0},
    {33, "6180", "材料費合計", "", 0, nullptr, 0},
    {34, "6280", "給与費合計", "", 0, nullptr, 0},
    {39, "6770", "控除対象外消費税等負担額", "", 0, nullptr, 0},
    {41, "6900", "医業費用合計", "", 0, nullptr, 0},
    {42, "6950", "医業利益", "医業損失", 1, nullptr, 0},
    {43, "7180", "医業外収益合計", "", 0, nullptr, 0},
    {44, "7280", "医業外費用合計", "", 0, nullptr, 0},
    {45, "7300", "経常利益", "経常損失", 1, nullptr, 0},
    {46, "8180", "臨時収益合計", "", 0, nullptr, 0},
    {47, "8280", "臨時費用合計", "", 0, nullptr, 0},
    {48, "8300", "税引前当期純利益", "税引前当期純損失", 1, nullptr, 0},
    {49, "9280", "当期純利益", "当期純損失", 1, nullptr, 0},
    {50, "9380", "当期未処分利益", "当期未処理損失", 1, nullptr, 0},
    {51, "9480", "積立金取崩額合計", "", 0, nullptr, 0},
    {52, "9580", "積立金積立額合計", "", 0, nullptr, 0},
    {53, "9600", "次期繰越利益", "次期繰越損失", 1, nullptr, 0},
    // A total of the facility statements only.
    {54, "9700", "施設別合計", "", 0, nullptr, 1},
};

// A clinic with a care facility. Opening: cash 500,000, receivables 300,000, building 2,000,000 =
// liabilities 200,000 + 1,000,000, capital 1,000,000, reserve 400,000, profit brought forward 200,000.
constexpr TItemDef kMedicalItems[] = {
    {101, "1100", 1, "", "", "1100"},  {102, "1150", 1, "", "", "1150"}, {103, "1200", 1, "", "", "1200"},
    {104, "1450", 1, "", "", "1450"},  {201, "2100", 1, "", "", "2100"}, {202, "2200", 1, "", "", "2200"},
    {301, "3100", 1, "", "", "3100"},  {302, "3400", 1, "", "", "3400"}, {401, "4100", 1, "", "", "4100"},
    {402, "4200", 1, "", "", "44001"}, {403, "4400", 1, "", "", "4400"}, {601, "6100", 1, "", "", "6100"},
    {602, "6200", 1, "", "", "6200"},  {701, "7100", 1, "", "", "7100"}, {702, "7200", 1, "", "", "7200"},
    {801, "8100", 1, "", "", "8100"},  {901, "9100", 1, "", "", "9100"}, {931, "9300", 1, "", "", "9300"},
    {990, "9900", 1, "", "", "9900"},
};

constexpr TAccountDef kMedicalAccounts[] = {
    {"M111", "現金", 101, 1, "500000"},
    {"M121", "医業未収金", 102, 1, "300000"},
    {"M131", "医薬品", 103, 1, "0"},
    {"M161", "建物", 104, 1, "2000000"},
    {"M211", "未払金", 201, 3, "200000"},
    {"M231", "長期借入金", 202, 3, "1000000"},
    {"M311", "出資金", 301, 3, "1000000"},
    {"M341", "積立金", 302, 3, "400000"},
    {"M411", "入院診療収益", 401, 3, "0"},
    {"M421", "介護保険収益", 402, 3, "0"},
    {"M441", "その他の事業収益", 403, 3, "0"},
    {"M611", "材料費", 601, 1, "0"},
    {"M621", "給料", 602, 1, "0"},
    {"M711", "受取利息", 701, 3, "0"},
    {"M721", "支払利息", 702, 1, "0"},
    {"M811", "臨時収益", 801, 3, "0"},
    {"M911", "法人税等", 901, 1, "0"},
    {"M931", "前期繰越利益", 931, 3, "200000"},
    {"M999", "諸口", 990, 1, "0"},
};

class MedicalTrialBalanceTest : public TrialBalanceTest {
protected:
    void MakeMedicalData(const std::vector<int>& facilityTypes = {1, 8}) {
        Exec({"INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, SHOUGOU, NENDO, KISHU, KIMATU, KAISI, SIME, "
              "KAISINO, "
              "SITEN) VALUES (1, 3, 1, '医療法人社団みなと会', 5, '2024-04-01', '2025-03-31', '2024-04-01', "
              "99, 1, "
              "1)",
              "INSERT INTO ZEIKBNMST (ZEIKBN, ZNAME, ZEIRITU, URIKAI) VALUES (0, '対象外', 0, 0)"});
        for (const TTotalDef& t : kMedicalTotals)
            InsertTotal(t, 31);
        for (const TItemDef& i : kMedicalItems)
            InsertItem(i);
        for (const TAccountDef& a : kMedicalAccounts)
            InsertAccount(a);
        SystemAccount("前期繰越利益", "M931");
        SystemAccount("諸口", "M999");
        SetFacilities(facilityTypes);
        Entry(1, "M121", "M411", "1000000");
        Entry(2, "M611", "M111", "200000");
        Entry(5, "M621", "M111", "300000");
        Entry(6, "M111", "M121", "800000");
        Entry(9, "M721", "M111", "10000");
        Entry(10, "M111", "M711", "1000");
        Entry(11, "M111", "M811", "20000");
        Entry(13, "M111", "M421", "150000");
        Entry(14, "M111", "M441", "50000");
        Entry(16, "M911", "M211", "100000");
        ASSERT_TRUE(DM().fnGetAccInfo());
        ASSERT_TRUE(DM().IsIryouHoujinData());
    }
    void SetFacilities(const std::vector<int>& types) {
        Exec({"DELETE FROM SISETUMST WHERE SCODE<>''"});
        int code = 1;
        for (int type : types)
            Exec({"INSERT INTO SISETUMST (SCODE, SNAME, MB_JIGYOU) VALUES ('0" + std::to_string(code++) +
                  "', '施設', " + std::to_string(type) + ")"});
    }
    TBALANCE& Row(int index) { return rows[static_cast<size_t>(index)]; }
    // Does the (sorted) order table list the row?
    bool InOrder(int row) const {
        for (const TQSORT& e : order)
            if (e.index == row) return e.key != kNoOrderKey;
        ADD_FAILURE() << "no entry for row " << row;
        return false;
    }
};

// The whole year for the whole corporation. Cash 500,000 - 200,000 - 300,000 + 800,000 - 10,000 + 1,000
// + 20,000 + 150,000 + 50,000 = 1,011,000; receivables 500,000; assets 3,511,000. Revenue 1,000,000 +
// 150,000 + 50,000 = 1,200,000; operating profit 1,200,000 - 500,000 = 700,000; ordinary 691,000; before
// tax 711,000; net 611,000; unappropriated 200,000 + 611,000 = 811,000.
TEST_F(MedicalTrialBalanceTest, WholeYearRowsFormulasNamesAndRatios) {
    MakeMedicalData();
    EXPECT_EQ(GetBalanceRowCount(), 700);
    EXPECT_EQ(GetTotalRowIndex("3480"), 21);
    EXPECT_EQ(GetTotalRowIndex("8400"), 0);
    const std::optional<int> last = Load(0, kJigyouAll);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(*last, kMedicalFirstAccountRow + 17); // 18 items, the compound-entry item left out
    Calc(1, 16, 7, kJigyouAll);
    EXPECT_TRUE(recorder->Boxes().empty());

    struct Expect {
        int row;
        const char* start;
        const char* debit;
        const char* credit;
        const char* closing;
    } expected[] = {
        {1, "500000", "1021000", "510000", "1011000"},
        {2, "800000", "2021000", "1310000", "1511000"}, // receivables + row 1
        {5, "800000", "2021000", "1310000", "1511000"},
        {6, "2000000", "0", "0", "2000000"},
        {9, "2000000", "0", "0", "2000000"},
        {11, "2800000", "2021000", "1310000", "3511000"},
        {14, "1200000", "0", "100000", "1300000"},
        {18, "400000", "0", "0", "400000"},
        {19, "200000", "0", "611000", "811000"}, // 11 - (14 + 15 + 16 + 17 + 18 + 22)
        {20, "0", "0", "611000", "611000"},      // a copy of row 49
        {21, "600000", "0", "611000", "1211000"},
        {23, "1600000", "0", "611000", "2211000"},
        {24, "2800000", "0", "711000", "3511000"},
        {26, "0", "0", "1000000", "1000000"},
        {28, "0", "0", "150000", "150000"},
        {31, "0", "0", "50000", "50000"},
        {32, "0", "0", "1200000", "1200000"},
        {41, "0", "500000", "0", "500000"},
        {42, "0", "0", "700000", "700000"},
        {45, "0", "0", "691000", "691000"},
        {48, "0", "0", "711000", "711000"},
        {49, "0", "0", "611000", "611000"},
        {50, "200000", "0", "611000", "811000"},
        {53, "200000", "0", "611000", "811000"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.row);
        EXPECT_EQ(Row(e.row).start, Yen(e.start));
        EXPECT_EQ(Row(e.row).debitSum, Yen(e.debit));
        EXPECT_EQ(Row(e.row).creditSum, Yen(e.credit));
        EXPECT_EQ(Row(e.row).closing, Yen(e.closing));
    }
    // Closing only: 611,000 - 691,000 - 20,000.
    EXPECT_EQ(Row(54).closing, Yen("-100000"));
    EXPECT_EQ(Row(kMedicalMisyobunRiekiRow).closing, Yen("811000"));
    EXPECT_EQ(Item("前期繰越利益").start, Yen("200000"));

    // Member counts: row 26 takes those of row 25 too; a total without display code takes nothing and
    // the next one takes everything after the last code (the medicines between "1180" and "1390").
    EXPECT_EQ(Row(26).memberCount, 1);
    EXPECT_EQ(Row(3).memberCount, 0);
    EXPECT_EQ(Row(5).memberCount, 1);

    // Names.
    EXPECT_EQ(Row(26).KNAME, "医業収益合計");
    EXPECT_EQ(Row(43).KNAME, "事業外収益合計");
    EXPECT_EQ(Row(46).KNAME, "特別収益合計");
    EXPECT_EQ(Row(31).KNAME, "その他事業収益合計");
    EXPECT_EQ(Row(23).KNAME, "純資産の部合計");
    EXPECT_EQ(Row(24).KNAME, "負債純資産の部合計");
    EXPECT_EQ(Row(45).KNAME, "経常利益");
    EXPECT_EQ(Row(19).KNAME, "当期未処分利益");
    EXPECT_EQ(Row(18).GROUPM1, "3460");
    EXPECT_EQ(Row(32).GROUPM1, "4800");
    EXPECT_EQ(Row(39).GROUPM1, "6780");
    EXPECT_EQ(Row(39).GROUPM3, "6770");

    // Ratios by the display code: assets against row 11, equity against row 24, the income statement
    // against row 32.
    EXPECT_EQ(Item("現金").ratio, Yen("28.8"));
    EXPECT_EQ(Item("出資金").ratio, Yen("28.5"));
    EXPECT_EQ(Row(18).ratio, Yen("11.4"));
    EXPECT_EQ(Row(19).ratio, Yen("23.1"));
    EXPECT_EQ(Item("入院診療収益").ratio, Yen("83.3"));
    EXPECT_EQ(Item("介護保険収益").ratio, Yen("12.5"));
    EXPECT_EQ(Item("法人税等").ratio, Yen("8.3"));
    EXPECT_EQ(Item("前期繰越利益").ratio, Yen("16.7"));
    EXPECT_EQ(Row(53).ratio, Yen("0")); // "9600" is above 9500
    for (int base : {11, 24, 32})
        EXPECT_EQ(Row(base).ratio, Yen("100")) << base;
}

TEST_F(MedicalTrialBalanceTest, LaterRangesStartFromWhatTheBalanceSheetLeavesOver) {
    MakeMedicalData();
    ASSERT_TRUE(Load(0, kJigyouAll).has_value());
    // From period 5: assets 300,000 + 1,300,000 + 2,000,000 against 200,000 + 1,000,000 + 1,000,000 +
    // 400,000: the profit brought forward starts at 1,000,000 (200,000 and the 800,000 of periods 1-4).
    Calc(5, 16, 7, kJigyouAll);
    EXPECT_EQ(Item("前期繰越利益").start, Yen("1000000"));
    EXPECT_EQ(Item("入院診療収益").start, Yen("0"));
    EXPECT_EQ(Item("入院診療収益").closing, Yen("0"));
    // Net result of periods 5-16: 200,000 - 300,000 - 10,000 + 1,000 + 20,000 - 100,000 = -189,000.
    EXPECT_EQ(Row(49).closing, Yen("-189000"));
    EXPECT_EQ(Row(50).closing, Yen("811000"));
    EXPECT_EQ(Row(19).closing, Yen("811000"));

    // Names by sign; for the masks of the whole corporation "医業" reads "事業".
    struct Case {
        int mask;
        int from, to;
        const char* name42;
        const char* name49;
    } cases[] = {
        {kJigyouAll, 1, 16, "医業利益", "当期純利益"},
        {0, 5, 8, "事業損失", "当期純損失"},
        {0, 1, 16, "事業利益", "当期純利益"},
    };
    for (const Case& c : cases) {
        Calc(c.from, c.to, 7, c.mask);
        EXPECT_EQ(Row(42).KNAME, c.name42) << c.mask;
        EXPECT_EQ(Row(49).KNAME, c.name49) << c.mask;
    }
    EXPECT_TRUE(recorder->Boxes().empty());
}

// Masks 2 and 4 group by the third group code: the care revenue (display 4200, third code 44001) then
// falls under row 31 and gets no ratio; an unknown mask is named and grouped by the display code.
TEST_F(MedicalTrialBalanceTest, BusinessTypeMasksChooseTheGroupingCode) {
    MakeMedicalData();
    ASSERT_TRUE(Load(0, kJigyouAll).has_value());
    struct Case {
        int mask;
        const char* row27;
        const char* row31;
        const char* careRatio;
        size_t boxes;
    } cases[] = {
        {16, "150000", "50000", "12.5", 0}, {1, "150000", "50000", "12.5", 0}, {2, "0", "200000", "0", 0},
        {4, "0", "200000", "0", 0},         {3, "150000", "50000", "12.5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        recorder->Clear();
        Calc(1, 16, 7, c.mask);
        EXPECT_EQ(Row(27).closing, Yen(c.row27));
        EXPECT_EQ(Row(31).closing, Yen(c.row31));
        EXPECT_EQ(Row(32).closing, Yen("1200000"));
        EXPECT_EQ(Item("介護保険収益").ratio, Yen(c.careRatio));
        ASSERT_EQ(recorder->Boxes().size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(recorder->Boxes()[0].text, "事業区分の設定が必要です。");
        }
    }
}

// A shortened fiscal year always takes in the year-end adjustment period, where the tax is booked.
TEST_F(MedicalTrialBalanceTest, ShortenedYearTakesInTheYearEndAdjustment) {
    MakeMedicalData();
    struct Case {
        const char* kimatu;
        int lastPeriod;
        const char* tax;
    } cases[] = {{"2025-03-31", 15, "0"}, {"2024-09-30", 7, "100000"}};
    for (const Case& c : cases) {
        Exec({std::string("UPDATE ACCDEF1 SET KIMATU='") + c.kimatu + "'"});
        ASSERT_TRUE(DM().fnGetAccInfo());
        EXPECT_EQ(AccInfo().lastPeriodNo, c.lastPeriod);
        LoadAndCalc(0, 1, 8, 7, kJigyouAll);
        EXPECT_EQ(Item("法人税等").closing, Yen(c.tax)) << c.kimatu;
    }
}

// The order: totals of business types without a facility leave the statements, and so may the revenue
// total; the fund takes the key of "3680" when the corporation has one.
TEST_F(MedicalTrialBalanceTest, OrderFollowsTheFacilitiesAndTheFund) {
    MakeMedicalData();
    struct Case {
        std::vector<int> types;
        bool in26, in28, in30, in31, in32;
    } cases[] = {
        {{1, 8}, true, false, false, true, true},
        {{2}, false, false, true, false, false},
        {{1, 2, 4, 8}, true, true, true, true, true},
        {{8}, true, false, false, false, false}, // 1 kept - 2 dropped < 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.types.size() << " facility types");
        SetFacilities(c.types);
        ASSERT_TRUE(Load(0, kJigyouAll).has_value());
        EXPECT_EQ(InOrder(26), c.in26);
        EXPECT_EQ(InOrder(28), c.in28);
        EXPECT_EQ(InOrder(30), c.in30);
        EXPECT_EQ(InOrder(31), c.in31);
        EXPECT_EQ(InOrder(32), c.in32);
    }

    SetFacilities({1, 8});
    Exec({"UPDATE MSD_HOUKOKU SET MDTEXT1='有' WHERE MDGROUP='法人概要' AND MDCODE='基金'"});
    LoadAndCalc(0, 1, 16, 7, kJigyouAll);
    const std::vector<std::string> walk = Walk();
    const std::vector<std::string> head(walk.begin(), walk.begin() + 8);
    EXPECT_EQ(head, (std::vector<std::string>{"110001=現金", "115001=医業未収金", "1180=当座資産合計",
                                              "120001=医薬品", "1390=流動資産合計", "145001=建物",
                                              "1580=有形固定資産合計", "1790=固定資産合計"}));
    EXPECT_NE(std::find(walk.begin(), walk.end(), "3680=基金合計"), walk.end());
    EXPECT_EQ(std::find(walk.begin(), walk.end(), "9700=施設別合計"), walk.end());
    // Entries 1 and on are sorted; entry 0 keeps its place.
    for (size_t i = 2; i < order.size(); ++i)
        EXPECT_LE(order[i - 1].key, order[i].key) << i;
}

} // namespace
} // namespace shosei
