// The self-check of the statements before the file is written, on small hand-made statements: a
// consistent set passes, and each identity broken once gives exactly its own finding.
#include "corptax/StatementCheck.h"

#include <functional>
#include <gtest/gtest.h>

namespace shosei {
namespace {

std::string AmountText(int64_t yen) {
    return Currency::FromYen(yen).ToYenText();
}

// A non-item entry with an empty id, whose tag doubles as its label, so SetSection can find it by
// tag.
THojinZeiItemValue Section(const std::string& tag, int level, int64_t yen) {
    return {"", level, false, tag, tag, AmountText(yen)};
}

// The id is the code with "0010" appended; the default level 1 places the item straight under a
// part heading, while level 2 places it inside a section.
THojinZeiItemValue Item(const std::string& code, const std::string& label, int64_t yen, int level = 1) {
    return {code + "0010", level, true, "Item", label, AmountText(yen)};
}

// hasValues is set so the column counts as present; each reason becomes a change entry carrying
// the reason as both of its names.
THojinZeiKabunusiSisanItemValue Column(const std::string& account, int64_t opening, int64_t change,
                                       int64_t closing,
                                       std::vector<std::pair<std::string, int64_t>> reasons = {}) {
    THojinZeiKabunusiSisanItemValue column;
    column.hasValues = true;
    column.sourceAccount = column.formAccount = account;
    column.opening = AmountText(opening);
    column.totalChange = AmountText(change);
    column.closing = AmountText(closing);
    for (const auto& [reason, yen] : reasons)
        column.changes.push_back({reason, reason, AmountText(yen)});
    return column;
}

// A corporation whose statements agree: assets 1,500,000 = liabilities 500,000 + net assets 1,000,000;
// sales 5,000,000 down to a net income of 560,000; the statement of changes ending where the balance
// sheet stands.
TStatementsToCheck Corporation() {
    TStatementsToCheck s;
    s.layout = TStatementLayout::Corporation;
    s.taxIncluded = true;
    // Requested and made together turn on every statement-of-changes check, which the breaks below
    // rely on.
    s.netAssetsRequested = s.netAssetsMade = true;
    s.balanceSheet = {
        Section("Assets", 0, 0),
        Section("CurrentAssets", 1, 1000000),
        Item("1100", "現金及び預金", 1000000, 2),
        Section("NoncurrentAssets", 1, 500000),
        Section("DeferredAssets", 1, 0),
        Section("Liabilities", 0, 0),
        Section("CurrentLiabilities", 1, 300000),
        Section("NoncurrentLiabilities", 1, 200000),
        Section("ReservesUnderTheSpecialLaws2", 1, 0),
        Section("NetAssets", 0, 0),
        Item("3100", "資本金", 500000),
        Item("3300", "利益準備金", 100000),
        Item("3340", "繰越利益剰余金", 400000),
        Item("3380", "利益剰余金合計", 500000),
        Item("3480", "株主資本", 1000000),
    };
    // Each step holds: 5,000,000 − 3,000,000 = 2,000,000; − 1,200,000 = 800,000; + 10,000 − 30,000
    // = 780,000; + 20,000 − 0 = 800,000; − 240,000 = 560,000.
    s.incomeStatement = {
        Section("NetSales", 0, 5000000),
        Section("CostOfSales", 0, 3000000),
        Section("GrossProfit", 0, 2000000),
        Section("SellingGeneralAndAdministrativeExpenses", 0, 1200000),
        Section("OperatingIncome", 0, 800000),
        Section("NonOperatingIncome", 0, 10000),
        Section("NonOperatingExpenses", 0, 30000),
        Section("OrdinaryIncome", 0, 780000),
        Section("ExtraordinaryIncome", 0, 20000),
        Section("ExtraordinaryLoss", 0, 0),
        Section("IncomeBeforeIncomeTaxes", 0, 800000),
        Section("IncomeTaxes", 0, 240000),
        Section("NetIncome", 0, 560000),
    };
    // Each column adds up: 90,000 + 10,000 = 100,000, and −50,000 + 450,000 = 400,000 with reasons
    // −110,000 + 560,000. The last closing equals 繰越利益剰余金 on the balance sheet.
    s.netAssetColumns = {
        Column("資本金", 500000, 0, 500000),
        Column("利益準備金", 90000, 10000, 100000, {{"剰余金の配当", 10000}}),
        Column("繰越利益剰余金", -50000, 450000, 400000, {{"剰余金の配当", -110000}, {"当期純利益", 560000}}),
    };
    return s;
}

// The medical corporation of the hand-worked e2e case: no gross profit, the expenses listed in one
// section, the unappropriated profit beside the reserves in 利益剰余金合計.
TStatementsToCheck Medical() {
    // Assets 32,103,000 + 22,800,000 = 54,903,000 equal liabilities 14,800,000 plus net assets
    // 10,000,000 + 30,103,000. The reserves 5,000,000 + 3,000,000 give 積立金合計 8,000,000. Income
    // runs 78,000,000 − 69,500,000 = 8,500,000, then + 3,000 − 600,000 = 7,903,000.
    TStatementsToCheck s;
    s.layout = TStatementLayout::Medical;
    s.balanceSheet = {
        Section("CurrentAssets", 1, 32103000),
        Section("NoncurrentAssets", 1, 22800000),
        Section("DeferredAssets", 1, 0),
        Section("CurrentLiabilities", 1, 2800000),
        Section("NoncurrentLiabilities", 1, 12000000),
        Item("3100", "出資金", 10000000),
        Item("3400", "特定目的積立金", 5000000),
        Item("3400", "別途積立金", 3000000),
        Item("3460", "積立金合計", 8000000),
        Item("3480", "利益剰余金合計", 30103000),
    };
    s.incomeStatement = {
        Section("NetSales", 0, 78000000),
        Section("SellingGeneralAndAdministrativeExpenses", 0, 69500000),
        Section("OperatingIncome", 0, 8500000),
        Section("NonOperatingIncome", 0, 3000),
        Section("NonOperatingExpenses", 0, 600000),
        Section("OrdinaryIncome", 0, 7903000),
        Section("ExtraordinaryIncome", 0, 0),
        Section("ExtraordinaryLoss", 0, 0),
        Section("IncomeBeforeIncomeTaxes", 0, 7903000),
        Section("NetIncome", 0, 7103000),
    };
    // 30,103,000 of retained earnings less 8,000,000 of reserves is 22,103,000.
    s.unappropriatedProfit = AmountText(22103000);
    return s;
}

// Only section entries are touched, so an item sharing the tag "Item" keeps its amount.
void SetSection(THojinZeiItemList& list, const std::string& tag, int64_t yen) {
    for (auto& entry : list)
        if (!entry.IsItem && entry.TagName == tag) entry.AmountText = AmountText(yen);
}

THojinZeiKabunusiSisanItemValue& ColumnOf(TStatementsToCheck& s, const std::string& account) {
    for (auto& column : s.netAssetColumns)
        if (column.formAccount == account) return column;
    // Throwing makes a mistyped account fail the test at once rather than returning a reference to
    // nothing.
    throw std::logic_error("no column " + account);
}

struct TBreak {
    const char* name;
    // Built through a function so every case starts from its own fresh statements, not from a copy
    // another case changed.
    std::function<TStatementsToCheck()> statements;
    std::string finding;
};

} // namespace

TEST(StatementCheck, ConsistentStatementsPassWithTheirKeyFigures) {
    const auto corporation = CheckStatements(Corporation());
    // The message, and so front(), is evaluated only when the expectation fails, that is when
    // findings is non-empty.
    EXPECT_TRUE(corporation.findings.empty()) << corporation.findings.front();
    EXPECT_EQ(corporation.figures.totalAssets, Currency::FromYen(1500000));
    EXPECT_EQ(corporation.figures.netAssets, Currency::FromYen(1000000));
    EXPECT_EQ(corporation.figures.netSales, Currency::FromYen(5000000));
    EXPECT_EQ(corporation.figures.netIncome, Currency::FromYen(560000));
    // Four key figures and a result line; with no findings the indent given appears nowhere.
    EXPECT_EQ(ReviewLines(corporation, "  "),
              (std::vector<std::string>{"総資産        : 1,500,000 円", "純資産        : 1,000,000 円",
                                        "売上高        : 5,000,000 円", "当期純利益    : 560,000 円",
                                        "確認結果      : 問題はありません。"}));

    const auto medical = CheckStatements(Medical());
    EXPECT_TRUE(medical.findings.empty()) << medical.findings.front();
    EXPECT_EQ(medical.figures.totalAssets, Currency::FromYen(54903000));
    EXPECT_EQ(medical.figures.netAssets, Currency::FromYen(40103000));
}

// Each case breaks one amount of a consistent set, and the finding names both sides of the
// identity with their amounts.
TEST(StatementCheck, EachBrokenIdentityIsOneFindingWithItsAmounts) {
    const TBreak breaks[] = {
        {"assets differ from liabilities and net assets",
         [] {
             auto s = Corporation();
             // Assets become 1,100,000 + 500,000 + 0 = 1,600,000 against 1,500,000.
             SetSection(s.balanceSheet, "CurrentAssets", 1100000);
             return s;
         },
         "貸借が一致しません: 資産合計 1,600,000 円 / 負債純資産合計 1,500,000 円"},
        {"an item listed beside its subtotal without being part of it",
         [] {
             auto s = Corporation();
             // The retained-earnings parts become 100,000 + 400,000 + 50,000 = 550,000 against the
             // stated 500,000.
             s.balanceSheet.push_back(Item("3360", "圧縮積立金", 50000));
             return s;
         },
         "純資産の部の利益剰余金合計が内訳と一致しません: 利益剰余金合計 500,000 円 / 内訳の合計 550,000 円"},
        {"net assets without the subtotals the file leaves out",
         [] {
             auto s = Corporation();
             // Without 3380 and 3480 the net-assets items are summed: 500,000 + 100,000 + 400,000
             // − 10,000 = 990,000, plus liabilities 500,000, gives 1,490,000.
             s.balanceSheet.erase(s.balanceSheet.end() - 2, s.balanceSheet.end()); // 3380 and 3480 zero
             s.balanceSheet.push_back(Item("3400", "自己株式", -10000));
             return s;
         },
         "貸借が一致しません: 資産合計 1,500,000 円 / 負債純資産合計 1,490,000 円"},
        {"gross profit",
         [] {
             auto s = Corporation();
             // 5,000,000 − 3,100,000 = 1,900,000 against the stated 2,000,000.
             SetSection(s.incomeStatement, "CostOfSales", 3100000);
             return s;
         },
         "売上総利益が一致しません: 売上総利益 2,000,000 円 / 売上高 − 売上原価 1,900,000 円"},
        {"operating income",
         [] {
             auto s = Corporation();
             // 2,000,000 − 1,300,000 = 700,000 against the stated 800,000.
             SetSection(s.incomeStatement, "SellingGeneralAndAdministrativeExpenses", 1300000);
             return s;
         },
         "営業利益が一致しません: 営業利益 800,000 円 / 売上総利益 − 販売費及び一般管理費 700,000 円"},
        {"ordinary income",
         [] {
             auto s = Corporation();
             // 800,000 + 10,000 − 40,000 = 770,000 against the stated 780,000.
             SetSection(s.incomeStatement, "NonOperatingExpenses", 40000);
             return s;
         },
         "経常利益が一致しません: 経常利益 780,000 円 / 営業利益 + 営業外収益 − 営業外費用 770,000 円"},
        {"pre-tax income",
         [] {
             auto s = Corporation();
             // 780,000 + 20,000 − 5,000 = 795,000 against the stated 800,000.
             SetSection(s.incomeStatement, "ExtraordinaryLoss", 5000);
             return s;
         },
         "税引前当期利益が一致しません: 税引前当期利益 800,000 円 / 経常利益 + 特別利益 − 特別損失 795,000 "
         "円"},
        {"net income",
         [] {
             auto s = Corporation();
             // 800,000 − 250,000 = 550,000 against the stated 560,000.
             SetSection(s.incomeStatement, "IncomeTaxes", 250000);
             return s;
         },
         "当期純利益が一致しません: 当期純利益 560,000 円 / 税引前当期利益 − 法人税等 550,000 円"},
        {"a column whose changes don't lead to its closing",
         [] {
             auto s = Corporation();
             // 90,000 + 10,000 = 100,000 against 110,000. A single expected finding means this
             // column's closing is not also compared with the balance sheet.
             ColumnOf(s, "利益準備金").closing = AmountText(110000);
             return s;
         },
         "株主資本等変動計算書の利益準備金が一致しません: 前期末残高 90,000 円 + 当期変動額 10,000 円 = "
         "100,000 円 / "
         "当期末残高 110,000 円"},
        {"a column whose reasons don't add up to its change",
         [] {
             auto s = Corporation();
             // The reasons now total 20,000 while the change stays 10,000, so the
             // opening-to-closing sum still holds.
             ColumnOf(s, "利益準備金").changes[0].amount = AmountText(20000);
             return s;
         },
         "株主資本等変動計算書の利益準備金の変動事由が当期変動額と一致しません: 変動事由の合計 20,000 円 / "
         "当期変動額 "
         "10,000 円"},
        {"retained earnings left out of the statement of changes",
         [] {
             auto s = Corporation();
             // Dropping the last column removes 繰越利益剰余金, whose closing then counts as 0 against
             // 400,000.
             s.netAssetColumns.pop_back();
             return s;
         },
         "繰越利益剰余金が貸借対照表と一致しません: 株主資本等変動計算書の当期末残高 0 円 / 貸借対照表 "
         "400,000 円"},
        {"statement asked for but not made",
         [] {
             auto s = Corporation();
             s.netAssetsMade = false;
             return s;
         },
         "株主資本等変動計算書を作成する設定ですが、ファイルに含まれません。"},
        {"statement made without a column",
         [] {
             auto s = Corporation();
             for (auto& column : s.netAssetColumns)
                 column.hasValues = false;
             return s;
         },
         "株主資本等変動計算書を作成する設定ですが、記載する科目がありません。割り当てを確認してください。"},
        {"negative temporary consumption tax in a tax-included file",
         [] {
             auto s = Corporation();
             // Inserted after the cash item inside current assets. The single expected finding
             // shows the stated section total, not its items, feeds the balance check.
             s.balanceSheet.insert(s.balanceSheet.begin() + 3, Item("1300", "仮払消費税等", -30000, 2));
             return s;
         },
         "税込みのファイルで仮払消費税等がマイナスです: 仮払消費税等 -30,000 円 "
         "(税抜きで作成するか、消費税計算区分を確認してください)"},
        {"medical: operating income from sales and the expenses listed",
         [] {
             auto s = Medical();
             // The medical layout has no gross profit: 78,000,000 − 14,300,000 = 63,700,000
             // against 8,500,000. Its message names cost of sales even though none is listed.
             SetSection(s.incomeStatement, "SellingGeneralAndAdministrativeExpenses", 14300000);
             return s;
         },
         "営業利益が一致しません: 営業利益 8,500,000 円 / 売上高 − 売上原価 − 販売費及び一般管理費 "
         "63,700,000 円"},
        {"medical: reserves total against its items",
         [] {
             auto s = Medical();
             // The reserves become 5,000,000 + 3,000,000 + 500,000 = 8,500,000 against the stated
             // 8,000,000.
             s.balanceSheet.push_back(Item("3450", "施設整備積立金", 500000));
             return s;
         },
         "純資産の部の積立金合計が内訳と一致しません: 積立金合計 8,000,000 円 / 内訳の合計 8,500,000 円"},
        {"medical: unappropriated profit against the balance sheet",
         [] {
             auto s = Medical();
             // 22,000,000 against 30,103,000 − 8,000,000 = 22,103,000.
             s.unappropriatedProfit = AmountText(22000000);
             return s;
         },
         "当期未処分利益が貸借対照表と一致しません: 利益処分計算書 22,000,000 円 / 貸借対照表 "
         "(利益剰余金合計 − "
         "積立金合計) 22,103,000 円"},
    };
    for (const TBreak& b : breaks) {
        SCOPED_TRACE(b.name);
        const auto result = CheckStatements(b.statements());
        // Comparing whole vectors requires exactly this one finding, so a break that set off a
        // second check would fail.
        EXPECT_EQ(result.findings, std::vector<std::string>{b.finding});
    }
}

// What the file doesn't carry is not held against it: a statement switched off, the net income of the
// medical layout (its income taxes are no part of the file), temporary tax accounts of a tax-excluded
// file, and profits whose section the chart lacks.
TEST(StatementCheck, IdentitiesApplyOnlyToWhatTheFileCarries) {
    auto off = Corporation();
    off.netAssetsRequested = off.netAssetsMade = false;
    // The same broken closing that gives a finding when the statement is on.
    ColumnOf(off, "利益準備金").closing = AmountText(110000);
    EXPECT_TRUE(CheckStatements(off).findings.empty());

    auto medical = Medical();
    // A net income of 1 would contradict 7,903,000 before taxes, yet gives no finding.
    SetSection(medical.incomeStatement, "NetIncome", 1);
    EXPECT_TRUE(CheckStatements(medical).findings.empty());

    auto excluded = Corporation();
    excluded.taxIncluded = false;
    excluded.balanceSheet.push_back(Item("2100", "仮受消費税等", -1000, 2));
    EXPECT_TRUE(CheckStatements(excluded).findings.empty());

    auto noGrossProfit = Corporation();
    // With no gross-profit section, operating income is not tested against it, and nothing is
    // reported.
    std::erase_if(noGrossProfit.incomeStatement, [](const auto& e) { return e.TagName == "GrossProfit"; });
    EXPECT_TRUE(CheckStatements(noGrossProfit).findings.empty());

    TStatementsToCheck other = Corporation();
    other.layout = TStatementLayout::Other;
    // Assets of 1 + 500,000 would not balance, yet layout Other gives no finding.
    SetSection(other.balanceSheet, "CurrentAssets", 1);
    EXPECT_TRUE(CheckStatements(other).findings.empty());
}

// Two breaks, the balance and the net income, are each reported once.
TEST(StatementCheck, FindingsAreListedOneALine) {
    auto s = Corporation();
    SetSection(s.balanceSheet, "CurrentAssets", 1100000);
    SetSection(s.incomeStatement, "IncomeTaxes", 250000);
    const auto result = CheckStatements(s);
    ASSERT_EQ(result.findings.size(), 2u);
    const auto lines = ReviewLines(result, "  ");
    // Four figures, the result line, and one indented line for each of the two findings.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4], "確認結果      : 次の 2 点を確認してください。");
    EXPECT_EQ(lines[5], "  " + result.findings[0]);
    EXPECT_EQ(lines[6], "  " + result.findings[1]);
    // A heading then every finding, each followed by the separator given; no findings give an
    // empty text with no heading.
    EXPECT_EQ(FindingsText(result.findings, "\r"), "[決算書の確認] 次の点を確認してください。\r" +
                                                       result.findings[0] + "\r" + result.findings[1] + "\r");
    EXPECT_EQ(FindingsText({}, "\r"), "");
}

} // namespace shosei
