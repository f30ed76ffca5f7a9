// The notes-table link rows: the template, the rows read from a real user database into it, and the
// value texts of the file.
#include "corptax/ChukiRows.h"
#include "corptax/CorptaxUserDb.h"
#include "db/AccReg.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace shosei {
namespace {

// Finds a template item by XBRL key, throwing so that a key missing from the template fails the
// test instead of returning nothing.
const TChukihyoRendoRec& TemplateItem(const std::string& xbrlKey) {
    for (const TChukihyoRendoRec& item : ChukihyoRendoTemplate())
        if (item.XbrlKey == xbrlKey) return item;
    throw std::runtime_error("not in the template: " + xbrlKey);
}

} // namespace

// Keys extend the parent key by one dash-separated number, so depth is the dash count minus one;
// for example ID-0-3-4 has three dashes and depth 2. Seq equals the position, RendoId is 0 and
// Value is empty for every item.
TEST(ChukihyoTemplate, IsOneTreeInTemplateOrder) {
    const TChukihyoRendoList& items = ChukihyoRendoTemplate();
    ASSERT_EQ(items.size(), 179u);
    const TChukihyoRendoRec& root = items[0];
    EXPECT_EQ(root.Key, "ID-0");
    EXPECT_EQ(root.ParentKey, "");
    EXPECT_EQ(root.XbrlKey, "ListNotesNonConsolidated");
    EXPECT_EQ(root.Caption, "個別注記表");
    EXPECT_EQ(root.ValueType, "－");
    EXPECT_EQ(root.Level, 0);
    EXPECT_EQ(root.Depth, 0);

    const std::set<std::string> types{"文字", "金額", "株", "日付", "割合", "－"};
    // The parent check can pass only when the parent was inserted at an earlier position.
    std::map<std::string, size_t> seen; // key -> position
    std::set<std::string> xbrlKeys;
    for (size_t i = 0; i < items.size(); ++i) {
        const TChukihyoRendoRec& item = items[i];
        EXPECT_EQ(item.Seq, static_cast<int>(i));
        EXPECT_EQ(item.RendoId, 0);
        EXPECT_EQ(item.Value, "");
        EXPECT_TRUE(types.count(item.ValueType)) << item.XbrlKey;
        EXPECT_TRUE(xbrlKeys.insert(item.XbrlKey).second) << item.XbrlKey;
        EXPECT_TRUE(seen.emplace(item.Key, i).second) << item.Key;
        if (i == 0) continue;
        // The parent comes earlier; a child follows its parent or an earlier sibling's subtree.
        ASSERT_TRUE(seen.count(item.ParentKey)) << item.Key;
        // rfind from position 0 is a starts-with test on the parent key plus a dash.
        EXPECT_EQ(item.Key.rfind(item.ParentKey + "-", 0), 0u) << item.Key;
        EXPECT_EQ(item.Depth, static_cast<int>(std::count(item.Key.begin(), item.Key.end(), '-')) - 1)
            << item.Key;
        EXPECT_GE(item.Level, 1) << item.Key;
        EXPECT_LE(item.Level, item.Depth) << item.Key; // every ancestor a note brings exists
    }

    struct Spot {
        const char* xbrlKey;
        const char* key;
        const char* type;
        int level;
        int seq;
    };
    // These spot checks pin key, value type, level and position for notes at several depths across
    // the template.
    const Spot spots[] = {
        {"NotesGoingConcernAssumption", "ID-0-1", "文字", 1, 1},
        {"SignificantAccountingPoliciesOther", "ID-0-2-5-2", "－", 1, 11},
        {"SignificantAccountingPoliciesItemName", "ID-0-2-5-2-1", "文字", 2, 12},
        {"NoteBalanceSheet", "ID-0-3", "文字", 1, 16},
        {"PledgedAssets", "ID-0-3-1", "文字", 1, 17},
        {"AmountGuaranties", "ID-0-3-4", "金額", 1, 22},
        {"NumberSharesIssuanceNewOrdinaryShares-P", "ID-0-5-1-1-1-1", "株", 1, 67},
        {"NumberSharesEndPreviousPeriodSubscriptionRightsShares-P", "ID-0-5-3-1-2-1", "株", 2, 102},
        {"RecordDateCashDividend", "ID-0-5-4-1-1-5", "日付", 1, 119},
        {"FundsDividendAfterPeriod", "ID-0-5-4-3-2", "文字", 1, 131},
        {"RatioVotingRightsOwnedCompanyTotalVotingRightsOwnedAllShareholdersRelatedParty", "ID-0-8-1-2",
         "割合", 2, 160},
        {"TransactionType", "ID-0-8-1-6-1-1", "文字", 3, 166},
        {"NetIncomeNetLossPerShare", "ID-0-9-2", "金額", 1, 173},
        {"ItemDescriptionOtherNotes", "ID-0-12-2", "文字", 2, 178},
    };
    for (const Spot& s : spots) {
        const TChukihyoRendoRec& item = TemplateItem(s.xbrlKey);
        EXPECT_EQ(item.Key, s.key) << s.xbrlKey;
        EXPECT_EQ(item.ValueType, s.type) << s.xbrlKey;
        EXPECT_EQ(item.Level, s.level) << s.xbrlKey;
        EXPECT_EQ(item.Seq, s.seq) << s.xbrlKey;
    }
}

