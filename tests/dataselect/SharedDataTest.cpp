// The mirror of a shared drive and acquiring shared data, against a real system database and real
// folders; the shared drive is a folder of the test's tree declared through SHOSEI_SHARED_DRIVES.
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuList.h"
#include "db/AccInfo.h"
#include "db/DM.h"
#include "db/FbQuery.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace shosei {
namespace {

// Runs against real system and user databases on the embedded engine. The shared root is
// drive/QvShare inside the test's temporary tree, and letter S is mapped to the drive folder
// through the environment.
class SharedDataTest : public test::AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        UseEmbeddedEngine();
        OpenSystemAndUserData();
        // ProductInfo is global, so its value is saved here and restored in TearDown, after the
        // share folder name is changed to QvShare.
        savedInfo = ProductInfo();
        ProductInfo().shareDir = "QvShare";
        root = tree.Sub("drive/QvShare");
        ForceDirectories(root);
        ::setenv("SHOSEI_SHARED_DRIVES", ("S=" + tree.Sub("drive")).c_str(), 1);
        // Marks the list under test as working on a shared drive, which every test here relies on.
        list.sharedDrive = true;
    }
    void TearDown() override {
        ::unsetenv("SHOSEI_SHARED_DRIVES");
        ProductInfo() = savedInfo;
        AccountingDbTest::TearDown();
    }

    // A data folder below the shared root: a data file with the given bytes and its information file.
    std::string DataFolder(const std::string& relative, const std::string& name, int gassan = 0,
                           int status = dsFree) {
        // Writes a data file whose bytes name its own relative folder, so a copy found elsewhere
        // shows where it came from. The folder's information file gets status, list name, company
        // name (name plus 社), year 3 and the April 2024 to March 2025 period. A nonzero gassan
        // marks consolidated data. Returns the absolute folder.
        const std::string folder = JoinPath(root, relative);
        tree.Write("drive/QvShare/" + relative + "/qvacc.fdb", "data of " + relative);
        TIniFile ini(TDataInfomation::IniFileName(folder));
        ini.WriteInteger("DATASTS", "STATUS", status);
        ini.WriteString("DATAINFO", "DATALISTNAME", name);
        ini.WriteString("DATAINFO", "SHOUGOU", name + "社");
        ini.WriteInteger("DATAINFO", "NENDO", 3);
        ini.WriteString("DATAINFO", "KISHU", "2024/04/01");
        ini.WriteString("DATAINFO", "KIMATU", "2025/03/31");
        ini.WriteInteger("DATAINFO", "GASSANKBN", gassan);
        ini.Save();
        return folder;
    }
    int Count(const std::string& sql) {
        int n = 0;
        // The count runs inside IBTransactionDEF through InTransaction, so a query left open
        // cannot survive the call.
        InTransaction(DM().IBTransactionDEF, [&] {
            TFbQuery q(DM().IBTransactionDEF);
            q.SetSQL(sql);
            q.Open();
            n = q.Field(0).AsInteger();
        });
        return n;
    }
    // Flattens the list in display order: a top row reads "folder:ENTTEXT" and each child reads
    // "folder:ROWNO:ENTTEXT", so order, numbering and names are checked in one comparison.
    static std::vector<std::string> Names(const TDataSentakuListCtl& l) {
        std::vector<std::string> names;
        for (const auto& r : l.DataList()) {
            names.push_back(ExtractFileName(r.Rec.PASNAME) + ":" + r.Rec.ENTTEXT);
            for (const auto& c : r.Children)
                names.push_back(ExtractFileName(c.PASNAME) + ":" + std::to_string(c.ROWNO) + ":" + c.ENTTEXT);
        }
        return names;
    }

    TAppInfoRec savedInfo;
    std::string root;
    TDataSentakuListCtl list;
};

