// The statement item lists and their nesting in the file, from hand-made balance rows.
#include "corptax/StatementItems.h"
#include "core/Cp932.h"
#include "corptax/StatementWriter.h"
#include "export/ComDataExport.h"

#include <deque>
#include <gtest/gtest.h>
#include <set>

namespace shosei {
namespace {

// Rows in statement order; totals carry their own code as display and grouping code. Master numbers
// start at 10, as in the charts, so an item's key sorts after its section's key.
class TRows {
public:
    TStatementRow& Total(const std::string& code, const std::string& name, int64_t yen) {
        return Add({code, code, name, 0, 0, Currency::FromYen(yen), {}});
    }
    TStatementRow& Account(const std::string& code, int mstrec, const std::string& name, int taishaku,
                           int64_t yen) {
        return Add({code, code.substr(0, 3) + "1", name, mstrec, taishaku, Currency::FromYen(yen), {}});
    }
    std::vector<TStatementRow*>& Order() { return order_; }

private:
    TStatementRow& Add(TStatementRow row) {
        rows_.push_back(row);
        order_.push_back(&rows_.back());
        return rows_.back();
    }
    std::deque<TStatementRow> rows_;
    std::vector<TStatementRow*> order_;
};

std::string Describe(const THojinZeiItemList& list) {
    std::string out;
    for (auto& e : list)
        out += std::to_string(e.Level) + (e.IsItem ? " Item " : " " + e.TagName + " ") + e.Label + "=" +
               e.AmountText + "\n";
    return out;
}

} // namespace

TEST(StatementItems, BalanceSheetSignsSectionsAndOrder) {
    TRows rows;
    rows.Total("1120", "【現金預金】", 1500);   // hidden subtotal
    rows.Account("1100", 11, "現 金", 1, 1000); // spaces removed from labels
    rows.Account("1100", 12, "普通預金", 1, 500);
    rows.Account("1150", 13, "貸倒引当金", 2, 500); // allowance on the assets side: negative
    rows.Account("1160", 14, "仮払金", 1, 0);       // zero: omitted
    rows.Total("1390", "【流動資産合計】", 1000);
    rows.Total("1790", "【固定資産合計】", 0); // zero section: kept, no amount
    rows.Total("1900", "資産合計", 1000);
    rows.Account("2100", 11, "買掛金", 3, 500); // ordinary liability: positive
    rows.Total("2180", "【流動負債合計】", 500);
    rows.Total("2800", "負債合計", 500);
    rows.Account("3110", 12, "謎の科目", 3, 70); // not a corporation net-assets code
    rows.Account("3280", 13, "【資本剰余金合計】", 3, 200);
    rows.Total("3800", "純資産合計", 500);
    rows.Account("4100", 11, "売上高", 3, 9999); // beyond the balance sheet
    const auto list = MakeBalanceSheet(rows.Order(), TStatementLayout::Corporation);
    EXPECT_EQ(Describe(list), "0 Assets 資産の部=\n"
                              "1 CurrentAssets 流動資産=1000\n"
                              "2 Item 現金=1000\n"
                              "2 Item 普通預金=500\n"
                              "2 Item 貸倒引当金=-500\n"
                              "1 NoncurrentAssets 固定資産=\n"
                              "0 Liabilities 負債の部=\n"
                              "1 CurrentLiabilities 流動負債=500\n"
                              "2 Item 買掛金=500\n"
                              "0 NetAssets 純資産の部=\n"
                              "1 Item 資本剰余金合計=200\n");
    // Medical-corporation data takes the 3100-3170 range.
    const auto medical = MakeBalanceSheet(rows.Order(), TStatementLayout::Medical);
    EXPECT_NE(Describe(medical).find("1 Item 謎の科目=70"), std::string::npos);
    EXPECT_TRUE(MakeBalanceSheet(rows.Order(), TStatementLayout::Other).empty());
}

TEST(StatementItems, ItemsWithSmallMasterNumbersStayInsideTheirSection) {
    TRows rows;
    rows.Account("1100", 15, "現金", 1, 100);
    rows.Total("1390", "流動資産合計", 300);
    rows.Account("1450", 5, "建物", 1, 200);   // key 14500005 sorts after its section 1400002
    rows.Account("1150", 3, "売掛金", 1, 200); // key 11500003 sorts after its section anyway
    rows.Account("1100", 2, "小口現金", 1, 5); // key 11000002 < section 1100001
    rows.Total("1580", "有形固定資産合計", 200);
    rows.Total("1790", "固定資産合計", 200);
    rows.Total("1900", "資産合計", 500);
    rows.Total("3480", "【株主資本合計】",
               1000); // the total's own sign, even with a treasury-stock member last
    rows.Order().back()->taishaku = 4;
    rows.Total("3800", "純資産合計", 1000);
    const auto list = MakeBalanceSheet(rows.Order(), TStatementLayout::Corporation);
    EXPECT_EQ(Describe(list), "0 Assets 資産の部=\n"
                              "1 CurrentAssets 流動資産=300\n"
                              "2 Item 小口現金=5\n"
                              "2 Item 現金=100\n"
                              "2 Item 売掛金=200\n"
                              "1 NoncurrentAssets 固定資産=200\n"
                              "2 PropertyPlantAndEquipment 有形固定資産=200\n"
                              "3 Item 建物=200\n"
                              "0 NetAssets 純資産の部=\n"
                              "1 Item 株主資本合計=1000\n");
}

// Items keep the order of their whole master numbers, also from 10000 on, where the number needs more
// than four digits (three and a zero in the medical layout); none takes another's place.
TEST(StatementItems, LargeMasterNumbersKeepTheirOrder) {
    for (const TStatementLayout layout : {TStatementLayout::Corporation, TStatementLayout::Medical}) {
        TRows rows;
        rows.Account("1100", 12345, "E", 1, 5);
        rows.Account("1100", 10051, "D", 1, 4);
        rows.Account("1100", 51, "A", 1, 1);
        rows.Account("1100", 10000, "C", 1, 3);
        rows.Account("1100", 9999, "B", 1, 2);
        rows.Account("1150", 1000, "F", 1, 6); // the next display code still follows
        rows.Total("1390", "流動資産合計", 21);
        rows.Total("1900", "資産合計", 21);
        const auto list = MakeBalanceSheet(rows.Order(), layout);
        EXPECT_EQ(Describe(list), "0 Assets 資産の部=\n"
                                  "1 CurrentAssets 流動資産=21\n"
                                  "2 Item A=1\n"
                                  "2 Item B=2\n"
                                  "2 Item C=3\n"
                                  "2 Item D=4\n"
                                  "2 Item E=5\n"
                                  "2 Item F=6\n")
            << static_cast<int>(layout);
        std::set<std::string> keys;
        for (const auto& entry : list)
            EXPECT_TRUE(keys.insert(entry.ItemId).second) << entry.ItemId;
    }
}

TEST(StatementItems, IncomeTaxesAndNegatedRows) {
    TRows rows;
    rows.Account("4100", 11, "売上高", 3, 10000);
    rows.Total("4800", "売上高合計", 10000);
    rows.Account("5300", 12, "期末商品棚卸高", 1, 800); // negated when debit-natured
    rows.Total("5400", "売上原価", -800);
    rows.Total("8290", "税引前", 9000);
    rows.Account("8300", 11, "法人税、住民税及び事業税", 1, 300);
    rows.Account("8300", 12, "法人税等調整額", 2, 100);
    rows.Total("8400", "当期純利益", 8800);
    const auto list = MakeIncomeStatement(rows.Order(), TStatementLayout::Corporation);
    EXPECT_EQ(Describe(list), "0 NetSales 売上高=10000\n"
                              "1 Item 売上高=10000\n"
                              "0 CostOfSales 売上原価=-800\n"
                              "1 Item 期末商品棚卸高=-800\n"
                              "0 IncomeBeforeIncomeTaxes 税引前当期利益=9000\n"
                              "0 IncomeTaxes 法人税等=200\n"
                              "1 Item 法人税、住民税及び事業税=300\n"
                              "1 Item 法人税等調整額=100\n"
                              "0 NetIncome 当期純利益=8800\n");
}

// Medical layout: a section shows the sum of what it lists, whatever total the layout puts at its code.
// The operating expenses are listed under 材料費合計 (6180); a current-assets total that disagrees with its
// items gives way to them; sections that list nothing and the part headings keep what they had.
TEST(StatementItems, MedicalSectionsShowTheSumOfWhatTheyList) {
    TRows rows;
    rows.Account("1100", 11, "現金", 1, 1000);
    rows.Account("1150", 12, "貸倒引当金", 2, 100);
    rows.Total("1390", "流動資産合計", 700);
    rows.Total("1900", "資産合計", 900);
    rows.Account("3100", 11, "出資金", 3, 900);
    rows.Total("3800", "純資産合計", 900);
    rows.Account("4100", 11, "入院診療収益", 3, 3000);
    rows.Account("4160", 12, "その他の医業収益", 3, 500);
    rows.Total("4800", "事業収益合計", 3500);
    rows.Account("6100", 11, "医薬品費", 1, 300);
    rows.Total("6180", "材料費合計", 300);
    rows.Account("6200", 12, "給料", 1, 2000);
    rows.Account("6400", 13, "減価償却費", 1, 200);
    rows.Total("6950", "医業利益", 1000);
    const auto balance = MakeBalanceSheet(rows.Order(), TStatementLayout::Medical);
    EXPECT_EQ(Describe(balance), "0 Assets 資産の部=\n"
                                 "1 CurrentAssets 流動資産=900\n"
                                 "2 Item 現金=1000\n"
                                 "2 Item 貸倒引当金=-100\n"
                                 "0 NetAssets 純資産の部=\n"
                                 "1 Item 出資金=900\n");
    const auto income = MakeIncomeStatement(rows.Order(), TStatementLayout::Medical);
    EXPECT_EQ(Describe(income), "0 NetSales 売上高=3500\n"
                                "1 Item 入院診療収益=3000\n"
                                "1 Item その他の医業収益=500\n"
                                "0 SellingGeneralAndAdministrativeExpenses 販売費及び一般管理費=2500\n"
                                "1 Item 医薬品費=300\n"
                                "1 Item 給料=2000\n"
                                "1 Item 減価償却費=200\n"
                                "0 OperatingIncome 営業利益=1000\n");
}

TEST(StatementItems, EmptyPrintNameWithAnAmountStopsTheExport) {
    TRows rows;
    rows.Account("1100", 11, "", 1, 0); // no amount: harmless
    rows.Account("1100", 12, "", 1, 5);
    try {
        MakeBalanceSheet(rows.Order(), TStatementLayout::Corporation);
        FAIL() << "no error";
    } catch (const EDataExportError& e) {
        EXPECT_EQ(e.Code(), 2);
        EXPECT_STREQ(e.what(), "決算書項目で空の印刷名称が存在します。");
    }
}

TEST(StatementItems, CostReportAndNesting) {
    TRows rows;
    rows.Account("5500", 11, "材料仕入", 1, 700);
    rows.Total("5580", "材料費計", 700);
    rows.Account("5820", 12, "期末仕掛品", 1, 50);
    rows.Total("5880", "当期製品製造原価", 650);
    const auto cost = MakeCostReport(rows.Order(), TStatementLayout::Corporation);
    EXPECT_EQ(Describe(cost), "0 MaterialCost 材料費=700\n"
                              "1 Item 材料仕入=700\n"
                              "0 WorkProcessClosingInventories 期末仕掛品たな卸高=-50\n"
                              "1 Item 期末仕掛品=-50\n"
                              "0 Item 当期製品製造原価=650\n");
    EXPECT_TRUE(MakeCostReport(rows.Order(), TStatementLayout::Medical).empty());

    TXmlSaveDoc doc;
    TXmlNode data = doc.AddNode(doc.CreateRoot("REPORT"), "DATA");
    WriteStatement(doc, data, "ScheduleCostGoodsManufactured", cost);
    WriteStatement(doc, data, "IncomeStatement", {});
    EXPECT_EQ(
        doc.ToBytes().substr(doc.ToBytes().find("<REPORT>")),
        ToCp932(
            "<REPORT><DATA><ScheduleCostGoodsManufactured>"
            "<MaterialCost Label=\"材料費\" Amount=\"700\"><Item Label=\"材料仕入\">700</Item></MaterialCost>"
            "<WorkProcessClosingInventories Label=\"期末仕掛品たな卸高\" Amount=\"-50\">"
            "<Item Label=\"期末仕掛品\">-50</Item></WorkProcessClosingInventories>"
            "<Item Label=\"当期製品製造原価\">650</Item>"
            "</ScheduleCostGoodsManufactured><IncomeStatement/></DATA></REPORT>"));
}

} // namespace shosei
