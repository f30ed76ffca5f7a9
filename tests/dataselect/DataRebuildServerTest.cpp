// Backup, restore and the rebuild of a data set in the SERVER kind, through the installation's own
// Firebird server started by "rendo server": the server writes the backup in the data folder, the
// data list row carries the operator's mark while the rebuild runs, and the rows come out unchanged.
#include "dataselect/DataRebuild.h"
#include "dataselect/DataSentakuList.h"
#include "db/DM.h"
#include "db/FbQuery.h"
#include "platform/AppSettings.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/RendoRun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace shosei {
namespace {

namespace fs = std::filesystem;

// Fixture giving each test a fresh demo installation made by rendo with its own server started, a
// client connected in the SERVER kind, and the first data list row that carries a company name,
// together with that row's folder.
class DataRebuildServerTest : public test::AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        UseEmbeddedEngine();
        dir = tree.Sub("inst");
        const auto demo = test::RunRendo(tree.Path(), {"demo", dir, "--server"});
        ASSERT_EQ(demo.code, 0) << demo.err;
        const auto start = test::RunRendo(tree.Path(), {"server", "start", dir});
        ASSERT_EQ(start.code, 0) << start.err;
        started = true;

        // The loop keeps the last .ini file found under appdata; if there is none, the assertion
        // below stops SetUp before any connection is tried.
        std::string settingsFile;
        for (const auto& entry : fs::recursive_directory_iterator(JoinPath(dir, "appdata")))
            if (entry.path().extension() == ".ini") settingsFile = entry.path().string();
        ASSERT_FALSE(settingsFile.empty());
        const TIniFile ini(settingsFile);
        TAppSettings& s = AppSettings();
        s.connectionKind = kConnectServer;
        s.hostName = ini.ReadString("SERVER", "HOSTNAME");
        s.systemFolder = ini.ReadString("SERVER", "SYSDIR");
        s.dbUser = ini.ReadString("SERVER", "USER");
        s.dbPassword = ini.ReadString("SERVER", "PASSWORD");
        s.groupId = 10000;
        s.opNumber = 10;
        s.opCode = 100010;
        s.appTempFolder = tree.Sub("client/temp");
        CreateDM();
        ASSERT_TRUE(DM().fnAccDefConnected("", true));
        list.connectionKind = kConnectServer;
        // The list is read through the server, so the chosen row and its folder come from the same
        // list object that the rebuild request later points at.
        ASSERT_TRUE(list.Execute(false, 1, false));
        for (const TDataSentakuRec& r : list.DataList())
            if (!r.Rec.SHOUGOU.empty()) {
                row = r.Rec;
                break;
            }
        ASSERT_GT(row.REC, 0);
        // The trailing delimiter is dropped so that JoinPath results and the ExtractFileDir
        // comparison in the test match the folder exactly.
        folder = ExcludeTrailingDelimiter(row.PASNAME);
    }
    void TearDown() override {
        DestroyDM();
        // The server is stopped only if its start got through, because a failed assertion in SetUp
        // returns early while gtest still runs TearDown.
        if (started) test::RunRendo(tree.Path(), {"server", "stop", dir});
        AccountingDbTest::TearDown();
    }

    // A statement's single integer on the data set's database, through the server.
    int UserDbInteger(const std::string& sql, const std::string& before = {}) {
        // Opens a separate connection in hostname:path form instead of using the DM, so the query
        // reads the database file the server actually rebuilt; the optional statement runs on it
        // before the query.
        TFbDatabase db;
        db.DatabaseName = AppSettings().hostName + ":" + JoinPath(folder, TDM::kUserDbFile);
        db.Params = {"user_name=" + AppSettings().dbUser, "password=" + AppSettings().dbPassword,
                     "lc_ctype=SJIS_0208"};
        db.Open();
        if (!before.empty()) test::Exec(db, {before});
        TFbTransaction tr(db);
        tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL(sql);
        q.Open();
        const int n = q.Field(0).AsInteger();
        tr.Commit();
        return n;
    }
    int RowLock() {
        TFbQuery q(DM().IBTransactionDEF);
        // The DM's transaction is reused when it is already active, as it may be while the rebuild
        // calls back; otherwise one is started and committed here so none is left open.
        const bool ownTransaction = !DM().IBTransactionDEF.InTransaction();
        if (ownTransaction) DM().IBTransactionDEF.StartTransaction();
        q.SetSQL("SELECT DATALOCK FROM DATALIST WHERE REC=:REC AND GROUPID=10000");
        q.ParamByName("REC").SetInteger(row.REC);
        q.Open();
        const int lock = q.FieldByName("DATALOCK").AsInteger();
        q.Close();
        if (ownTransaction) DM().IBTransactionDEF.Commit();
        return lock;
    }

    std::string dir, folder;
    bool started = false;
    TDataSentakuListCtl list;
    TDataListRec row;
};

