// The assignment set of the statement of changes in net assets: the form's lists and their rules, the
// company's accounts and reasons read from a real user database, and the link-settings file.
#include "corptax/Keisansyo.h"
#include "core/Cp932.h"
#include "corptax/CorptaxUserDb.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace shosei {
namespace {

using TKeisansyo = THojinZeiKabunusiSihonHendouKeisansyo;

// Reduces an item to key, print name and display key, so that a whole list compares in one
// EXPECT_EQ; the defaulted == compares all three fields.
struct TItemView {
    std::string key, name, display;
    bool operator==(const TItemView&) const = default;
};
// gtest uses this operator to print TItemView values in failure messages instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const TItemView& v) {
    return os << "{" << v.key << ", " << v.name << ", " << v.display << "}";
}

// Keeps the items' order, so comparing views also checks the order of the list.
std::vector<TItemView> View(const std::vector<THojinZeiWariateItem>& items) {
    std::vector<TItemView> view;
    for (auto& item : items)
        view.push_back({item.Key, item.PrintName, item.DisplayKey});
    return view;
}

// "key=name" of the assigned items, "key" alone for the unassigned ones.
std::vector<std::string> Assignments(const std::vector<THojinZeiWariateItem>& items) {
    // A negative AssignIndex counts as unassigned whatever AssignName holds; otherwise, for
    // example, key 31001 assigned to 資本金 at index 0 gives "31001=資本金@0".
    std::vector<std::string> out;
    for (auto& item : items)
        out.push_back(item.AssignIndex < 0
                          ? item.Key
                          : item.Key + "=" + item.AssignName + "@" + std::to_string(item.AssignIndex));
    return out;
}

} // namespace

TEST(HojinZeiLists, FormListsKeepTheirOrderAndEndWithDoNotAssign) {
    const auto& kamoku = HojinZeiKamokuList();
    const auto& jiyuu = HojinZeiJiyuuList();
    ASSERT_EQ(kamoku.size(), size_t(kHojinZeiKamokuCount));
    ASSERT_EQ(jiyuu.size(), size_t(kHojinZeiJiyuuCount));
    // Both lists hold the same do-not-assign entry, each at its own WariateSinai index.
    EXPECT_EQ(kamoku[kKamokuWariateSinaiIndex], "※※\u3000割り当てしない\u3000※※");
    EXPECT_EQ(jiyuu[kJiyuuWariateSinaiIndex], "※※\u3000割り当てしない\u3000※※");

    // Lookup needs the exact name: a trailing space or the empty text gives -1, as does a reason
    // looked up among the accounts.
    const std::pair<const char*, int> kamokuAt[] = {{"資本金", 0},
                                                    {"その他資本剰余金", 4},
                                                    {"配当平均積立金", 30},
                                                    {"固定資産圧縮積立金", 34},
                                                    {"別途積立金", 61},
                                                    {"繰越利益剰余金", 62},
                                                    {"評価・換算差額等合計", 70},
                                                    {"純資産合計", 74},
                                                    {"資本金 ", -1},
                                                    {"", -1}};
    for (auto [name, index] : kamokuAt)
        EXPECT_EQ(IndexOfHojinZeiKamoku(name), index) << name;
    const std::pair<const char*, int> jiyuuAt[] = {{"新株の発行", 0},
                                                   {"新株の発行(新株予約権の行使)", 1},
                                                   {"当期純利益", 8},
                                                   {"配当平均積立金の積立", 25},
                                                   {"固定資産圧縮積立金の取崩(適用初年度)", 30},
                                                   {"プログラム等準備金の取崩", 37},
                                                   {"海外投資等損失準備金の積立", 38},
                                                   {"別途積立金の取崩", 85},
                                                   {"土地再評価差額金の取崩", 86},
                                                   {"株主資本以外の項目の当期変動額(純額)", 108},
                                                   {"当期純損失", -1}};
    for (auto [name, index] : jiyuuAt)
        EXPECT_EQ(IndexOfHojinZeiJiyuu(name), index) << name;
}

