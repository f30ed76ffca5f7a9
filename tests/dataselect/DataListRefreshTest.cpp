// Refreshing data-list rows from their data folders (the connection kind LOCAL) against real databases:
// a parent and its children are written together or not at all, a damage mark comes only from a
// verification that found damage, and a shared row without its working copy keeps its registration.
#include "dataselect/DataListRefresh.h"
#include "dataselect/DataInfomation.h"
#include "dataselect/DataSentakuList.h"
#include "dataselect/DataVerify.h"
#include "db/DM.h"
#include "db/FbQuery.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace shosei {
namespace {

constexpr int kGroup = 1;

class DataListRefreshTest : public test::AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        UseEmbeddedEngine();
        AppSettings().groupId = kGroup;
        OpenSystemAndUserData();
        ProductInfo().dataListCnt = 120;
        DM().dataDamageCheck = VerifyData;
        info.connectionKind = kConnectLocal;
    }

    // A data set in the folder; a consolidated one (kind 1) takes its children from its sub-folders.
    static void DataSet(const std::string& folder, const std::string& name, int gassan = 0) {
        const std::string file = JoinPath(folder, TDM::kUserDbFile);
        test::MakeUserDatabase(file);
        test::ExecOn(file, {"INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, ENTTEXT, SHOUGOU, NENDO, KISHU, "
                            "KIMATU) VALUES (1, 1, 1, '" +
                                name + "', '" + name + "社', 5, '2024-04-01', '2025-03-31')",
                            "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT) VALUES ('基本設定', "
                            "'合算データ区分', '整数', '" +
                                std::to_string(gassan) + "')"});
    }
    static void Garbage(const std::string& folder) {
        std::filesystem::create_directories(folder);
        std::ofstream(JoinPath(folder, TDM::kUserDbFile), std::ios::binary) << std::string(32768, '\x5a');
    }
    void Row(int rec, const std::string& name, const std::string& pas, int gassan = 0, int netDrive = 0) {
        test::Exec(DM().IBDatabaseDEF,
                   {"INSERT INTO DATALIST (GROUPID, REC, ENTTEXT, SHOUGOU, PASNAME, NENDO, GASSAN, NETDRIVE) "
                    "VALUES (1, " +
                    std::to_string(rec) + ", '" + name + "', '" + name + "社', '" + pas + "', 1, " +
                    std::to_string(gassan) + ", " + std::to_string(netDrive) + ")"});
    }
    void Child(int rec, int rowNo, const std::string& name, const std::string& pas) {
        test::Exec(DM().IBDatabaseDEF,
                   {"INSERT INTO CHILD_DATALIST (GROUPID, REC, ROWNO, ENTTEXT, PASNAME) "
                    "VALUES (1, " +
                    std::to_string(rec) + ", " + std::to_string(rowNo) + ", '" + name + "', '" + pas + "')"});
    }
    std::string Text(const std::string& sql) {
        std::string t;
        InTransaction(DM().IBTransactionDEF, [&] {
            TFbQuery q(DM().IBTransactionDEF);
            q.SetSQL(sql);
            q.Open();
            t = q.Eof() ? "<none>" : q.Field(0).AsString();
            q.Close();
        });
        return t;
    }
    std::string ParentName(int rec) {
        return Text("SELECT ENTTEXT FROM DATALIST WHERE GROUPID=1 AND REC=" + std::to_string(rec));
    }
    std::string ChildNames(int rec) {
        return Text("SELECT LIST(ENTTEXT) FROM (SELECT ENTTEXT FROM CHILD_DATALIST WHERE GROUPID=1 AND REC=" +
                    std::to_string(rec) + " ORDER BY ROWNO)");
    }
    // The listed row of a slot.
    TDataSentakuRec& Listed(int rec) {
        EXPECT_TRUE(list.Execute(false, 1, false));
        for (TDataSentakuRec& row : list.DataList())
            if (row.Rec.REC == rec) return row;
        ADD_FAILURE() << "no row " << rec;
        return list.DataList().at(0);
    }

    TDataSentakuListCtl list;
    TDataInfomation info;
};

