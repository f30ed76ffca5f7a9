// The operator lock of a data-list row and the in-use check in the server connection kind, against a real
// Firebird server on 127.0.0.1 reached as the installation's database user (not the administrator):
// locking a free row, releasing one's own lock, keeping another operator's, a row changed since it was
// listed, two operators clicking the same row at once from two programs, and another program that only
// reads the data set (no use) or works on it (in use).
#include "dataselect/DataInfomation.h"
#include "dataselect/DataListRefresh.h"
#include "dataselect/DataLock.h"
#include "dataselect/DataSentakuList.h"
#include "db/DM.h"
#include "db/FbQuery.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/FbTestServer.h"
#include "support/ProcessRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <unistd.h>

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
        // The installation's database user, as every client of a server installation logs on.
        s.dbUser = "ORVEN";
        s.dbPassword = "tulvim";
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

    // The row as it stands in the database, whatever the test's listing showed.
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

// Another program holding the data set's user database open until the test ends it (data_set_holder):
// "read" as a status read of the data selection holds it, "work" as the wizard holds the chosen one.
class THeldDataSet {
public:
    THeldDataSet(const test::TempTree& tree, const std::string& mode, const std::string& folder)
        : mark_(tree.Sub("hold-" + mode + "/held-" + mode)), gate_(tree.Sub("hold-" + mode + "/end")) {
        ForceDirectories(ExtractFileDir(gate_));
        process_ = test::StartProcess(tree.Path(), "holder-" + mode,
                                      {SHOSEI_DATA_SET_HOLDER_PATH, mode, AppSettings().hostName,
                                       AppSettings().systemFolder, folder, gate_});
        while (!FileExists(mark_))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~THeldDataSet() { End(); }
    THeldDataSet(const THeldDataSet&) = delete;
    THeldDataSet& operator=(const THeldDataSet&) = delete;

    // Empty when the database is held; the holder's mark ("failed") and output otherwise.
    std::string Failure() const {
        std::string text, err;
        ReadWholeFile(mark_, text);
        if (!text.empty()) ReadWholeFile(process_.errPath, err);
        return text + err;
    }
    // Lets the holder close the database and end; waits until it has.
    void End() {
        if (ended_) return;
        ended_ = true;
        WriteFileAtomic(gate_, "");
        process_.Wait();
    }

private:
    std::string mark_, gate_;
    test::TStartedProcess process_;
    bool ended_ = false;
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

TEST_F(DataLockServerTest, RowChangedSinceTheListingIsNotOverwritten) {
    // The grid shows the row free; meanwhile another operator locked it and the data name changed.
    TDataListRec shown = Row();
    ASSERT_EQ(shown.DATALOCK, 0);
    test::Exec(DM().IBDatabaseDEF,
               {"UPDATE DATALIST SET DATALOCK=13, ENTTEXT='みなと改' WHERE GROUPID=1 AND REC=1"});
    EXPECT_TRUE(ToggleDataLock(list, info, shown));
    EXPECT_EQ(Row().DATALOCK, 13);
    EXPECT_EQ(shown.DATALOCK, 13) << "the grid takes the row as it stands";
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("【オペレータ名】\r　鈴木　二郎"), std::string::npos) << BoxTexts()[0];
    EXPECT_NE(BoxTexts()[0].find("先にロック"), std::string::npos) << BoxTexts()[0];

    // Released meanwhile: the stale view of the lock writes nothing either.
    test::Exec(DM().IBDatabaseDEF, {"UPDATE DATALIST SET DATALOCK=0 WHERE GROUPID=1 AND REC=1"});
    EXPECT_TRUE(ToggleDataLock(list, info, shown));
    EXPECT_EQ(Row().DATALOCK, 0);

    // A lock that does go through writes the lock and nothing else of the row.
    TDataListRec stale = shown;
    stale.ENTTEXT = "古い名前";
    stale.NENDO = 99;
    ASSERT_TRUE(ToggleDataLock(list, info, stale));
    const TDataListRec now = Row();
    EXPECT_EQ(now.DATALOCK, 12);
    EXPECT_EQ(now.ENTTEXT, "みなと改");
    EXPECT_EQ(now.NENDO, 3);
}

TEST_F(DataLockServerTest, TwoOperatorsClickingAtOnceLeaveExactlyOneLock) {
    const std::string gate = tree.Sub("gate/go");
    ForceDirectories(ExtractFileDir(gate));
    auto clicker = [&](int op) {
        return test::StartProcess(tree.Path(), "clicker-" + std::to_string(op),
                                  {SHOSEI_LOCK_CLICKER_PATH, AppSettings().hostName, tree.Sub("sys"), folder,
                                   std::to_string(kGroup), std::to_string(op), gate});
    };
    for (int round = 0; round < 3; ++round) {
        test::Exec(DM().IBDatabaseDEF, {"UPDATE DATALIST SET DATALOCK=0 WHERE GROUPID=1 AND REC=1"});
        ::unlink(gate.c_str());
        const test::TStartedProcess a = clicker(12), b = clicker(13);
        // Both have listed the row free before either clicks.
        while (!FileExists(tree.Sub("gate/listed-12")) || !FileExists(tree.Sub("gate/listed-13")))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        WriteFileAtomic(gate, "");
        const test::TProcessRun ra = a.Wait(), rb = b.Wait();
        ::unlink(tree.Sub("gate/listed-12").c_str());
        ::unlink(tree.Sub("gate/listed-13").c_str());
        ASSERT_EQ(ra.code, 0) << ra.err;
        ASSERT_EQ(rb.code, 0) << rb.err;
        const int holder = Row().DATALOCK;
        ASSERT_TRUE(holder == 12 || holder == 13) << holder;
        const test::TProcessRun& winner = holder == 12 ? ra : rb;
        const test::TProcessRun& loser = holder == 12 ? rb : ra;
        EXPECT_EQ(winner.out, "DATALOCK=" + std::to_string(holder) + "\n");
        EXPECT_EQ(loser.out, "DATALOCK=" + std::to_string(holder) + "\n")
            << "the loser sees the winner's lock";
        const std::string holderName = holder == 12 ? "佐藤　一郎" : "鈴木　二郎";
        EXPECT_NE(loser.err.find(holderName), std::string::npos) << loser.err;
        EXPECT_EQ(loser.err.find("失敗"), std::string::npos) << loser.err;
    }
}

TEST_F(DataLockServerTest, InUseCheckWorksForTheInstallationsDatabaseUser) {
    EXPECT_TRUE(DM().AccDatInConnection(1, "", true, folder).IsNo());
    TFbDatabase other;
    other.DatabaseName = AppSettings().hostName + ":" + JoinPath(folder, "qvacc.fdb");
    other.Params = {"user_name=ORVEN", "password=tulvim", "lc_ctype=SJIS_0208"};
    other.Open();
    EXPECT_TRUE(DM().AccDatInConnection(1, "", true, folder).IsYes());
    // The status read of the data selection says so.
    info.ReadIniFile(folder);
    EXPECT_EQ(info.Rec().status, dsInUse);
    other.Close();
    EXPECT_TRUE(DM().AccDatInConnection(1, "", true, folder).IsNo());
    EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
}

TEST_F(DataLockServerTest, AnotherProgramsStatusReadIsNoUseButAProgramWorkingOnTheDataIs) {
    THeldDataSet reader(tree, "read", folder);
    ASSERT_EQ(reader.Failure(), "");
    // The server lists the database as attached while the other program only reads it.
    ASSERT_TRUE(DM().AccDatInConnection(1, "", true, folder).IsYes());
    EXPECT_EQ(info.ReadIniFile(folder), 1);
    EXPECT_EQ(info.Rec().status, dsFree);
    EXPECT_EQ(info.Rec().dataName, "みなと");
    // The lock column takes it for free: it locks and releases.
    TDataListRec rec = Row();
    EXPECT_TRUE(ToggleDataLock(list, info, rec));
    EXPECT_EQ(Row().DATALOCK, 12);
    rec = Row();
    EXPECT_TRUE(ToggleDataLock(list, info, rec));
    EXPECT_EQ(Row().DATALOCK, 0);
    EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());

    // A program that works on the data set makes it in use, while the other one reads it too.
    THeldDataSet worker(tree, "work", folder);
    ASSERT_EQ(worker.Failure(), "");
    EXPECT_EQ(info.ReadIniFile(folder), 1);
    EXPECT_EQ(info.Rec().status, dsInUse);
    rec = Row();
    EXPECT_FALSE(ToggleDataLock(list, info, rec));
    EXPECT_EQ(Row().DATALOCK, 0);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("このデータは、使用中のため"), std::string::npos) << BoxTexts()[0];

    reader.End();
    EXPECT_EQ(info.ReadIniFile(folder), 1);
    EXPECT_EQ(info.Rec().status, dsInUse) << "the worker alone";
    worker.End();
    EXPECT_EQ(info.ReadIniFile(folder), 1);
    EXPECT_EQ(info.Rec().status, dsFree);
}

TEST_F(DataLockServerTest, UseThatCannotBeAskedIsUnknown) {
    // Without a user database to ask, nobody can be said not to work on it.
    ASSERT_FALSE(DM().IBDatabaseDAT.Connected());
    EXPECT_TRUE(DM().AccDatWorkedOnElsewhere().IsUnknown());
}

} // namespace
} // namespace shosei