// sv0001 is consolidated with sub-folders a (no data) and b. sv0003 holds no data file at all.
// They are created out of name order to show that the list sorts them itself.
TEST_F(SharedDataTest, RebuiltMirrorListsNamedDataSetsBeforeEmptyAreasWithTheirChildren) {
    DataFolder("sv0002", "ベータ");
    DataFolder("sv0001", "アルファ", 1);
    DataFolder("sv0001/b", "支店B");
    ForceDirectories(JoinPath(root, "sv0001/a")); // a sub-folder without data stays an empty area
    ForceDirectories(JoinPath(root, "sv0003"));

    // The rebuilt list puts named data sets first, ascending by folder. Children are numbered by
    // position: a is 1 and b is 2, and a data-less child is listed as 空き領域.
    ASSERT_TRUE(list.RebuildServerDataList(root, false, 2));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"sv0001:アルファ", "a:1:空き領域", "b:2:支店B",
                                                     "sv0002:ベータ", "sv0003:空き領域"}));
    // Reading the mirror back in the other order reverses only the named sets; sv0003 stays last.
    ASSERT_TRUE(list.ServerExecute(0, root, true, 2));
    EXPECT_EQ(Names(list), (std::vector<std::string>{"sv0002:ベータ", "sv0001:アルファ", "a:1:空き領域",
                                                     "b:2:支店B", "sv0003:空き領域"}))
        << "descending by name, the empty areas still last";
    // Only sv0001 and sv0002 have an information file carrying KISHU 2024-04-01. The empty sv0003
    // and the children are not counted, so the count is 2.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SERVERDATALIST WHERE DRIVELETTER='S' AND KISHU='2024-04-01'"), 2);

    // A drive that can no longer be read leaves the mirror as it was.
    std::filesystem::remove_all(tree.Sub("drive"));
    // With the drive gone the read fails with one box. The mirror keeps its 3 top rows (sv0001,
    // sv0002, sv0003) and its 2 children (a and b).
    EXPECT_FALSE(list.ServerExecute(1, root, false, 5));
    EXPECT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SERVERDATALIST WHERE DRIVELETTER='S'"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CHILD_SERVERDATALIST WHERE DRIVELETTER='S'"), 2);
    // The one expected box is cleared from the recorder once it has been checked.
    recorder->Clear();
}

// The new name is the largest mirrored svNNNN number plus the second argument. With nothing
// mirrored, 0 + 1 gives sv0001. After sv0001, sv0002 and data-x are mirrored, data-x is ignored,
// so 2 + 1 gives sv0003 and 2 + 2 gives sv0004.
TEST_F(SharedDataTest, NewFolderNameFollowsTheLargestMirroredSvFolderOfTheDrive) {
    EXPECT_EQ(list.GetNewServerFolderName(root, 1), "sv0001") << "nothing mirrored yet";
    for (const char* name : {"sv0001", "sv0002", "data-x"})
        ForceDirectories(JoinPath(root, name));
    ASSERT_TRUE(list.ServerExecute(1, root, false, 5));
    EXPECT_EQ(list.GetNewServerFolderName(root, 1), "sv0003");
    EXPECT_EQ(list.GetNewServerFolderName(root, 2), "sv0004");
    // Another group's larger name is not this group's.
    test::Exec(DM().IBDatabaseDEF,
               {"INSERT INTO SERVERDATALIST (GROUPID, DRIVELETTER, REC, PASNAME) VALUES (" +
                std::to_string(AppSettings().groupId + 1) + ", 'S', 9, '" + JoinPath(root, "sv0042") + "')"});
    // The sv0042 row belongs to the next group id, so this group's largest is still sv0002.
    EXPECT_EQ(list.GetNewServerFolderName(root, 1), "sv0003");
}

// The consolidated set's sub-folders become children numbered by their position among all
// sub-folders. first is 1, second has no data and is skipped, third keeps 3.
TEST_F(SharedDataTest, ConsolidatedDataSetAcquiresTheSubFoldersWithDataAsChildrenByPosition) {
    const std::string shared = DataFolder("sv0001", "合算", 1);
    DataFolder("sv0001/first", "本店");
    ForceDirectories(JoinPath(shared, "second")); // no data file
    DataFolder("sv0001/third", "支店");
    // Row REC 7 of this group points at the shared folder, with NETDRIVE set.
    test::Exec(DM().IBDatabaseDEF, {"INSERT INTO DATALIST (GROUPID, REC, NETDRIVE, PASNAME) VALUES (" +
                                    std::to_string(AppSettings().groupId) + ", 7, 1, '" + shared + "')"});
    TDataSentakuListCtl rows;
    TDataSentakuRec row;
    row.Rec.REC = 7;
    ASSERT_TRUE(rows.GetDataListRecord(false, row.Rec, true));
    // The local copy lives under the system folder, in the row's REC padded to four digits: 7
    // becomes 0007.
    ASSERT_EQ(row.Rec.LocalPath, JoinPath(AppSettings().systemFolder, "0007"));

    // A result of 1 means the data was acquired. The recorded boxes are printed if it fails.
    ASSERT_EQ(rows.AcquireSharedData(row, false), 1) << testing::PrintToString(BoxTexts());
    ASSERT_EQ(row.Children.size(), 2u);
    EXPECT_EQ(row.Children[0].ROWNO, 1);
    EXPECT_EQ(row.Children[1].ROWNO, 3);
    EXPECT_EQ(row.Children[1].ENTTEXT, "支店");
    // Acquiring sets KYOYULOCK on both children and on the parent row, and the parent is marked
    // GASSAN=1.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=7 AND ROWNO IN (1, 3) AND KYOYULOCK=1"),
              2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DATALIST WHERE REC=7 AND KYOYULOCK=1 AND GASSAN=1"), 1);
    std::string bytes;
    // The child's data file is copied into the matching local sub-folder with its bytes intact.
    // The data-less second folder is not created locally.
    ASSERT_TRUE(ReadWholeFile(JoinPath(row.Rec.LocalPath, "third/qvacc.fdb"), bytes));
    EXPECT_EQ(bytes, "data of sv0001/third");
    EXPECT_FALSE(DirectoryExists(JoinPath(row.Rec.LocalPath, "second")));
    // The shared row is mirrored to its drive.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM SERVERDATALIST WHERE DRIVELETTER='S' AND ENTTEXT='合算'"), 1);

    // Stored back: every hold released, the changes of a child in the shared child folder.
    tree.Write("sys/0007/third/qvacc.fdb", "changed here");
    // Storing copies the changed local file back into the shared child folder, removes the marker
    // file from the root and from each child folder, and sets KYOYULOCK back to 0 on both
    // children.
    ASSERT_EQ(rows.StoreSharedData(row, false), 1) << testing::PrintToString(BoxTexts());
    ASSERT_TRUE(ReadWholeFile(JoinPath(shared, "third/qvacc.fdb"), bytes));
    EXPECT_EQ(bytes, "changed here");
    for (const char* folder : {"", "first", "third"})
        EXPECT_FALSE(FileExists(JoinPath(JoinPath(shared, folder), kShareMarkerFile))) << folder;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM CHILD_DATALIST WHERE REC=7 AND KYOYULOCK=0"), 2);
}