// Amounts and shares round half to even to whole numbers, for example 1234.5 to 1234 and 1235.5 to
// 1236. Text that does not read as a number, including a comma, gives 0, while empty text gives
// empty. Dates are serial days from 1899-12-30 with the fraction dropped, and anything past
// 9999-12-31 gives empty. Ratios give up to 15 significant digits and switch to E notation below
// 1E-4 or from 1E15 upward. Unknown types give empty.
TEST(ChukihyoValue, FileTexts) {
    struct Case {
        const char* type;
        const char* value;
        const char* text;
    };
    const Case cases[] = {
        {"文字", "一行目\r\n二行目", "一行目\r\n二行目"},
        {"文字", "", ""},
        {"金額", "1234.5", "1234"}, // halves to even
        {"金額", "1235.5", "1236"},
        {"金額", "-1234.5", "-1234"},
        {"金額", "-1235.5", "-1236"},
        {"金額", "1234.50001", "1235"},
        {"金額", "0.5", "0"},
        {"金額", "-0.4", "0"},
        {"金額", "1500", "1500"},
        {"金額", "1500.00", "1500"},
        {"金額", "0", "0"},
        {"金額", " 12 ", "12"},
        {"金額", "+7", "7"},
        {"金額", "1.2345E3", "1234"},
        {"金額", "99.9999", "100"},
        {"金額", "12345678901234567890.5", "12345678901234567890"}, // exact, no floating point
        {"金額", "1,000", "0"},                                     // unreadable: 0
        {"金額", "abc", "0"},
        {"金額", "1e400", "0"},
        {"金額", "", ""},
        {"株", "2500.5", "2500"},
        {"株", "-3", "-3"},
        {"日付", "41456", "2013-07-01"},
        {"日付", "41456.75", "2013-07-01"},
        {"日付", "0", "1899-12-30"},
        {"日付", "1", "1899-12-31"},
        {"日付", "-1", "1899-12-29"},
        {"日付", "61", "1900-03-01"},
        {"日付", "2958465", "9999-12-31"},
        {"日付", "2958466", ""}, // beyond the year 9999
        {"日付", "x", "1899-12-30"},
        {"割合", "25.50", "25.5"},
        {"割合", "0.25", "0.25"},
        {"割合", ".5", "0.5"},
        {"割合", "100", "100"},
        {"割合", "-3.125", "-3.125"},
        {"割合", "0.0001", "0.0001"},
        {"割合", "0.00001", "1E-5"},
        {"割合", "0.000015", "1.5E-5"},
        {"割合", "123456789012345", "123456789012345"},
        {"割合", "1e15", "1E15"},
        {"割合", "1234567890123456", "1.23456789012346E15"},
        {"割合", "0.1234567890123456789", "0.123456789012346"},
        {"割合", "9.999999999999999", "10"},
        {"割合", "x", "0"},
        {"－", "x", ""},
        {"謎", "1", ""},
    };
    for (const Case& c : cases) {
        TChukihyoRendoRec rec;
        rec.ValueType = c.type;
        rec.Value = c.value;
        EXPECT_EQ(TChukihyoRendoIO::FormatRendoValue(rec), c.text) << c.type << " " << c.value;
    }
}

// Text splits at CRLF, a lone CR or a lone LF. A trailing line break adds no empty line, and empty
// text gives no lines. Other types give a single CRLF-ended line unless the value is empty, and an
// unknown type yields a bare CRLF.
TEST(ChukihyoValue, LinesOfTheFile) {
    struct Case {
        const char* type;
        const char* value;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"文字", "一行目\r\n二行目\r\rX\n", {"一行目", "二行目", "", "X"}},
        {"文字", "\n", {""}},
        {"文字", "A\n\r\nB", {"A", "", "B"}},
        {"文字", "", {}},
        {"金額", "1500", {"1500\r\n"}},
        {"日付", "41456", {"2013-07-01\r\n"}},
        {"金額", "", {}},
        {"謎", "1", {"\r\n"}},
    };
    for (const Case& c : cases) {
        TChukihyoRendoRec rec;
        rec.ValueType = c.type;
        rec.Value = c.value;
        EXPECT_EQ(TChukihyoRendoIO::FormatRendoLines(rec), c.lines) << c.type << " " << c.value;
    }
}

