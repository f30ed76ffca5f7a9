// The data list store against a real system database.
#include "dataselect/DataSentakuList.h"
#include "dataselect/DataInfomation.h"
#include "db/DM.h"
#include "db/FbQuery.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace shosei {
namespace {

// The group made current in SetUp; every listing, update and delete below is expected to reach
// rows of this group only.
constexpr int kGroup = 1;
// Rows of this group share REC numbers, names and folders with kGroup rows, so an expectation
// fails if a group-1 operation reads or changes them.
constexpr int kOtherGroup = 2;

// Each test runs on the accounting database that AccountingDbTest provides; the helpers write and
// read rows with plain SQL, so expectations check the stored tables rather than the control's own
// view.
class DataSentakuListTest : public test::AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        UseEmbeddedEngine();
        // The current group is set before the system and user data are opened; every group-1-only
        // expectation relies on it.
        AppSettings().groupId = kGroup;
        OpenSystemAndUserData();
        // The tests treat RECs up to this count as permanent slots, which deletion keeps, and
        // higher RECs as added areas, which deletion removes and renumbering closes up.
        ProductInfo().dataListCnt = 120;
    }

    // A DATALIST row; an empty name is a free slot.
    void Row(int group, int rec, const std::string& name, const std::string& pas, int nendo = 0,
             const std::string& kishu = "NULL", int gassan = 0, int verMajor = 0,
             const std::string& code = "") {
        // Text arguments go between quotes unescaped, so they must not contain a single quote;
        // kishu is spliced in raw as a quoted date literal or NULL and fills both KISHU and
        // KIMATU; SHOUGOU is the name plus 社, e.g. アルファ gives アルファ社.
        test::Exec(
            DM().IBDatabaseDEF,
            {"INSERT INTO DATALIST (GROUPID, REC, ENTTEXT, SHOUGOU, PASNAME, NENDO, KISHU, KIMATU, GASSAN, "
             "VER_MAJOR, DATACODE) VALUES (" +
             std::to_string(group) + ", " + std::to_string(rec) + ", '" + name + "', '" +
             (name.empty() ? "" : name + "社") + "', '" + pas + "', " + std::to_string(nendo) + ", " + kishu +
             ", " + kishu + ", " + std::to_string(gassan) + ", " + std::to_string(verMajor) + ", '" + code +
             "')"});
    }
    void Child(int group, int rec, int rowNo, const std::string& name, const std::string& pas) {
        // Writes the child row directly, without the control, so tests can plant children the
        // control must leave alone or discard.
        test::Exec(DM().IBDatabaseDEF,
                   {"INSERT INTO CHILD_DATALIST (GROUPID, REC, ROWNO, ENTTEXT, PASNAME) VALUES (" +
                    std::to_string(group) + ", " + std::to_string(rec) + ", " + std::to_string(rowNo) +
                    ", '" + name + "', '" + pas + "')"});
    }
    // Reads column 0 of the first row as an integer inside the default transaction; meant for
    // COUNT(*) queries, which always return one row.
    int Count(const std::string& sql) {
        TFbQuery q(DM().IBTransactionDEF);
        int n = 0;
        InTransaction(DM().IBTransactionDEF, [&] {
            q.SetSQL(sql);
            q.Open();
            n = q.Field(0).AsInteger();
            q.Close();
        });
        return n;
    }
    std::string Text(const std::string& sql) {
        TFbQuery q(DM().IBTransactionDEF);
        std::string t;
        InTransaction(DM().IBTransactionDEF, [&] {
            q.SetSQL(sql);
            q.Open();
            t = q.Eof() ? "<none>" : q.Field(0).AsString();
            q.Close();
        });
        return t;
    }
    // No failure was reported to the user.
    void TearDown() override {
        // Captured box texts are printed with the failure, so the message that was shown can be
        // read.
        EXPECT_TRUE(BoxTexts().empty()) << testing::PrintToString(BoxTexts());
        AccountingDbTest::TearDown();
    }
    // Collects REC in list order, so one equality check covers both which rows appear and their
    // order.
    static std::vector<int> Recs(const TDataSentakuListCtl& list) {
        std::vector<int> recs;
        for (const auto& r : list.DataList())
            recs.push_back(r.Rec.REC);
        return recs;
    }

    // Five slots of this group and a look-alike of another group that must never show or change.
    void FillStandardList() {
        // Rows 3 and 5 share the name アルファ with years 5 and 7; the named rows also differ in start
        // date, version and code, so each sort kind gives a distinct order.
        Row(kGroup, 1, "ベータ", "/d/DATA/0001", 3, "'2023-04-01'", 0, 2, "B");
        // Free slots 2 and 4 have folders zz and aa, the reverse of their REC order, so a sort by
        // folder and a sort by REC place them differently.
        Row(kGroup, 2, "", "/d/DATA/zz");
        Row(kGroup, 3, "アルファ", "/d/DATA/0003", 5, "'2021-04-01'", 1, 3, "C");
        Row(kGroup, 4, "", "/d/DATA/aa");
        Row(kGroup, 5, "アルファ", "/d/DATA/0005", 7, "'2022-04-01'", 0, 1, "A");
        // Same REC and folder as row 1 of kGroup, with the name of rows 3 and 5.
        Row(kOtherGroup, 1, "アルファ", "/d/DATA/0001", 9, "'2020-04-01'");
        Row(kOtherGroup, 6, "", "/d/DATA/00");
    }
};