TEST_F(DataRebuildServerTest, RebuildGoesThroughTheServerAndMarksTheRowMeanwhile) {
    // An OPINF row for another operator, 100011, is inserted before the journal rows are counted;
    // after the rebuild OPINF must be empty while the SIWAKE count is unchanged.
    const int journal = UserDbInteger("SELECT COUNT(*) FROM SIWAKE",
                                      "INSERT INTO OPINF (OPCODE, PCNAME) VALUES (100011, 'PC-B')");
    ASSERT_GT(journal, 0);
    TRebuildRequest request;
    request.folder = folder;
    request.list = &list;
    request.row = row;
    const TRebuildFiles files = RebuildFilesOf(request);
    EXPECT_EQ(ExtractFileDir(files.backup), folder); // the server writes it beside the database

    int lockDuringBackup = -1;
    bool backupBesideDatabase = false;
    // The callback runs at each step: at Backup the row must carry this operator's number, 10, and
    // at Restore the backup file must already exist beside the database.
    const bool ok = RebuildDataSet(request, [&](TRebuildStep s) {
        if (s == TRebuildStep::Backup) lockDuringBackup = RowLock();
        if (s == TRebuildStep::Restore) backupBesideDatabase = fs::exists(files.backup);
    });
    ASSERT_TRUE(ok) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(lockDuringBackup, 10);
    EXPECT_TRUE(backupBesideDatabase);
    // Once the rebuild is done the mark is cleared, the backup and safety files are gone, and the
    // gbak log has been written to the client's temp folder.
    EXPECT_EQ(RowLock(), 0);
    EXPECT_EQ(UserDbInteger("SELECT COUNT(*) FROM SIWAKE"), journal);
    EXPECT_EQ(UserDbInteger("SELECT COUNT(*) FROM OPINF"), 0);
    EXPECT_FALSE(fs::exists(files.backup));
    EXPECT_FALSE(fs::exists(files.safety));
    EXPECT_TRUE(fs::exists(tree.Sub("client/temp/gbak.log")));
}

TEST_F(DataRebuildServerTest, BackupAndRestoreFailuresAreShownWithTheServersWords) {
    // Both calls name files that do not exist, so each must fail and add exactly one box beginning
    // with its fixed text, leaving neither a backup nor its .tmp file behind.
    EXPECT_FALSE(DM().BackupFDB(JoinPath(folder, "nothing.fdb"), JoinPath(folder, "nothing.fbk")));
    EXPECT_FALSE(DM().RestoreFDB(JoinPath(folder, "nothing.fbk"), JoinPath(folder, "nothing.fdb")));
    const std::vector<std::string> boxes = BoxTexts();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].rfind("バックアップ中にエラーが発生しました。\r", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[1].rfind("レストア中にエラーが発生しました。\r", 0), 0u) << boxes[1];
    EXPECT_FALSE(fs::exists(JoinPath(folder, "nothing.fbk")));
    EXPECT_FALSE(fs::exists(JoinPath(folder, "nothing.fbk.tmp")));
}

} // namespace
} // namespace shosei