class ChukiRowsTest : public test::CorptaxUserDb {
protected:
    // Inserts one KESSAN_CHUKIHYO_RENDO row; the P1 to P5 parameters follow the column order.
    void AddRow(int rendoId, const std::string& xbrlKey, int rowNo, const std::string& value,
                const std::string& type = "文字") {
        Exec("INSERT INTO KESSAN_CHUKIHYO_RENDO (FRENDO_ID, FXBRL_KEY, FROW_NO, FTYPE, FVALUE) "
             "VALUES (:P1, :P2, :P3, :P4, :P5)",
             {int64_t{rendoId}, xbrlKey, int64_t{rowNo}, type, value});
    }
    // "XbrlKey=value" per entry ("XbrlKey" alone for an entry without a value).
    static std::vector<std::string> Entries(const TChukihyoRendoIO& io) {
        std::vector<std::string> out;
        for (int i = 0; i < io.RendoCount(); ++i) {
            // GetRendoRec returns a null-testable handle, empty for an index out of range.
            auto rec = io.GetRendoRec(i);
            out.push_back(rec->Value.empty() ? rec->XbrlKey : rec->XbrlKey + "=" + rec->Value);
        }
        return out;
    }
};

// Each stored note is preceded by as many ancestor headings as its Level, each heading only once.
// A key's further rows join its value with CRLF, where a row already ending in CRLF adds none and
// an empty row adds nothing.
TEST_F(ChukiRowsTest, StoredNotesComeWithTheHeadingsTheirLevelAsksFor) {
    struct Case {
        const char* name;
        std::vector<std::tuple<std::string, int, std::string>> rows; // key, row number, value
        std::vector<std::string> entries;
    };
    const Case cases[] = {
        {"two top-level notes",
         {{"PledgedAssets", 2, "担保"}, {"NotesGoingConcernAssumption", 1, "該当なし"}},
         {"ListNotesNonConsolidated", "NotesGoingConcernAssumption=該当なし", "NoteBalanceSheet",
          "PledgedAssets=担保"}},
        {"a level-1 note below a heading brings only its parent",
         {{"PledgedAssets", 1, "担保"}},
         {"NoteBalanceSheet", "PledgedAssets=担保"}},
        {"a level-2 note brings two ancestors; further text rows of a key continue its value",
         {{"OthersNotesBalanceSheetItemName", 1, "一つ目"},
          {"OthersNotesBalanceSheetItemName", 2, "二つ目\r\n"},
          {"OthersNotesBalanceSheetItemName", 3, ""},
          {"OthersNotesBalanceSheetItemName", 4, "三つ目"},
          {"OthersNotesBalanceSheetDescription", 1, "説明"}},
         {"NoteBalanceSheet", "OthersNotesBalanceSheet", "OthersNotesBalanceSheetDescription=説明",
          "OthersNotesBalanceSheetItemName=一つ目\r\n二つ目\r\n三つ目"}},
        {"a level-3 note brings three ancestors",
         {{"TransactionType", 1, "売上"}, {"TransactionAmount", 1, "1000"}},
         {"BreakdownRelatedPartyTransactions", "TransactionAmountTransactionType", "ItemsTransactions",
          "TransactionAmount=1000", "TransactionType=売上"}},
        {"a heading stored after its notes keeps its place and takes its value",
         {{"PledgedAssets", 1, "担保"},
          {"NoteBalanceSheet", 2, "見出し"},
          {"NotesGoingConcernAssumption", 3, "注記"}},
         {"NoteBalanceSheet=見出し", "PledgedAssets=担保", "ListNotesNonConsolidated",
          "NotesGoingConcernAssumption=注記"}},
        {"unknown keys and other link ids are ignored",
         {{"NoSuchNote", 1, "x"}, {"ListNotesNonConsolidated ", 1, "x"}},
         {}},
    };
    for (const Case& c : cases) {
        Exec("DELETE FROM KESSAN_CHUKIHYO_RENDO");
        for (auto& [key, rowNo, value] : c.rows)
            AddRow(1, key, rowNo, value);
        AddRow(2, "NotesMaterialSubsequentEvents", 0, "別の連動");
        TChukihyoRendoIO io;
        io.OpenRendo(1, TChukihyoRendoIO::kFileListMode);
        EXPECT_EQ(Entries(io), c.entries) << c.name;
        // After reading, RendoId holds the id that was read, RendoMode is 2, and no transaction is
        // left open.
        EXPECT_TRUE(io.Notices().empty()) << c.name;
        EXPECT_EQ(io.RendoId, 1);
        EXPECT_EQ(io.RendoMode, 2);
        EXPECT_FALSE(DM().IBTransactionDAT.InTransaction()) << c.name;
    }

    // The entries are copies of their template items with the stored value; the type is the template's.
    Exec("DELETE FROM KESSAN_CHUKIHYO_RENDO");
    AddRow(2, "NotesMaterialSubsequentEvents", 0, "別の連動");
    // The stored type is text, but the entry takes the template type, so 1500.5 formats as an
    // amount: half to even gives 1500.
    AddRow(1, "AmountGuaranties", 1, "1500.5", "文字");
    AddRow(1, "TransactionAmount", 2, "-20");
    TChukihyoRendoIO io;
    io.OpenRendo(1, TChukihyoRendoIO::kFileListMode);
    // Six entries: NoteBalanceSheet and AmountGuaranties, then TransactionAmount with its three
    // ancestors, where TransactionAmount itself sits at index 5 with level 3.
    ASSERT_EQ(io.RendoCount(), 6);
    auto amount = io.GetRendoRec(1);
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->Key, "ID-0-3-4");
    EXPECT_EQ(amount->ParentKey, "ID-0-3");
    EXPECT_EQ(amount->ValueType, "金額");
    EXPECT_EQ(amount->Level, 1);
    EXPECT_EQ(amount->Seq, 22);
    EXPECT_EQ(TChukihyoRendoIO::FormatRendoValue(*amount), "1500");
    EXPECT_EQ(io.GetRendoRec(0)->XbrlKey, "NoteBalanceSheet");
    EXPECT_EQ(io.GetRendoRec(5)->Level, 3);
    EXPECT_EQ(TChukihyoRendoIO::FormatRendoValue(*io.GetRendoRec(5)), "-20");
    EXPECT_FALSE(io.GetRendoRec(6));
    EXPECT_FALSE(io.GetRendoRec(-1));

    // Another link id reads its own rows; reopening starts afresh.
    io.OpenRendo(2, TChukihyoRendoIO::kFileListMode);
    EXPECT_EQ(Entries(io), (std::vector<std::string>{"ListNotesNonConsolidated",
                                                     "NotesMaterialSubsequentEvents=別の連動"}));
}