TEST_F(DataSentakuListTest, ListingOrdersByKindWithFreeSlotsLast) {
    FillStandardList();
    // Expected orders: kind 1 is REC with free slots mixed in; 2 is name, later year first on a
    // tie in either direction; 3 is year (3,5,7); 4 is start date (2021,2022,2023); 5 is folder; 6
    // is code (A,B,C); 7 is version (3,2,1 descending). Apart from kind 1, free slots follow the
    // named rows, ordered by folder under kind 5 and by REC otherwise, in the chosen direction.
    struct Case {
        int sortKind;
        bool descending;
        std::vector<int> recs;
    } cases[] = {
        {1, false, {1, 2, 3, 4, 5}}, {1, true, {5, 4, 3, 2, 1}},
        {2, false, {5, 3, 1, 2, 4}}, // same name: the later year first
        {2, true, {1, 5, 3, 4, 2}},  {3, false, {1, 3, 5, 2, 4}},
        {4, false, {3, 5, 1, 2, 4}}, {5, false, {1, 3, 5, 4, 2}}, // free slots by folder: aa before zz
        {5, true, {5, 3, 1, 2, 4}},  {6, false, {5, 1, 3, 2, 4}},
        {7, true, {3, 1, 5, 4, 2}},
    };
    // One control serves all cases, so each Execute has to rebuild the list rather than add to it.
    TDataSentakuListCtl list;
    for (const Case& c : cases) {
        ASSERT_TRUE(list.Execute(false, c.sortKind, c.descending));
        EXPECT_EQ(Recs(list), c.recs) << "sort kind " << c.sortKind << (c.descending ? " descending" : "");
        for (const auto& r : list.DataList())
            EXPECT_EQ(r.Rec.GROUPID, kGroup);
    }
}

TEST_F(DataSentakuListTest, FiltersAndRefusedSortKinds) {
    FillStandardList();
    TDataSentakuListCtl list;
    struct Case {
        int nameFilter;
        int nendo;
        std::string shougou;
        int sortKind;
        std::vector<int> recs;
    } cases[] = {
        {TDataSentakuListCtl::kNamedRows, 0, "", 1, {1, 3, 5}},
        {TDataSentakuListCtl::kFreeSlots, 0, "", 1, {2, 4}},
        {TDataSentakuListCtl::kFreeSlots, 0, "", 5, {4, 2}},
        {TDataSentakuListCtl::kAllRows, 5, "", 1, {3}},
        {TDataSentakuListCtl::kAllRows, 0, "アルファ社", 2, {5, 3}},
        {TDataSentakuListCtl::kAllRows, 0, "' OR 1=1 --", 1, {}},
    };
    // Filters persist on the control, so each case sets all three. kFreeSlots with kind 5 gives
    // 4,2 by folder; year 5 keeps only row 3; アルファ社 matches rows 3 and 5 in name order; a value
    // with a quote and an SQL comment matches nothing and shows no error box.
    for (const Case& c : cases) {
        list.nameFilter = c.nameFilter;
        list.nendoFilter = c.nendo;
        list.shougouFilter = c.shougou;
        ASSERT_TRUE(list.Execute(false, c.sortKind, false));
        EXPECT_EQ(Recs(list), c.recs)
            << "filter " << c.nameFilter << " nendo " << c.nendo << " " << c.shougou;
    }
    // Sort kinds outside 1 to 7 throw std::invalid_argument; the last case's filters are still set
    // here.
    for (int kind : {0, -1, 8})
        EXPECT_THROW(list.Execute(false, kind, false), std::invalid_argument) << kind;
}