// There are 30 free accounts, and the do-not-assign entry is the last of them; each one allows
// every reason and also the empty text.
TEST(HojinZeiLists, FreeAccountsTakeEveryReason) {
    std::vector<std::string> free;
    for (const std::string& kamoku : HojinZeiKamokuList())
        if (TKeisansyo::IsFreeAccount(kamoku)) free.push_back(kamoku);
    ASSERT_EQ(free.size(), 30u);
    EXPECT_EQ(free.front(), "国庫等補助金");
    EXPECT_EQ(free[free.size() - 2], "基金");
    EXPECT_EQ(free.back(), kWariateSinai);
    EXPECT_FALSE(TKeisansyo::IsFreeAccount("配当平均積立金"));
    // Matching is exact, so a trailing space makes the name a non-free account.
    EXPECT_FALSE(TKeisansyo::IsFreeAccount("基金 "));
    for (const std::string& kamoku : free) {
        for (const std::string& jiyuu : HojinZeiJiyuuList())
            EXPECT_TRUE(TKeisansyo::IsAllowedJiyuu(kamoku, jiyuu));
        EXPECT_TRUE(TKeisansyo::IsAllowedJiyuu(kamoku, ""));
    }
}

// Every reason of the form list is known to the rules: the reserve reasons go exactly with their reserve
// and retained earnings brought forward, every other reason (but "do not assign") with the total of net
// assets, and "do not assign" with no account that is not free.
TEST(HojinZeiLists, EveryFormReasonHasItsRow) {
    const auto& jiyuu = HojinZeiJiyuuList();
    for (int i = 0; i < kHojinZeiJiyuuCount; ++i) {
        std::vector<std::string> allowed;
        for (const std::string& kamoku : HojinZeiKamokuList())
            if (!TKeisansyo::IsFreeAccount(kamoku) && TKeisansyo::IsAllowedJiyuu(kamoku, jiyuu[i]))
                allowed.push_back(kamoku);
        // Reasons 25 to 85 concern reserves. The allowed accounts are gathered in form-list order,
        // and the reserves (positions 30 to 61) come before 繰越利益剰余金 (62), so allowed[0] is the
        // reserve. For example, reason 25 配当平均積立金の積立 gives 配当平均積立金 and then 繰越利益剰余金. The ASSERT
        // stops the whole test at the first reason that does not have exactly two accounts.
        if (i >= 25 && i <= 85) {
            ASSERT_EQ(allowed.size(), 2u) << jiyuu[i];
            // rfind(x, 0) == 0 means that the reason's text begins with the reserve's name.
            EXPECT_EQ(jiyuu[i].rfind(allowed[0], 0), 0u) << jiyuu[i]; // the reason names its reserve
            EXPECT_EQ(allowed[1], "繰越利益剰余金") << jiyuu[i];
        } else if (i == kJiyuuWariateSinaiIndex) {
            EXPECT_TRUE(allowed.empty());
        } else {
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), "純資産合計"), allowed.end()) << jiyuu[i];
        }
    }
}