TEST_F(DataListRefreshTest, ParentAndChildrenAreWrittenTogetherOrNotAtAll) {
    const std::string parent = tree.Sub("data/0005");
    DataSet(parent, "連結本社", 1);
    DataSet(JoinPath(parent, "01"), "支店A");
    DataSet(JoinPath(parent, "02"), "支店B");
    Row(5, "旧名", parent, 1);
    Child(5, 1, "旧子", JoinPath(parent, "01"));
    // The database refuses the second child's row, after the parent row and the first child have been
    // written.
    test::Exec(DM().IBDatabaseDEF,
               {"ALTER TABLE CHILD_DATALIST ADD CONSTRAINT CK_REFUSED_CHILD CHECK (ENTTEXT <> '支店B')"});

    TDataSentakuRec& row = Listed(5);
    ASSERT_EQ(row.ChildCount, 1);
    EXPECT_THROW(RefreshDataListRow(list, info, row), std::exception);
    EXPECT_EQ(ParentName(5), "旧名");
    EXPECT_EQ(ChildNames(5), "旧子");
    EXPECT_EQ(row.Rec.ENTTEXT, "旧名");
    ASSERT_EQ(row.Children.size(), 1u);
    EXPECT_EQ(row.Children[0].ENTTEXT, "旧子");

    test::Exec(DM().IBDatabaseDEF, {"ALTER TABLE CHILD_DATALIST DROP CONSTRAINT CK_REFUSED_CHILD"});
    TDataSentakuRec& again = Listed(5);
    RefreshDataListRow(list, info, again);
    EXPECT_EQ(ParentName(5), "連結本社");
    EXPECT_EQ(ChildNames(5), "支店A,支店B");
    EXPECT_EQ(again.Rec.ENTTEXT, "連結本社");
    EXPECT_EQ(again.ChildCount, 2);
}

TEST_F(DataListRefreshTest, OnlyAVerificationThatFoundDamageMarksARow) {
    const std::string first = tree.Sub("data/0002"), second = tree.Sub("data/0003");
    Garbage(first);
    Garbage(second);
    Row(2, "壊れた", first);
    Row(3, "読めない", second);

    // The opening fails and the verification it runs finds the damage.
    TDataSentakuRec& damaged = Listed(2);
    RefreshDataListRow(list, info, damaged);
    EXPECT_EQ(damaged.Rec.DATA_STATUS, kDataStatusDamaged);
    EXPECT_EQ(Text("SELECT DATA_STATUS FROM DATALIST WHERE GROUPID=1 AND REC=2"), "1");

    // The operator turned the check off: the next unreadable data set is not verified, and an earlier
    // row's damage says nothing about it.
    DM().damageCheckSetting = [] { return 0; };
    TDataSentakuRec& unread = Listed(3);
    RefreshDataListRow(list, info, unread);
    EXPECT_EQ(unread.Rec.DATA_STATUS, 0);
    EXPECT_EQ(unread.Rec.ENTTEXT, "読めない");
    EXPECT_EQ(Text("SELECT DATA_STATUS FROM DATALIST WHERE GROUPID=1 AND REC=3"), "0");
    EXPECT_EQ(ParentName(3), "読めない");
}

TEST_F(DataListRefreshTest, SharedRowWithoutItsWorkingCopyKeepsItsRegistration) {
    // Shared data not fetched to this computer: the working copy (system folder/0007) is not here.
    Row(7, "共有データ", tree.Sub("share/0007"), 0, 1);
    // A data set of this computer whose folder has gone is emptied.
    Row(8, "消えた", tree.Sub("data/0008"));

    RefreshDataListRow(list, info, Listed(7));
    EXPECT_EQ(ParentName(7), "共有データ");
    EXPECT_EQ(Text("SELECT PASNAME FROM DATALIST WHERE GROUPID=1 AND REC=7"), tree.Sub("share/0007"));
    RefreshDataListRow(list, info, Listed(8));
    EXPECT_EQ(ParentName(8), "");
}

} // namespace
} // namespace shosei