TEST_F(DataSentakuListTest, ListedRowsCarryValuesChildrenAndLocalPaths) {
    FillStandardList();
    // Row 5 becomes a network-drive, share-locked row to test both its local path and the
    // acquired-share filter.
    test::Exec(DM().IBDatabaseDEF, {"UPDATE DATALIST SET NETDRIVE=1, KYOYULOCK=1 WHERE GROUPID=1 AND REC=5"});
    Child(kGroup, 3, 2, "支店B", "/d/DATA/0003/b");
    // Children are inserted with ROWNO 2 before 1 to check that they come back ordered by ROWNO;
    // the group-2 child under the same REC must not appear.
    Child(kGroup, 3, 1, "支店A", "/d/DATA/0003/a");
    Child(kOtherGroup, 3, 1, "他", "/d/DATA/0003/x");
    TDataSentakuListCtl list;
    ASSERT_TRUE(list.Execute(false, 1, false));
    // Sort kind 1 orders by REC, so index 2 is row 3 and index 4 is row 5.
    const TDataSentakuRec& r3 = list.DataList()[2];
    EXPECT_EQ(r3.Rec.ENTTEXT, "アルファ");
    EXPECT_EQ(r3.Rec.SHOUGOU, "アルファ社");
    EXPECT_EQ(r3.Rec.KISHU, (TDate{2021, 4, 1}));
    EXPECT_EQ(r3.Rec.VER_MAJOR, 3);
    EXPECT_EQ(r3.Rec.DATACODE, "C");
    // Without a network drive the local path is the registered folder itself.
    EXPECT_EQ(r3.Rec.LocalPath, "/d/DATA/0003");
    ASSERT_EQ(r3.ChildCount, 2);
    EXPECT_EQ(r3.Children[0].PASNAME, "/d/DATA/0003/a");
    // The display text is the row number as two digits, a space, then the name.
    EXPECT_EQ(r3.Children[0].DispText, "01 支店A");
    EXPECT_EQ(r3.Children[1].ROWNO, 2);
    EXPECT_EQ(list.ChildCount(), 2);
    const TDataSentakuRec& r5 = list.DataList()[4];
    EXPECT_EQ(r5.Rec.NETDRIVE, 1);
    // For a network-drive row the local path is the system folder joined with 0005 instead of
    // PASNAME.
    EXPECT_EQ(r5.Rec.LocalPath, JoinPath(AppSettings().systemFolder, "0005"));
    // The shared-data switch answers at once with nothing; local kind honours the acquired-share filter.
    ASSERT_TRUE(list.Execute(true, 1, false));
    // Row 5, the only one with KYOYULOCK set, drops out; free slots stay.
    EXPECT_EQ(Recs(list), (std::vector<int>{1, 2, 3, 4}));
    // Under connection kind 1 the same call lists all five rows, row 5 included.
    list.connectionKind = 1;
    ASSERT_TRUE(list.Execute(true, 1, false));
    EXPECT_EQ(list.DataCount(), 5) << "the server kinds ignore the acquired-share filter";
}