TEST(HojinZeiLists, AllowedCombinations) {
    struct Case {
        const char* kamoku;
        const char* jiyuu;
        bool allowed;
    };
    const Case cases[] = {
        {"国庫等補助金", "減資", true}, // free account
        {"資本金", "当期純利益", false},
        {"別途積立金", "利益処分", true},
        {"配当平均積立金", "減資", false}, // a reserve, not a free account
        {"配当平均積立金", "配当平均積立金の積立", true},
        {"繰越利益剰余金", "固定資産圧縮積立金の取崩(適用初年度)", true},
        {"固定資産圧縮積立金", "固定資産圧縮積立金の積立(適用初年度)", true},
        {"固定資産圧縮特別勘定積立金", "固定資産圧縮積立金の積立", false},
        {"配当積立金", "配当平均積立金の取崩", false},
        {"利益剰余金合計", "別途積立金の積立", false},
        {"純資産合計", "プログラム等準備金の取崩", false},
        {"プログラム等準備金", "プログラム等準備金の取崩", true},
        {"新株予約権", "剰余金(その他資本剰余金)の配当", true},
        {"新株予約権", "新株の発行", false},
        {"新株予約権", "新株の発行(新株予約権の行使)", true},
        {"少数株主持分", "剰余金の配当", true},
        {"利益準備金", "剰余金の配当(適用初年度)", false},
        {"自己株式", "自己株式の消却", true},
        {"資本金", "自己株式の取得", false},
        {"資本金", "分割型の会社分割による減少", true},
        {"その他資本剰余金", "資本金から準備金への振替", false},
        {"その他資本剰余金", "資本金から剰余金への振替", true},
        {"資本準備金", "資本準備金の取崩", true},
        {"利益準備金", "減資", false},
        {"資本準備金", "欠損填補", true},
        {"土地再評価差額金", "土地再評価差額金の取崩", true},
        {"少数株主持分", "その他有価証券の減損処理による増減", false},
        {"少数株主持分", "連結子会社の増資による持分の増減", true},
        {"為替換算調整勘定", "ヘッジ会計の終了による増減", false},
        {"為替換算調整勘定", "連結範囲の変動に伴う為替換算調整勘定の増減", true},
        {"為替換算調整勘定", "株主資本以外の項目の当期変動額(純額)", true},
        {"資本金", "株主資本以外の項目の当期変動額(純額)", false},
        {"少数株主持分", "少数株主利益", true},
        {"新株予約権", "自己新株予約権の処分", true},
        {"資本金", "※※\u3000割り当てしない\u3000※※", false},
        {"資本金", "", false},
        {"資本金 ", "新株の発行", false},
        {"資本金", "新株の発行 ", false},
    };
    // Each failure names its account and reason pair; the last cases show that a trailing space on
    // either side is refused.
    for (const Case& c : cases)
        EXPECT_EQ(TKeisansyo::IsAllowedJiyuu(c.kamoku, c.jiyuu), c.allowed) << c.kamoku << " / " << c.jiyuu;
}

// Every test starts from a fresh tree and user database, whose temporary folder lies inside the
// tree, so the settings file is read and written under tree/temp.
class KeisansyoTest : public test::CorptaxUserDb {
protected:
    // A statement item with one account in use (USE 1) or out of use.
    void AddKamoku(int rec, const std::string& group, int subRec, const std::string& itemName,
                   const std::string& accountName, int use = 1) {
        // One EXTERKS row per statement item; its account in KAMOKUMST points back to the item
        // through EXT1_KS = rec.
        Exec("INSERT INTO EXTERKS (REC, KGROUP, SUBREC, KNAME1) VALUES (:P1, :P2, :P3, :P4)",
             {int64_t{rec}, group, int64_t{subRec}, itemName});
        AddAccount(rec, accountName, use);
    }
    void AddAccount(int rec, const std::string& accountName, int use = 1) {
        // The account codes K1, K2, ... come from the counter, so every code is unique within a
        // test.
        Exec("INSERT INTO KAMOKUMST (KCODE, KNAME, EXT1_KS, USE, TAISHAKU) VALUES (:P1, :P2, :P3, :P4, 3)",
             {"K" + std::to_string(++accounts), accountName, int64_t{rec}, int64_t{use}});
    }
    void AddJiyuu(int rec, int sortKey, const std::string& text) {
        // REC becomes the reason's key and SORTKEY decides its place in the list.
        Exec("INSERT INTO KES_HENDOUKEISAN (REC, SORTKEY, JIYUU) VALUES (:P1, :P2, :P3)",
             {int64_t{rec}, int64_t{sortKey}, text});
    }
    // The company of most tests: four net-assets accounts and three change reasons.
    void AddCompany() {
        // Keys are KGROUP followed by SUBREC, so these items are 31001, 33403 and 33407; the third
        // one shows as 33402, its ordinal within group 3340.
        AddKamoku(1, "3100", 1, "資 本 金", "資本金");
        AddKamoku(2, "3340", 3, "繰越利益剰余金", "繰越利益剰余金");
        AddKamoku(3, "3340", 7, "", "任意\u3000積立金"); // named after its account
        AddAccount(2, "繰越利益剰余金２");               // a second account on one item
        // The reasons are inserted out of key order; sort keys 1, 2 and 3 list them as keys 1, 4
        // and 12.
        AddJiyuu(4, 2, "当期純利益");
        AddJiyuu(1, 1, "新株の発行");
        AddJiyuu(12, 3, "剰余金の配当");
    }
    // Both lists must be built before LoadAssignments maps stored names onto their items; a
    // failing ASSERT returns only from this helper.
    void Load(TKeisansyo& set) {
        ASSERT_TRUE(set.LoadKamokuList());
        ASSERT_TRUE(set.LoadJiyuuList());
        set.LoadAssignments();
    }
    static void Assign(THojinZeiWariateItem& item, const std::vector<std::string>& list,
                       const std::string& name) {
        // A name that is missing gives an index of list.size(), which fails the ASSERT and returns
        // before AssignName is set.
        item.AssignIndex = static_cast<int>(std::find(list.begin(), list.end(), name) - list.begin());
        ASSERT_LT(item.AssignIndex, static_cast<int>(list.size())) << name;
        item.AssignName = name;
    }
    std::string IniBytes() const { return tree.Read(WorkingFile()); }
    void WriteIni(const std::string& utf8) const { tree.Write(WorkingFile(), utf8, true); }

