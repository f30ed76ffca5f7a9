// The operator lock of a data-list row in the server connection kind, against a real Firebird server on
// 127.0.0.1: locking a free row, releasing one's own lock, and keeping another operator's.
#include "dataselect/DataInfomation.h"
#include "dataselect/DataListRefresh.h"
#include "dataselect/DataSentakuList.h"
#include "db/DM.h"
#include "db/FbQuery.h"
#include "platform/AppSettings.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/FbTestServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace shosei {
namespace {

constexpr int kGroup = 1;

class DataLockServerTest : public test::AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        TAppSettings& s = UseEmbeddedEngine();
        folder = tree.Sub("appdata/data/0001");
        // Both databases are made (and closed) before the server ever opens them.
        test::MakeSystemDatabase(tree.Sub("sys/qvaccdef.fdb"));
        test::ExecOn(
            tree.Sub("sys/qvaccdef.fdb"),
            {"INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD) VALUES (1, 12, '佐藤　一郎', "
             "3, 'x')",
             "INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD) VALUES (1, 13, '鈴木　二郎', "
             "3, 'x')",
             "INSERT INTO DATALIST (GROUPID, REC, ENTTEXT, SHOUGOU, PASNAME, NENDO) VALUES (1, 1, 'みなと', "
             "'みなと商会', '" +
                 folder + "', 3)"});
        test::MakeUserDatabase(JoinPath(folder, "qvacc.fdb"));
        test::ExecOn(JoinPath(folder, "qvacc.fdb"), {"INSERT INTO ACCDEF1 (REC, DATATYPE, CODETYPE, ENTTEXT, "
                                                     "SHOUGOU, NENDO) VALUES (1, 1, 1, 'みなと', "
                                                     "'みなと商会', 3)"});
        server = std::make_unique<test::FbTestServer>(tree.Sub("server"), "ORVEN", "tulvim");
        s.connectionKind = 1;
        s.hostName = server->Host();
        // The server's database-use information is given to the administrator only.
        s.dbUser = "SYSDBA";
        s.dbPassword = test::FbTestServer::SysdbaPassword();
        s.systemFolder = tree.Sub("sys");
        s.groupId = kGroup;
        s.opNumber = 12;
        s.opCode = kGroup * 10000 + 12;
        CreateDM();
        ASSERT_TRUE(DM().fnAccDefConnected(s.hostName, true));
        list.connectionKind = 1;
        info.connectionKind = 1;
    }
    void TearDown() override {
        DestroyDM();
        AccountingDbTest::TearDown();
        server.reset();
    }

    TDataListRec Row() {
        EXPECT_TRUE(list.Execute(false, 1, false));
        EXPECT_EQ(list.DataCount(), 1);
        return list.DataList().at(0).Rec;
    }

    std::string folder;
    std::unique_ptr<test::FbTestServer> server;
    TDataSentakuListCtl list;
    TDataInfomation info;
};

TEST_F(DataLockServerTest, LockColumnLocksReleasesAndKeepsAnotherOperatorsLock) {
    TDataListRec rec = Row();
    ASSERT_EQ(rec.DATALOCK, 0);
    ASSERT_TRUE(ToggleDataLock(list, info, rec));
    EXPECT_EQ(Row().DATALOCK, 12);
    // Locked now: the status read of the row tells who holds it.
    info.ReadIniFile(folder);
    EXPECT_EQ(info.Rec().status, dsLocked);
    EXPECT_EQ(info.Rec().opName, "佐藤　一郎");

    rec = Row();
    ASSERT_TRUE(ToggleDataLock(list, info, rec));
    EXPECT_EQ(Row().DATALOCK, 0);

    test::Exec(DM().IBDatabaseDEF, {"UPDATE DATALIST SET DATALOCK=13 WHERE GROUPID=1 AND REC=1"});
    rec = Row();
    EXPECT_FALSE(ToggleDataLock(list, info, rec));
    EXPECT_EQ(Row().DATALOCK, 13);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_EQ(BoxTexts()[0], "ロックデータの状態\r【データフォルダ】\r　" + folder +
                                 "\r\r【オペレータ】\r　13\r\r【オペレータ名】\r　鈴木　二郎\r\r"
                                 "このデータは、違うオペレータによりロックされているため解除は行えません。");
}

} // namespace
} // namespace shosei