// A second value of an amount, shares, a date or a ratio can't join the first one: the first stays in
// the list and each row left out is named, unless it repeats the value already there.
TEST_F(ChukiRowsTest, ValuesThatCantBeCarriedAreNamed) {
    // Row 2 rounds to the same file text as row 1 and row 4 is empty, so only rows 3 and 6 are
    // named. Notices quote values as file texts, so the date appears as 2013-07-02 rather than its
    // serial number.
    AddRow(1, "DepreciationTangibleAssets", 1, "2100000");
    AddRow(1, "DepreciationTangibleAssets", 2, "2100000.4"); // the same amount in the file
    AddRow(1, "DepreciationTangibleAssets", 3, "2200000");
    AddRow(1, "DepreciationTangibleAssets", 4, "");
    AddRow(1, "RecordDateCashDividend", 5, "41456");
    AddRow(1, "RecordDateCashDividend", 6, "41457");
    TChukihyoRendoIO io;
    io.OpenRendo(1, TChukihyoRendoIO::kFileListMode);
    EXPECT_EQ(Entries(io),
              (std::vector<std::string>{"NoteBalanceSheet", "DepreciationTangibleAssets=2100000",
                                        "ItemsCashDividendTypeStocks", "RecordDateCashDividend=41456"}));
    EXPECT_EQ(
        io.Notices(),
        (std::vector<std::string>{
            "個別注記表の項目 DepreciationTangibleAssets (行番号 3) の値「2200000」は、同じ項目の先の行の値"
            "「2100000」と一つの要素に書けないため、中間ファイルに含まれていません。",
            "個別注記表の項目 RecordDateCashDividend (行番号 6) の値「2013-07-02」は、同じ項目の先の行の値"
            "「2013-07-01」と一つの要素に書けないため、中間ファイルに含まれていません。"}));
    // Reading again starts with no notices.
    Exec("DELETE FROM KESSAN_CHUKIHYO_RENDO WHERE FROW_NO IN (3, 6)");
    io.OpenRendo(1, TChukihyoRendoIO::kFileListMode);
    EXPECT_TRUE(io.Notices().empty());
}