TEST_F(DataSentakuListTest, UpdatingAndEmptyingTouchOnlyTheGroup) {
    FillStandardList();
    Child(kGroup, 1, 1, "子", "/d/DATA/0001/c");
    Child(kOtherGroup, 1, 1, "他の子", "/d/DATA/0001/c");
    TDataSentakuListCtl list;
    TDataListRec rec;
    rec.REC = 1;
    // The first argument false selects the row by the REC already set in rec, rather than by
    // folder.
    ASSERT_TRUE(list.GetDataListRecord(false, rec, true));
    EXPECT_EQ(rec.ENTTEXT, "ベータ");
    rec.ENTTEXT = "ガンマ";
    rec.DATALOCK = 10;
    // Only group 1's REC 1 is renamed; group 2's row with the same REC keeps アルファ.
    ASSERT_TRUE(list.UpdateDataListRecord(rec, true));
    EXPECT_EQ(Text("SELECT ENTTEXT FROM DATALIST WHERE GROUPID=1 AND REC=1"), "ガンマ");
    EXPECT_EQ(Text("SELECT ENTTEXT FROM DATALIST WHERE GROUPID=2 AND REC=1"), "アルファ");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CHILD_DATALIST"), 2) << "a named row keeps its children";

    TDataListRec empty;
    // InitDataListRec gives an emptied record that keeps the folder; writing it turns row 1 back
    // into a free slot.
    TDataSentakuListCtl::InitDataListRec(empty, rec.PASNAME);
    empty.REC = 1;
    ASSERT_TRUE(list.UpdateDataListRecord(empty, true));
    EXPECT_EQ(Text("SELECT ENTTEXT FROM DATALIST WHERE GROUPID=1 AND REC=1"), "");
    // Emptying a row deletes its group's children, while the group-2 child of REC 1 stays.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CHILD_DATALIST WHERE GROUPID=1"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CHILD_DATALIST WHERE GROUPID=2"), 1);

    TDataListRec blank;
    blank.REC = 1;
    // PASNAME is an ASCII space followed by an ideographic space; the update returns false, and
    // TearDown shows it does so without a message box.
    blank.PASNAME = " 　";
    EXPECT_FALSE(list.UpdateDataListRecord(blank, true)) << "a blank folder is never written";
}

TEST_F(DataSentakuListTest, ChildRowsInsertUpdateAndDelete) {
    FillStandardList();
    TDataSentakuListCtl list;
    TDataListRec child;
    child.REC = 3;
    // A nonzero ROWNO sends the update to CHILD_DATALIST under parent REC 3; the first call
    // inserts the child and the second, with the same key, overwrites it, so one row remains.
    child.ROWNO = 1;
    child.GASSAN = 10;
    child.PASNAME = "/d/DATA/0003/a";
    child.ENTTEXT = "一";
    ASSERT_TRUE(list.UpdateDataListRecord(child, true));
    child.ENTTEXT = "二";
    ASSERT_TRUE(list.UpdateDataListRecord(child, true));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CHILD_DATALIST WHERE GROUPID=1 AND REC=3"), 1);
    EXPECT_EQ(Text("SELECT ENTTEXT FROM CHILD_DATALIST WHERE GROUPID=1 AND REC=3 AND ROWNO=1"), "二");
    // A group-2 child with the same REC, ROWNO and folder checks that reading and deleting stay
    // within the group.
    Child(kOtherGroup, 3, 1, "他", "/d/DATA/0003/a");

    TDataSentakuRec parent;
    parent.Rec.REC = 3;
    ASSERT_TRUE(list.GetDataListRecord(false, parent.Rec, true));
    // Children load for a parent already read by GetDataListRecord; only the group-1 child is
    // returned.
    ASSERT_TRUE(list.GetDataListChildRecord(parent));
    ASSERT_EQ(parent.ChildCount, 1);
    EXPECT_EQ(parent.Children[0].ENTTEXT, "二");

    ASSERT_TRUE(list.DeleteDataListRecord(child, true));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CHILD_DATALIST WHERE GROUPID=1"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CHILD_DATALIST WHERE GROUPID=2"), 1);
}