    int accounts = 0;
};

TEST_F(KeisansyoTest, AccountsAreListedByGroupWithOrdinalsThatSkipNamelessItems) {
    AddKamoku(1, "3100", 1, "資 本 金", "資本金");
    AddKamoku(2, "3340", 3, "繰越利益剰余金", "繰越利益剰余金");
    AddAccount(2, "繰越利益剰余金２");                // two accounts, one entry
    AddKamoku(3, "3340", 5, "\u3000", " ");           // no name anywhere: not listed
    AddKamoku(4, "3340", 6, "", "任意\u3000積立 金"); // named after its account
    AddKamoku(5, "3340", 7, "別途積立金", "別途積立金");
    AddKamoku(6, "3400", 2, "自己株式", "自己株式");          // the ordinal restarts per group
    AddKamoku(7, "3200", 1, "その他資本剰余金", "その他", 0); // account not in use
    AddKamoku(8, "2999", 1, "前受金", "前受金");              // outside the net-assets groups
    AddKamoku(9, "4000", 1, "売上高", "売上高");
    Exec("INSERT INTO EXTERKS (REC, KGROUP, SUBREC, KNAME1) VALUES (10, '3500', 1, '新株予約権')"); // no
                                                                                                    // account

    TKeisansyo set;
    ASSERT_TRUE(set.LoadKamokuList());
    // Items are ordered by group and then SUBREC. Print names lose their half- and full-width
    // spaces, and DisplayKey numbers the listed items of a group from 1: in group 3340, SUBRECs 3,
    // 6 and 7 become 33401 to 33403 once the nameless 5 is skipped. Group 3200 (account not in
    // use), groups 2999 and 4000, and an item with no account are all left out.
    EXPECT_EQ(View(set.KamokuItems), (std::vector<TItemView>{{"31001", "資本金", "31001"},
                                                             {"33403", "繰越利益剰余金", "33401"},
                                                             {"33406", "任意積立金", "33402"},
                                                             {"33407", "別途積立金", "33403"},
                                                             {"34002", "自己株式", "34001"}}));
    for (auto& item : set.KamokuItems) {
        EXPECT_EQ(item.AssignIndex, -1);
        EXPECT_EQ(item.AssignName, "");
        // The key joins group and SUBREC without padding, so SUBREC 10 of group 3300 gives
        // "330010".
        EXPECT_EQ(item.KGroup + std::to_string(item.SubRec), item.Key);
    }
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction()); // the transaction it started is ended
    EXPECT_TRUE(recorder->Boxes().empty());

    ASSERT_TRUE(set.LoadKamokuList()); // a reload rebuilds, it does not append
    EXPECT_EQ(set.KamokuItems.size(), 5u);
}

TEST_F(KeisansyoTest, MoreThanFiftyAccountsAreAllListedAndSaved) {
    for (int sub = 1; sub <= 60; ++sub)
        AddKamoku(sub, "3300", sub, "積立金" + std::to_string(sub), "積立金");
    TKeisansyo set;
    ASSERT_TRUE(set.LoadKamokuList());
    ASSERT_EQ(set.KamokuItems.size(), 60u);
    // With no item skipped, the ordinals equal the SUBRECs, so DisplayKey equals Key throughout.
    for (int sub = 1; sub <= 60; ++sub) { // in SUBREC order, 10 after 9
        const auto& item = set.KamokuItems[size_t(sub - 1)];
        EXPECT_EQ(item.Key, "3300" + std::to_string(sub));
        EXPECT_EQ(item.DisplayKey, "3300" + std::to_string(sub));
        EXPECT_EQ(item.PrintName, "積立金" + std::to_string(sub));
    }

    Assign(set.KamokuItems[59], HojinZeiKamokuList(), "別途積立金");
    set.SaveAssignments();
    TKeisansyo again;
    Load(again);
    ASSERT_EQ(again.KamokuItems.size(), 60u);
    EXPECT_EQ(again.KamokuItems[59].AssignName, "別途積立金");
    // 61 is 別途積立金's position in the account list, so the last of the 60 items is both saved and
    // read back.
    EXPECT_EQ(again.KamokuItems[59].AssignIndex, 61);
}