TEST_F(ChukiRowsTest, ReadingFailuresAreSwallowedAndLogged) {
    // A fresh object starts with link id 1 and no entries.
    TChukihyoRendoIO fresh;
    EXPECT_EQ(fresh.RendoId, 1);
    EXPECT_EQ(fresh.RendoCount(), 0);
    EXPECT_FALSE(fresh.GetRendoRec(0));

    // A value that is no CP932 text ends the reading; the notes read before it stay.
    AddRow(1, "NotesGoingConcernAssumption", 1, "該当なし");
    // The stored bytes are not valid CP932 text, so reading stops at this row: the earlier note
    // stays and the later one is not read. No message box is shown.
    Exec("INSERT INTO KESSAN_CHUKIHYO_RENDO (FRENDO_ID, FXBRL_KEY, FROW_NO, FTYPE, FVALUE) "
         "VALUES (1, 'PledgedAssets', 2, '文字', CAST(x'8540' AS VARCHAR(2) CHARACTER SET SJIS_0208))");
    AddRow(1, "NotesMaterialSubsequentEvents", 3, "なし");
    TChukihyoRendoIO partial;
    partial.OpenRendo(1, TChukihyoRendoIO::kFileListMode);
    EXPECT_EQ(Entries(partial),
              (std::vector<std::string>{"ListNotesNonConsolidated", "NotesGoingConcernAssumption=該当なし"}));
    EXPECT_TRUE(recorder->Boxes().empty());
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());

    // A missing table empties the list and logs the failure, naming the method, to ErrFbAccess.log
    // instead of showing a box.
    Exec("DROP TABLE KESSAN_CHUKIHYO_RENDO");
    TChukihyoRendoIO io;
    io.OpenRendo(1, TChukihyoRendoIO::kFileListMode);
    EXPECT_EQ(io.RendoCount(), 0);
    EXPECT_TRUE(recorder->Boxes().empty());
    EXPECT_FALSE(DM().IBTransactionDAT.InTransaction());
    std::string log;
    ASSERT_TRUE(ReadWholeFile(tree.Sub("log/ErrFbAccess.log"), log));
    EXPECT_NE(log.find("TChukihyoRendoIO.OpenRendo"), std::string::npos);

    // A transaction of the caller's stays open.
    DM().IBTransactionDAT.StartTransaction();
    io.OpenRendo(1, TChukihyoRendoIO::kFileListMode);
    EXPECT_TRUE(DM().IBTransactionDAT.InTransaction());
    DM().IBTransactionDAT.Commit();

    // Even with the database closed, reading neither throws nor shows a box.
    DM().IBDatabaseDAT.Close();
    EXPECT_NO_THROW(io.OpenRendo(1, TChukihyoRendoIO::kFileListMode));
    EXPECT_EQ(io.RendoCount(), 0);
    EXPECT_TRUE(recorder->Boxes().empty());
}

// OpenNotesTemplateRendo reads rows only when the ACCREG template setting equals the last value
// tried exactly; a trailing space does not match. With no setting it stores an empty text setting
// and returns false. The linked read yields the root plus the one stored note, 2 entries.
TEST_F(ChukiRowsTest, OnlyTheLinkTemplateSettingReadsTheRows) {
    AddRow(1, "NotesGoingConcernAssumption", 1, "該当なし");
    {
        TChukihyoRendoIO io;
        EXPECT_FALSE(OpenNotesTemplateRendo(io)); // no setting yet: created empty
        EXPECT_EQ(io.RendoCount(), 0);
    }
    TFbTransaction& tr = DM().IBTransactionDAT;
    std::string stored = InTransaction(tr, [&] {
        TFbQuery q(tr);
        q.SetSQL(
            "SELECT ATYPE, ATEXT FROM ACCREG WHERE AGROUP='法人決算書' AND ACODE='個別注記表テンプレート'");
        q.Open();
        return q.Eof() ? std::string("(missing)")
                       : q.FieldByName("ATYPE").AsString() + "/" + q.FieldByName("ATEXT").AsString();
    });
    EXPECT_EQ(stored, "文字/");

    for (const char* setting : {"標準", "匠星連動 ", "匠星連動"}) {
        PutAccReg("法人決算書", "個別注記表テンプレート", "文字", std::string(setting));
        TChukihyoRendoIO io;
        const bool linked = std::string(setting) == "匠星連動";
        EXPECT_EQ(OpenNotesTemplateRendo(io), linked) << setting;
        EXPECT_EQ(io.RendoCount(), linked ? 2 : 0) << setting;
    }
}

} // namespace shosei