TEST_F(DataSentakuListTest, DeletingKeepsPermanentSlotsAndOtherGroups) {
    Row(kGroup, 7, "恒久", "/d/DATA/0007");
    Row(kGroup, 121, "追加", "/d/DATA/0121");
    Row(kOtherGroup, 121, "他", "/d/DATA/0121");
    Child(kGroup, 121, 1, "子", "/d/DATA/0121/c");
    TDataSentakuListCtl list;
    // REC 7 lies within dataListCnt and REC 121 above it.
    for (int rec : {7, 121}) {
        TDataListRec r;
        r.REC = rec;
        ASSERT_TRUE(list.GetDataListRecord(false, r, true));
        ASSERT_TRUE(list.DeleteDataListRecord(r, true));
    }
    // Permanent slot 7 survives deletion as a row, while added area 121 is removed along with its
    // child; group 2's REC 121 stays.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DATALIST WHERE GROUPID=1 AND REC=7"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DATALIST WHERE GROUPID=1 AND REC=121"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DATALIST WHERE GROUPID=2 AND REC=121"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CHILD_DATALIST"), 0);
}

TEST_F(DataSentakuListTest, ServerKindsInsertAndRenumberAddedAreas) {
    // Group 1 has permanent slot 1 and added areas 121 to 123.
    for (int rec : {1, 121, 122, 123})
        Row(kGroup, rec, "D" + std::to_string(rec), "/s/" + std::to_string(rec));
    Row(kOtherGroup, 125, "他", "/s/other");
    // Distributed data sets under 123 and 121, and another group's under 123.
    Child(kGroup, 123, 1, "子1", "/s/123/a");
    Child(kGroup, 123, 2, "子2", "/s/123/b");
    Child(kGroup, 121, 1, "子0", "/s/121/a");
    Child(kOtherGroup, 123, 1, "他の子", "/s/other/a");
    TDataSentakuListCtl list;
    list.connectionKind = 1;
    // Yields 124, above group 1's highest REC 123 and below group 2's REC 125, so only this
    // group's RECs count.
    EXPECT_EQ(list.GetDataFolderName(1), 124);
    TDataListRec r;
    r.REC = 122;
    ASSERT_TRUE(list.GetDataListRecord(false, r, true));
    // Deleting added area 122 leaves a gap between 121 and 123.
    ASSERT_TRUE(list.DeleteDataListRecord(r, true));
    // A child left under the freed number by an earlier fault belongs to nobody.
    Child(kGroup, 122, 1, "迷子", "/s/122/a");
    // Renumbering closes the gap: row 123 moves to 122 with its folder and children, and the
    // planted 迷子 child no longer sits under 122.
    list.RenumberDataList();
    EXPECT_EQ(Text("SELECT LIST(REC) FROM (SELECT REC FROM DATALIST WHERE GROUPID=1 ORDER BY REC)"),
              "1,121,122");
    EXPECT_EQ(Text("SELECT PASNAME FROM DATALIST WHERE GROUPID=1 AND REC=122"), "/s/123");
    EXPECT_EQ(Text("SELECT REC FROM DATALIST WHERE GROUPID=2"), "125");
    // The children moved with their parent; the other rows' children stayed.
    EXPECT_EQ(Text("SELECT LIST(ENTTEXT) FROM (SELECT ENTTEXT FROM CHILD_DATALIST WHERE GROUPID=1 AND "
                   "REC=122 ORDER BY ROWNO)"),
              "子1,子2");
    // No child remains under the old number 123.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CHILD_DATALIST WHERE GROUPID=1 AND REC=123"), 0);
    EXPECT_EQ(Text("SELECT ENTTEXT FROM CHILD_DATALIST WHERE GROUPID=1 AND REC=121"), "子0");
    EXPECT_EQ(Text("SELECT ENTTEXT FROM CHILD_DATALIST WHERE GROUPID=2 AND REC=123"), "他の子");

    TDataListRec added;
    added.PASNAME = "/s/new";
    added.ENTTEXT = "新規";
    added.KISHU = TDate{2024, 4, 1};
    // Insert assigns the next REC after renumbering, 123, and writes it back into added.
    ASSERT_TRUE(list.InsertDataListRecord(added, true));
    EXPECT_EQ(added.REC, 123);
    EXPECT_EQ(Text("SELECT KISHU FROM DATALIST WHERE GROUPID=1 AND REC=123"), "2024/04/01");
    // The folder match ignores case, and a folder registered only in group 2 does not count.
    EXPECT_TRUE(list.IsDataPathToroku("/S/NEW"));
    EXPECT_FALSE(list.IsDataPathToroku("/s/other"));
    EXPECT_EQ(list.GetRecByPasName("/s/new"), 123);
}

