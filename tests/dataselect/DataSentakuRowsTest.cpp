// What the selection dialog makes of the data list (which rows pass the conditions, the cell texts, the
// search by code) and the operator's stored search conditions in a real system database.
#include "dataselect/DataSentakuRows.h"
#include "dataselect/KensakuJyoken.h"
#include "db/DM.h"
#include "db/FbQuery.h"
#include "platform/AppSettings.h"
#include "support/AccountingDbFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shosei {
namespace {

// Builds one list record for the tests. ENTTEXT and DispText get the same name, and GASSAN is
// narrowed to uint8_t, so the values 0, 1 and 10 used below fit unchanged.
TDataListRec Row(int rec, const std::string& name, int dataType, int codeType, int major, int minor1,
                 const std::string& code = "", int tantou = 0, int gassan = 0) {
    TDataListRec r;
    r.REC = rec;
    r.ENTTEXT = r.DispText = name;
    r.DATATYPE = dataType;
    r.CODETYPE = codeType;
    r.VER_MAJOR = major;
    r.VER_MINOR1 = minor1;
    r.DATACODE = code;
    r.TANTOU = tantou;
    r.GASSAN = static_cast<uint8_t>(gassan);
    return r;
}

// Seven parent entries, and only entry 6 carries a child: GASSAN 10 under a GASSAN 1 parent. Rec 5
// is a free slot with data kind 0 and version 0.0. Rec 7 has GASSAN 10 at the top level, and the
// no-condition case expects it to be missing.
std::vector<TDataSentakuRec> Listing() {
    std::vector<TDataSentakuRec> list;
    // Each record is wrapped with 0 and an empty child list. Children are appended afterwards
    // through list.back(), so they must follow the add of their parent.
    auto add = [&](TDataListRec r) { list.push_back(TDataSentakuRec{std::move(r), 0, {}}); };
    add(Row(1, "みなと商会", 1, 1, 8, 1, "AB01", 3));
    add(Row(2, "山川商店", 2, 1, 8, 2, "ab02"));
    add(Row(3, "翠光会", 3, 1, 8, 0, "H001", 3));
    add(Row(4, "旧みなと", 1, 1, 7, 5, "M001"));
    add(Row(5, "", 0, 0, 0, 0)); // a free slot
    add(Row(6, "北山合算", 1, 2, 10, 0, "AC01", 0, 1));
    list.back().Children.push_back(Row(6, "北山支店", 1, 2, 10, 0, "AC02", 0, 10));
    add(Row(7, "迷子の子", 1, 1, 8, 0, "Z", 0, 10)); // a child kind listed as a parent is never shown
    return list;
}

// Maps each display row back to its record through its parent and child indexes; a child index
// below 0 means the parent row itself. Children are pushed negated so the expected lists tell them
// apart, e.g. parent 6 followed by its child gives {6, -6}.
std::vector<int> ShownRecs(const std::vector<TDataSentakuRec>& list, const TDataKensakuRec& cond) {
    std::vector<int> recs;
    for (const TDataSentakuRow& row : BuildDisplayRows(list, cond)) {
        const TDataListRec& r =
            row.child < 0 ? list[static_cast<size_t>(row.parent)].Rec
                          : list[static_cast<size_t>(row.parent)].Children[static_cast<size_t>(row.child)];
        recs.push_back(row.child < 0 ? r.REC : -r.REC); // children as negative numbers
    }
    return recs;
}

TEST(DataSentakuRows, ConditionsFilterParentsAndKeepTheirChildren) {
    const std::vector<TDataSentakuRec> list = Listing();
    struct Case {
        const char* what;
        TDataKensakuRec cond;
        std::vector<int> recs;
    };
    // Starts from a default condition, which filters nothing, and lets each case change only the
    // fields it tests.
    auto cond = [](auto change) {
        TDataKensakuRec c;
        change(c);
        return c;
    };
    const Case cases[] = {
        {"no condition", {}, {1, 2, 3, 4, 5, 6, -6}},
        {"the wizard: corporations and medical corporations of major version 8",
         cond([](auto& c) {
             // With major version 8, rec 4 (7.5) and rec 6 (10.0) drop out. The expected {1, 3}
             // then shows that this kind value admits data kinds 1 and 3 but not kind 2 (rec 2).
             c.DATATYPE = -13;
             c.DATAVER = "8";
             c.VerMode = kVerMajorEqual;
         }),
         {1, 3}},
        {"data kind with code kind",
         cond([](auto& c) {
             // Both kinds must match, and only rec 6 is data kind 1 with code kind 2. Its child
             // row follows it directly.
             c.DATATYPE = 1;
             c.CODETYPE = 2;
         }),
         {6, -6}},
        {"data kind alone", cond([](auto& c) { c.DATATYPE = 1; }), {1, 4, 6, -6}},
        {"major version hides 7.5 and free slots",
         cond([](auto& c) {
             // Only the major part is compared: 8.1, 8.2 and 8.0 pass, while 7.5, the free slot at
             // 0.0 and 10.0 fail.
             c.DATAVER = "8";
             c.VerMode = kVerMajorEqual;
         }),
         {1, 2, 3}},
        {"version equal", cond([](auto& c) { c.DATAVER = "8.1"; }), {1}},
        {"version at least, compared as numbers",
         cond([](auto& c) {
             // 8.2 and 10.0 are at least 8.1, while 8.0, 7.5 and 0.0 are not. As plain text,
             // "10.0" would compare below "8.1", so rec 6 passing shows a numeric comparison.
             c.DATAVER = "8.1";
             c.VerMode = kVerAtLeast;
         }),
         {1, 2, 6, -6}},
        {"code prefix ignoring case", cond([](auto& c) { c.DATACODE = "Ab"; }), {1, 2}},
        {"name contains", cond([](auto& c) { c.DATANAME = "みなと"; }), {1, 4}},
        {"person in charge", cond([](auto& c) { c.TANTO = 3; }), {1, 3}},
    };
    // Every case runs against the same unchanged listing, and the case description is printed on
    // failure.
    for (const Case& c : cases)
        EXPECT_EQ(ShownRecs(list, c.cond), c.recs) << c.what;
}

TEST(DataSentakuRows, CellTextsAndSortKinds) {
    TDataListRec r = Row(12, "みなと商会", 1, 1, 8, 1, "AB01");
    r.NENDO = 15;
    r.KikanText = "2024/04/01 ～ 2025/03/31";
    r.PASNAME = "/Srv/AppData/Quorvis/data/0012";
    r.VER_MINOR2 = 3;
    // For a parent row (isChild false), the number column shows REC and the year column appends "
    // 期" to NENDO.
    EXPECT_EQ(DataSentakuCellText(r, colNo, false, 0, -1, ""), "12");
    EXPECT_EQ(DataSentakuCellText(r, colNendo, false, 0, -1, ""), "15 期");
    EXPECT_EQ(DataSentakuCellText(r, colKikan, false, 0, -1, ""), "2024/04/01 ～ 2025/03/31");
    // The leading base folder is replaced by "~". The base is given in lower case yet still
    // matches the mixed-case path, so that match ignores case.
    EXPECT_EQ(DataSentakuCellText(r, colFolder, false, 0, -1, "/srv/appdata/quorvis"), "~/data/0012");
    // Joins VER_MAJOR, VER_MINOR1 and VER_MINOR2 with dots: 8, 1, 3 gives "8.1.3".
    EXPECT_EQ(DataSentakuCellText(r, colVersionNumbers, false, 0, -1, ""), "8.1.3");
    // As a child row (true, 4, 2), the number column is blank and the child-index column shows the
    // child index 2.
    EXPECT_EQ(DataSentakuCellText(r, colNo, true, 4, 2, ""), "");
    EXPECT_EQ(DataSentakuCellText(r, colChildIndex, true, 4, 2, ""), "2");

    // For a free slot, NENDO 0 gives an empty year, the period keeps only its separator, and
    // version 0.0.0 gives an empty text.
    const TDataListRec freeSlot = Row(13, "", 0, 0, 0, 0);
    EXPECT_EQ(DataSentakuCellText(freeSlot, colNendo, false, 0, -1, ""), "");
    EXPECT_EQ(DataSentakuCellText(freeSlot, colKikan, false, 0, -1, ""), "～");
    EXPECT_EQ(DataSentakuCellText(freeSlot, colVersionNumbers, false, 0, -1, ""), "");

    EXPECT_EQ(DataSentakuHeader(colName), "データ名  ");
    // Pairs of grid column and sort kind. Columns -1, 0 and 7 all fall to kind 1, and column 1
    // gives kind 7.
    const std::vector<std::pair<int, int>> kinds = {{-1, 1}, {0, 1}, {1, 7}, {2, 2}, {3, 3}, {6, 6}, {7, 1}};
    for (const auto& [column, kind] : kinds)
        EXPECT_EQ(SortKindOfColumn(column), kind) << "column " << column;
}

TEST(DataSentakuRows, SearchByCodeStartsAfterTheCurrentRowAndWraps) {
    const std::vector<std::string> codes = {"M001", "AB01", "H001", "ab02", "X"};
    // The search starts after current row 0, so row 1 "AB01" is the first match.
    EXPECT_EQ(FindRowByCodePrefix(codes, 0, "AB"), 1);
    EXPECT_EQ(FindRowByCodePrefix(codes, 1, "AB"), 3); // the next one, ignoring case
    EXPECT_EQ(FindRowByCodePrefix(codes, 3, "ab"), 1); // wraps to the top
    // From row 2, rows 3, 4, 0 and 1 are tried before row 2 itself.
    EXPECT_EQ(FindRowByCodePrefix(codes, 2, "H0"), 2); // the current row itself comes last
    EXPECT_EQ(FindRowByCodePrefix(codes, 0, "Q"), -1);
    // An empty list with no current row finds nothing.
    EXPECT_EQ(FindRowByCodePrefix({}, -1, "A"), -1);
}

// Opens the system and user data on the embedded engine and sets operator code 100012 (10000 * 10
// + 12). This is the OPCODE that Stored() reads back.
class KensakuJyokenTest : public test::AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        UseEmbeddedEngine();
        OpenSystemAndUserData();
        AppSettings().opCode = 10000 * 10 + 12;
    }
    // Reads JYOKENUSE, SORTCOL and SORTTYPE for this operator's rows with LISTTYPE 0, three
    // integers per row, in one transaction. A result of {0, 0, 0} therefore means exactly one
    // stored row.
    std::vector<int> Stored() {
        std::vector<int> values;
        InTransaction(DM().IBTransactionDEF, [&] {
            TFbQuery q(DM().IBTransactionDEF);
            q.SetSQL("SELECT JYOKENUSE, SORTCOL, SORTTYPE FROM KENSAKUJYOKEN WHERE OPCODE = 100012 AND "
                     "LISTTYPE = 0");
            for (q.Open(); !q.Eof(); q.Next())
                for (int i = 0; i < 3; ++i)
                    values.push_back(q.Field(i).AsInteger());
            q.Close();
        });
        return values;
    }
};