TEST_F(KeisansyoTest, ReasonsAreListedBySortKeyWithTheirTextAsStored) {
    AddJiyuu(4, 2, "当期純利益");
    AddJiyuu(1, 1, " 新株の発行");
    AddJiyuu(7, 3, "");   // no text: not a reason
    AddJiyuu(9, 0, "  "); // blanks compare equal to the empty text
    AddJiyuu(12, 5, "剰余金の配当");

    TKeisansyo set;
    ASSERT_TRUE(set.LoadJiyuuList());
    // A reason's key is its REC as text and its display key is empty; the leading space stays in
    // the name, and the rows with empty or blank text are dropped, including REC 9, whose sort key
    // would have put it first.
    EXPECT_EQ(View(set.JiyuuItems),
              (std::vector<TItemView>{
                  {"1", " 新株の発行", ""}, {"4", "当期純利益", ""}, {"12", "剰余金の配当", ""}}));
    EXPECT_EQ(Assignments(set.JiyuuItems), (std::vector<std::string>{"1", "4", "12"}));

    // A reload after the rows are deleted leaves the list empty, so the loader rebuilds the list
    // instead of keeping old entries.
    Exec("DELETE FROM KES_HENDOUKEISAN");
    ASSERT_TRUE(set.LoadJiyuuList());
    EXPECT_TRUE(set.JiyuuItems.empty());
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
}

TEST_F(KeisansyoTest, ALoaderFailureIsShownAndEndsOnlyTheTransactionItStarted) {
    AddCompany();
    Exec("DROP TABLE KES_HENDOUKAMOKU");
    Exec("DROP TABLE KES_HENDOUKEISAN");

    TKeisansyo set;
    // The account list still loads with both tables gone, so its query does not use them.
    ASSERT_TRUE(set.LoadKamokuList());
    EXPECT_FALSE(set.LoadJiyuuList());
    ASSERT_EQ(recorder->Boxes().size(), 1u);
    const TMessageBox& box = recorder->Boxes()[0];
    EXPECT_EQ(box.type, TMsgDlgType::Error);
    EXPECT_EQ(box.buttons, std::vector<TMsgDlgBtn>{TMsgDlgBtn::OK});
    // The error box starts with the database-error header and a CR, names the missing table, ends
    // with two CRs, and the failure is also logged under the method's qualified name.
    EXPECT_EQ(box.text.rfind("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\r", 0), 0u) << box.text;
    EXPECT_NE(box.text.find("KES_HENDOUKEISAN"), std::string::npos) << box.text;
    EXPECT_EQ(box.text.substr(box.text.size() - 2), "\r\r");
    EXPECT_TRUE(set.JiyuuItems.empty());
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
    std::string log;
    ASSERT_TRUE(ReadWholeFile(tree.Sub("log/ErrFbAccess.log"), log));
    EXPECT_NE(log.find("THojinZeiKabunusiSihonHendouKeisansyo.LoadJiyuuList"), std::string::npos);

    // Inside a transaction of the caller's, the transaction stays the caller's.
    DM().IBTransactionDAT.StartTransaction();
    EXPECT_FALSE(set.LoadJiyuuList());
    EXPECT_TRUE(DM().IBTransactionDAT.InTransaction());
    ASSERT_TRUE(set.LoadKamokuList()); // and still works
    EXPECT_EQ(set.KamokuItems.size(), 3u);
    DM().IBTransactionDAT.Commit();
}