TEST_F(DataSentakuListTest, DataPlacesUseTheirOwnTable) {
    // DATALIST_EX rows also carry DATAPLACEREC: place 3 has one row in each group, place 4 one in
    // group 1.
    test::Exec(DM().IBDatabaseDEF, {"INSERT INTO DATALIST_EX (DATAPLACEREC, GROUPID, REC, ENTTEXT, PASNAME) "
                                    "VALUES (3, 1, 1, 'EX3', '/e3/1')",
                                    "INSERT INTO DATALIST_EX (DATAPLACEREC, GROUPID, REC, ENTTEXT, PASNAME) "
                                    "VALUES (4, 1, 1, 'EX4', '/e4/1')",
                                    "INSERT INTO DATALIST_EX (DATAPLACEREC, GROUPID, REC, ENTTEXT, PASNAME) "
                                    "VALUES (3, 2, 1, 'EX3 other', '/e3/1')"});
    Row(kGroup, 1, "標準", "/d/1");
    TDataSentakuListCtl list;
    // Under connection kind 0 the place request is ignored and place 0 remains.
    list.SetDataPlace(3);
    EXPECT_EQ(list.DataPlace(), 0) << "a local installation has only the standard place";
    list.connectionKind = 1;
    // Under connection kind 1, place 3 makes the control read and write DATALIST_EX.
    list.SetDataPlace(3);
    EXPECT_STREQ(list.TableName(), "DATALIST_EX");
    ASSERT_TRUE(list.Execute(false, 1, false));
    // Only the place-3, group-1 row is listed; DATALIST's row 標準 is not.
    ASSERT_EQ(list.DataCount(), 1);
    EXPECT_EQ(list.DataList()[0].Rec.ENTTEXT, "EX3");
    TDataListRec r = list.DataList()[0].Rec;
    r.ENTTEXT = "EX3 new";
    ASSERT_TRUE(list.UpdateDataListRecord(r, true));
    // The update changed only the place-3, group-1 row; EX3 other and EX4 are unchanged.
    EXPECT_EQ(Text("SELECT LIST(ENTTEXT, '|') FROM (SELECT ENTTEXT FROM DATALIST_EX ORDER BY DATAPLACEREC, "
                   "GROUPID)"),
              "EX3 new|EX3 other|EX4");
}

TEST_F(DataSentakuListTest, SharedPathsAndFoldersOfWorkingCopies) {
    Row(kGroup, 7, "共有", "/net/share/a b");
    Row(kOtherGroup, 7, "他", "/net/other");
    // Row 7 of group 1 becomes network-drive and share-locked; group 2 also has a REC 7.
    test::Exec(DM().IBDatabaseDEF, {"UPDATE DATALIST SET NETDRIVE=1, KYOYULOCK=1 WHERE GROUPID=1 AND REC=7"});
    TDataSentakuListCtl list;
    std::string share;
    int netDrive = -1, kyoyuLock = -1;
    // A blank path is refused.
    EXPECT_FALSE(list.ConvLocalPathToSharePath(" ", share, netDrive, kyoyuLock));

    const std::string copy = "/work copy/DATA/0007";
    // The working copy's DATA/0007 tail leads to REC 7 of group 1, so the share path, with its
    // blank, and both flags come from that row.
    ASSERT_TRUE(list.ConvLocalPathToSharePath(copy, share, netDrive, kyoyuLock));
    EXPECT_EQ(share, "/net/share/a b");
    EXPECT_EQ(netDrive, 1);
    EXPECT_EQ(kyoyuLock, 1);

    // Under connection kinds 1 and 2 the path is returned unchanged and both flags are cleared.
    for (int kind : {1, 2}) {
        list.connectionKind = kind;
        ASSERT_TRUE(list.ConvLocalPathToSharePath(copy, share, netDrive, kyoyuLock));
        EXPECT_EQ(share, copy);
        EXPECT_EQ(netDrive, 0);
        EXPECT_EQ(kyoyuLock, 0);
    }
    // Kind 0 is restored for the folder lookups that follow.
    list.connectionKind = 0;

    // The working copy of row 7 lies in the system folder; its row is found by that folder.
    TDataListRec byFolder;
    byFolder.LocalPath = JoinPath(AppSettings().systemFolder, "0007");
    // The call still succeeds when no row is found.
    ASSERT_TRUE(list.GetDataListRecord(true, byFolder, true));
    EXPECT_EQ(byFolder.REC, 0) << "the system folder has no DATA component";
    const std::string dataCopy = "/home/x y/DATA/0007";
    TDataSentakuRec chosen;
    // Returns 1 and fills chosen when a row is found; returns 0 and leaves REC 0 when not.
    ASSERT_EQ(list.GetSentakuRecFromPath(dataCopy, chosen), 1);
    EXPECT_EQ(chosen.Rec.REC, 7);
    EXPECT_EQ(chosen.Rec.ENTTEXT, "共有");
    EXPECT_EQ(list.GetSentakuRecFromPath("/home/nothing", chosen), 0);
    EXPECT_EQ(chosen.Rec.REC, 0);
}