// One child is written with status dsDamaged while the parent is fine.
TEST_F(SharedDataTest, DamagedSharedDataIsNeverCopiedNorHeld) {
    const std::string shared = DataFolder("sv0001", "合算", 1);
    DataFolder("sv0001/first", "本店", 0, dsDamaged);
    test::Exec(DM().IBDatabaseDEF, {"INSERT INTO DATALIST (GROUPID, REC, NETDRIVE, PASNAME) VALUES (" +
                                    std::to_string(AppSettings().groupId) + ", 7, 1, '" + shared + "')"});
    TDataSentakuListCtl rows;
    TDataSentakuRec row;
    row.Rec.REC = 7;
    ASSERT_TRUE(rows.GetDataListRecord(false, row.Rec, true));
    // A result of -1 refuses the whole acquisition with one box naming the damage. No hold marker
    // is left in the shared folder and no data file is copied locally.
    EXPECT_EQ(rows.AcquireSharedData(row, false), -1);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("共有サーバー上のデータが破損しているため"), std::string::npos);
    EXPECT_FALSE(FileExists(JoinPath(shared, kShareMarkerFile)));
    EXPECT_FALSE(FileExists(JoinPath(row.Rec.LocalPath, "qvacc.fdb")));
    recorder->Clear();
}

// The hold is written as a file in the shared folder, recording the computer, place, operator code
// and operator name of whoever acquired it.
TEST_F(SharedDataTest, AHoldIsClearedOnlyByItsOperatorOrOneWhoMayUseAllData) {
    const std::string shared = DataFolder("sv0001", "共有");
    // Operator codes are built from the group id times 10000, so group + 20 holds the data and
    // group + 30 is another operator of the same group.
    const int group = AppSettings().groupId * 10000;
    tree.Write("drive/QvShare/sv0001/qvshare.lock",
               "COMPUTER=gone\nPLACE=/elsewhere\nOPCODE=" + std::to_string(group + 20) +
                   "\nOPERATOR=田中\nPROCESS=1\n");
    AppSettings().opCode = group + 30;
    AppSettings().jobLevel = 1;
    // Job level 1 and a default SysDef leave this operator without the right to use all data.
    SysDef() = TSysDefRec{};
    TDataInfomation info;
    info.connectionKind = kConnectLocal;

    // Another operator without the right to all data: refused, told who holds it.
    EXPECT_EQ(info.ClearShareHold(shared, false), 0);
    // The refusal is recorded in lastShare. The box names both the holding computer and the
    // holding operator, and the hold file stays in place.
    EXPECT_EQ(info.lastShare.outcome, TShareOutcome::Refused);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("gone"), std::string::npos);
    EXPECT_NE(BoxTexts()[0].find("田中"), std::string::npos);
    EXPECT_TRUE(FileExists(JoinPath(shared, kShareMarkerFile)));

    // The operator who acquired it clears it; the shared folder then says it is stored.
    AppSettings().opCode = group + 20;
    // The holder's own code clears it: the result is 1, the file is removed, and the information
    // file then reads share status 1.
    EXPECT_EQ(info.ClearShareHold(shared, false), 1);
    EXPECT_FALSE(FileExists(JoinPath(shared, kShareMarkerFile)));
    ASSERT_EQ(info.ReadIniFile(shared), 1);
    EXPECT_EQ(info.Rec().shareStatus, 1);
    recorder->Clear();
}

} // namespace
} // namespace shosei