TEST_F(KensakuJyokenTest, FirstListingStoresTheEmptyRecordAndSortColumnsMapBothWays) {
    TDataListKensaku store;
    TDataKensakuRec rec;
    // Reading when no record exists yet stores an empty one, as Stored() then shows.
    ASSERT_TRUE(store.SelectRecord(rec));
    EXPECT_EQ(rec.OPCODE, 100012);
    EXPECT_EQ(rec.SORTCOL, 0);
    EXPECT_EQ(Stored(), (std::vector<int>{0, 0, 0}));

    // Grid column 3 (fiscal year) is stored as 2; reading maps it back.
    rec.SORTCOL = 3;
    rec.SORTTYPE = 1;
    rec.JYOKENUSE = 1; // not written by the sort-field update
    // Only the sort fields are written, so the stored JYOKENUSE stays 0 although rec has 1.
    ASSERT_TRUE(store.UpdateRecordSortField(rec));
    EXPECT_EQ(Stored(), (std::vector<int>{0, 2, 1}));
    TDataKensakuRec again;
    ASSERT_TRUE(store.SelectRecord(again));
    EXPECT_EQ(again.SORTCOL, 3);
    EXPECT_EQ(again.SORTTYPE, 1);

    rec.DATACODE = "AB";
    // The full update also writes the JYOKENUSE that was set before the sort-field update.
    ASSERT_TRUE(store.UpdateRecord(rec));
    ASSERT_TRUE(store.SelectRecord(again));
    EXPECT_EQ(again.JYOKENUSE, 1);
    EXPECT_EQ(again.DATACODE, "AB");

    // Grid columns 1 to 6 survive the round trip, while -1, 0 and 7 come back as 0.
    for (int grid = -1; grid <= 7; ++grid)
        EXPECT_EQ(GridSortCol(StoredSortCol(grid)), grid >= 1 && grid <= 6 ? grid : 0)
            << "grid column " << grid;
    // None of the steps above showed a message box.
    EXPECT_TRUE(BoxTexts().empty());
}

} // namespace
} // namespace shosei