TEST_F(DataSentakuListTest, RowByRegisteredFolderWithBlanks) {
    Row(kGroup, 9, "空白", "/d/My Data/DATA/0009");
    Row(kOtherGroup, 9, "他", "/d/My Data/DATA/0009");
    TDataSentakuListCtl list;
    TDataListRec r;
    // The folder lookup finds the registered PASNAME despite its blank, and picks the group-1 row
    // over group 2's identical folder.
    r.LocalPath = "/d/My Data/DATA/0009";
    ASSERT_TRUE(list.GetDataListRecord(true, r, true));
    EXPECT_EQ(r.REC, 9);
    EXPECT_EQ(r.ENTTEXT, "空白");
    r = {};
    r.LocalPath = "/d/none/DATA/0010";
    // With no matching row the call still succeeds and leaves a default record: REC 0, NENDO 1,
    // and PASNAME set to the path that was looked up.
    ASSERT_TRUE(list.GetDataListRecord(true, r, true));
    EXPECT_EQ(r.REC, 0);
    EXPECT_EQ(r.NENDO, 1);
    EXPECT_EQ(r.PASNAME, "/d/none/DATA/0010");
}

TEST_F(DataSentakuListTest, RowFromDataInformation) {
    TDataInfomationRec info;
    info.dataName = "名前";
    info.code = "X1";
    info.shougou = "株式会社㈱";
    info.nendo = 12;
    // Dates arrive as year/month/day text and are stored as TDate.
    info.kishu = "2023/04/01";
    info.kimatu = "2024/03/31";
    // dataKbn maps to DATATYPE, and gassanKbn maps to GASSAN.
    info.dataKbn = 3;
    info.verMajor = 4;
    info.verText = "25版";
    info.updateLock = 1;
    info.gassanKbn = 1;
    TDataListRec r;
    // YOBI1 has no source field in the information record, so it must keep its value.
    r.YOBI1 = "keep";
    TDataSentakuListCtl::SetDataListRecFromInfo(info, r);
    EXPECT_EQ(r.ENTTEXT, "名前");
    EXPECT_EQ(r.DATACODE, "X1");
    EXPECT_EQ(r.SHOUGOU, "株式会社㈱");
    EXPECT_EQ(r.KISHU, (TDate{2023, 4, 1}));
    EXPECT_EQ(r.KIMATU, (TDate{2024, 3, 31}));
    EXPECT_EQ(r.DATATYPE, 3);
    EXPECT_EQ(r.VER_TEXT, "25版");
    EXPECT_EQ(r.UPDATE_LOCK, 1);
    EXPECT_EQ(r.GASSAN, 1);
    EXPECT_EQ(r.YOBI1, "keep");
}

} // namespace
} // namespace shosei