TEST_F(KeisansyoTest, AFailureOutsideTheDatabaseIsShownAsAnException) {
    AddCompany();
    // A name the database keeps but that is no CP932 text (an unassigned double-byte code).
    Exec("INSERT INTO EXTERKS (REC, KGROUP, SUBREC, KNAME1) "
         "VALUES (20, '3600', 1, CAST(x'8540' AS VARCHAR(2) CHARACTER SET SJIS_0208))");
    AddAccount(20, "評価差額");
    TKeisansyo set;
    // The account list is read in key order 3100, 3340/3, 3340/7, 3600, so the conversion fails on
    // the fourth item and the three before it stay in the list.
    EXPECT_FALSE(set.LoadKamokuList());
    ASSERT_EQ(recorder->Boxes().size(), 1u);
    const std::string& text = recorder->Boxes()[0].text;
    // A failure outside the database carries the exception header instead of the database one, and
    // the message of the failure itself sits between the header and the final two CRs.
    EXPECT_EQ(text.rfind("例外エラー\r", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("例外エラー\r\r\r").size()) << text; // the failure's own message
    EXPECT_EQ(text.substr(text.size() - 2), "\r\r");
    // The accounts read before the failure stay.
    EXPECT_EQ(View(set.KamokuItems), (std::vector<TItemView>{{"31001", "資本金", "31001"},
                                                             {"33403", "繰越利益剰余金", "33401"},
                                                             {"33407", "任意積立金", "33402"}}));
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
}

TEST_F(KeisansyoTest, BothLoadersReportALostDatabase) {
    AddCompany();
    DM().IBDatabaseDAT.Close();
    TKeisansyo set;
    // The Load helper is not used here because it asserts success; each loader raises its own box
    // with the same not-connected text.
    EXPECT_FALSE(set.LoadKamokuList());
    EXPECT_FALSE(set.LoadJiyuuList());
    ASSERT_EQ(recorder->Boxes().size(), 2u);
    for (const TMessageBox& box : recorder->Boxes()) {
        EXPECT_EQ(box.type, TMsgDlgType::Error);
        EXPECT_EQ(box.text, "ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\rデータベースに接続していません。\r\r");
    }
    EXPECT_TRUE(set.KamokuItems.empty());
    EXPECT_TRUE(set.JiyuuItems.empty());
}

TEST_F(KeisansyoTest, AssignmentsRoundTripThroughSsRendoIniByteForByte) {
    AddCompany();
    TKeisansyo set;
    Load(set);
    // With no file, SakuseiKubun takes the default 1.
    EXPECT_EQ(set.SakuseiKubun, 1); // no file yet
    ASSERT_EQ(set.KamokuItems.size(), 3u);
    Assign(set.KamokuItems[0], HojinZeiKamokuList(), "資本金");
    Assign(set.KamokuItems[1], HojinZeiKamokuList(), "繰越利益剰余金");
    // KamokuItems[2] stays unassigned
    Assign(set.JiyuuItems[0], HojinZeiJiyuuList(), kWariateSinai); // key 1
    Assign(set.JiyuuItems[1], HojinZeiJiyuuList(), "当期純利益");  // key 4
    set.SakuseiKubun = 0;
    set.SaveAssignments();

    // A saved file holds the section, then SakuseiKubun, then the assigned accounts and the
    // assigned reasons in item order, in CP932 with CRLF. Unassigned items (33407 and reason 12)
    // get no line.
    const std::string expected = ToCp932("[HJ_株主資本等変動計算書]\r\n"
                                         "SakuseiKubun=0\r\n"
                                         "HJ21_Kamoku_31001=資本金\r\n"
                                         "HJ21_Kamoku_33403=繰越利益剰余金\r\n"
                                         "HJ21_Jiyuu_1=※※\u3000割り当てしない\u3000※※\r\n"
                                         "HJ21_Jiyuu_4=当期純利益\r\n");
    EXPECT_EQ(IniBytes(), expected);
    // 27 bytes is the header line: the four bytes of "[HJ_", ten double-byte characters (20
    // bytes), "]" and CRLF. The raw bytes are spelled out so that this check does not depend on
    // ToCp932 alone.
    EXPECT_EQ(IniBytes().substr(0, 27),
              "[HJ_\x8a\x94\x8e\xe5\x8e\x91\x96\x7b\x93\x99\x95\xcf\x93\xae\x8c\x76\x8e\x5a\x8f\x91]\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(tree.Sub(WorkingFile()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    size_t files = 0;
    for (auto& entry : std::filesystem::directory_iterator(tree.Sub("temp")))
        files += entry.is_regular_file();
    // Exactly one regular file in temp: the settings file, with no other file left beside it.
    EXPECT_EQ(files, 1u); // no temporary file left behind

    TKeisansyo again;
    Load(again);
    EXPECT_EQ(again.SakuseiKubun, 0);
    // Reading the file back maps names to their form-list positions: 繰越利益剰余金 62, 当期純利益 8 and
    // do-not-assign 109.
    EXPECT_EQ(Assignments(again.KamokuItems),
              (std::vector<std::string>{"31001=資本金@0", "33403=繰越利益剰余金@62", "33407"}));
    EXPECT_EQ(Assignments(again.JiyuuItems),
              (std::vector<std::string>{"1=※※\u3000割り当てしない\u3000※※@109", "4=当期純利益@8", "12"}));

    again.SaveAssignments(); // nothing changed: the same bytes
    EXPECT_EQ(IniBytes(), expected);
}

TEST_F(KeisansyoTest, SavingKeepsTheRestOfTheFileAndKeysOfUnassignedItems) {
    AddCompany();
    // The same key in another section, the comment line, the blank lines and the last line without
    // CRLF must all survive a save untouched.
    WriteIni(
        "; 連動設定\r\n[他の連動]\r\nHJ21_Kamoku_31001=他\r\n\r\n[HJ_株主資本等変動計算書]\r\n"
        "HJ21_Kamoku_33407=別途積立金\r\nSakuseiKubun=1\r\nHJ21_Kamoku_31001=資本準備金\r\n\r\n[後]\r\nX=1");
    TKeisansyo set;
    Load(set);
    EXPECT_EQ(Assignments(set.KamokuItems),
              (std::vector<std::string>{"31001=資本準備金@1", "33403", "33407=別途積立金@61"}));
    Assign(set.KamokuItems[0], HojinZeiKamokuList(), "資本金");
    Assign(set.KamokuItems[1], HojinZeiKamokuList(), "繰越利益剰余金");
    set.KamokuItems[2].AssignName.clear(); // deleted on the page: its key stays as it was
    set.KamokuItems[2].AssignIndex = -1;
    // The reason list ends at index 109, so 110 lies outside it and is not written, whatever its
    // name.
    set.JiyuuItems[2].AssignIndex = 110; // outside the list: not written
    set.JiyuuItems[2].AssignName = "?";
    set.SakuseiKubun = 0;
    set.SaveAssignments();
    // Keys already in the section are updated where they stand and the new 33403 goes at the end
    // of the section; 33407, unassigned on the page, keeps its old line.
    EXPECT_EQ(IniBytes(),
              ToCp932("; 連動設定\r\n[他の連動]\r\nHJ21_Kamoku_31001=他\r\n\r\n[HJ_株主資本等変動計算書]\r\n"
                      "HJ21_Kamoku_33407=別途積立金\r\nSakuseiKubun=0\r\nHJ21_Kamoku_31001=資本金\r\n"
                      "HJ21_Kamoku_33403=繰越利益剰余金\r\n\r\n[後]\r\nX=1"));
}

TEST_F(KeisansyoTest, MissingOrMalformedSettingsGiveTheDefaults) {
    AddCompany();
    struct Case {
        const char* ini; // nullptr: no file
        int sakuseiKubun;
        std::vector<std::string> kamoku, jiyuu;
    };
    // Without usable settings every account and reason is unassigned and SakuseiKubun is 1.
    const std::vector<std::string> none{"31001", "33403", "33407"};
    const std::vector<std::string> noReasons{"1", "4", "12"};
    const Case cases[] = {
        {nullptr, 1, none, noReasons},
        {"", 1, none, noReasons},
        {"[HJ_株主資本等変動計算書]\r\nSakuseiKubun=abc\r\n", 1, none, noReasons},
        {"[HJ_株主資本等変動計算書]\r\nSakuseiKubun=\r\n", 1, none, noReasons},
        {"[HJ_株主資本等変動計算書]\r\nSakuseiKubun = 0 \r\n", 0, none, noReasons},
        {"[hj_株主資本等変動計算書]\r\nsakuseikubun=0\r\nhj21_kamoku_31001=資本金\r\n",
         0,
         {"31001=資本金@0", "33403", "33407"},
         noReasons},
        {"[他]\r\nSakuseiKubun=0\r\nHJ21_Kamoku_31001=資本金\r\n", 1, none, noReasons}, // another section
        {"[HJ_株主資本等変動計算書]\r\n"
         "HJ21_Kamoku_31001=\"資本金 \"\r\n"          // a space after the name: not a form account
         "HJ21_Kamoku_33403=繰越利益剰余金\u3000\r\n" // a full-width space, the same
         "HJ21_Kamoku_33407=当期純利益\r\n"           // a reason, not an account
         "HJ21_Kamoku_99999=資本金\r\n"               // no such account
         "HJ21_Jiyuu_1=\r\n"
         "HJ21_Jiyuu_4=当期純利益\r\n"
         "HJ21_Jiyuu_12=剰余金の配当\r\n",
         1,
         none,
         {"1", "4=当期純利益@8", "12=剰余金の配当@3"}},
    };
    for (const Case& c : cases) {
        // std::filesystem::remove only returns false when the file is missing, so the no-file case
        // starts clean.
        std::filesystem::remove(tree.Sub(WorkingFile()));
        if (c.ini) WriteIni(c.ini);
        TKeisansyo set;
        // Preset to 7 so that a case expecting 1 proves that loading resets the value instead of
        // keeping it.
        set.SakuseiKubun = 7;
        Load(set);
        EXPECT_EQ(set.SakuseiKubun, c.sakuseiKubun) << (c.ini ? c.ini : "(no file)");
        EXPECT_EQ(Assignments(set.KamokuItems), c.kamoku) << (c.ini ? c.ini : "(no file)");
        EXPECT_EQ(Assignments(set.JiyuuItems), c.jiyuu) << (c.ini ? c.ini : "(no file)");
    }

    // Bytes that are no CP932 text spoil only their own key.
    tree.Write(WorkingFile(), ToCp932("[HJ_株主資本等変動計算書]\r\nSakuseiKubun=0\r\nHJ21_Kamoku_31001=") +
                                  "\x85\x40\r\n" + ToCp932("HJ21_Kamoku_33403=繰越利益剰余金\r\n"));
    TKeisansyo set;
    Load(set);
    EXPECT_EQ(set.SakuseiKubun, 0);
    // The undecodable value leaves only 31001 unassigned; SakuseiKubun and 33403 on either side of
    // it are still read.
    EXPECT_EQ(Assignments(set.KamokuItems),
              (std::vector<std::string>{"31001", "33403=繰越利益剰余金@62", "33407"}));

    // A stored name that is not in the list leaves an assignment made before as it was.
    WriteIni("[HJ_株主資本等変動計算書]\r\nHJ21_Kamoku_31001=資本金 金\r\n");
    Assign(set.KamokuItems[0], HojinZeiKamokuList(), "資本準備金");
    // LoadAssignments runs again on a set that is already loaded; a stored name that is not a form
    // account does not clear 資本準備金 (index 1).
    set.LoadAssignments();
    EXPECT_EQ(set.KamokuItems[0].AssignName, "資本準備金");
    EXPECT_EQ(set.KamokuItems[0].AssignIndex, 1);
}

TEST_F(KeisansyoTest, WithoutATemporaryFolderNothingIsReadOrWrittenElsewhere) {
    AddCompany();
    WriteIni("[HJ_株主資本等変動計算書]\r\nSakuseiKubun=0\r\n");
    const std::string name = ExtractFileName(SsRendoIniFileName());
    // With the temporary folder cleared, loading ignores the file written above (SakuseiKubun
    // stays 1 although the file says 0), saving throws EFileError, and no file with the bare name
    // appears in the working directory.
    AppSettings().temporaryFolder.clear();
    TKeisansyo set;
    Load(set);
    EXPECT_EQ(set.SakuseiKubun, 1);
    Assign(set.KamokuItems[0], HojinZeiKamokuList(), "資本金");
    EXPECT_THROW(set.SaveAssignments(), EFileError);
    EXPECT_FALSE(std::filesystem::exists(name));
}

} // namespace shosei
