// The data list and the data status through a real Firebird server (an installation made by
// "rendo demo --server" and its server): a server that can't answer — its file procedures missing, the
// server stopped, a validation refused — is reported as such and never read as "missing", "free" or
// "damaged"; the rows keep what they held.
#include "dataselect/DataInfomation.h"
#include "dataselect/DataListRefresh.h"
#include "dataselect/DataSentakuList.h"
#include "dataselect/DataSentakuRows.h"
#include "dataselect/DataVerify.h"
#include "dataselect/Logon.h"
#include "db/DM.h"
#include "db/FbQuery.h"
#include "db/FbServerProcess.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/RendoRun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace shosei {
namespace {

namespace fs = std::filesystem;

class DataListRefreshServerTest : public test::AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        UseEmbeddedEngine();
        dir = tree.Sub("inst");
        const auto demo = test::RunRendo(tree.Path(), {"demo", dir, "--server"});
        ASSERT_EQ(demo.code, 0) << demo.err;
        for (size_t start = demo.out.find('\n') + 1; start < demo.out.size();) {
            const size_t end = demo.out.find('\n', start);
            folders.push_back(demo.out.substr(start, end - start));
            start = end + 1;
        }
        ASSERT_EQ(folders.size(), 3u) << demo.out;
        folders.pop_back(); // the third lies in another data place, not in the standard list
        const auto start = test::RunRendo(tree.Path(), {"server", "start", dir});
        ASSERT_EQ(start.code, 0) << start.err;
        savedInfo = ProductInfo();
        ProductInfo().appTitle = "Quorvis財務";
        ProductInfo().defaultDbUser = "ORVEN";
        ProductInfo().defaultDbPassword = "tulvim";
        TAppSettings& s = AppSettings();
        for (const auto& entry : fs::recursive_directory_iterator(JoinPath(dir, "appdata")))
            if (entry.path().extension() == ".ini") s.settingsFile = entry.path().string();
        s.computerName = "PC-A";
        s.groupId = 10000;
        CreateDM();
        DM().dataDamageCheck = VerifyData;
        TLogonInput input;
        input.clientServer = true;
        input.code = "10";
        input.password = "demo";
        ASSERT_EQ(RunLogon(input), TLogonOutcome::Accepted) << ::testing::PrintToString(BoxTexts());
        // The server's list of attached databases is asked as its administrator, as a server that
        // gives it to nobody else is set up.
        std::string sysdba;
        ASSERT_TRUE(ReadWholeFile(JoinPath(dir, "server/sysdba.password"), sysdba));
        while (!sysdba.empty() && (sysdba.back() == '\n' || sysdba.back() == '\r'))
            sysdba.pop_back();
        AppSettings().dbUser = "SYSDBA";
        AppSettings().dbPassword = sysdba;
        list.connectionKind = info.connectionKind = AppSettings().connectionKind;
        ASSERT_EQ(list.connectionKind, 1);
    }
    void TearDown() override {
        DestroyDM();
        test::RunRendo(tree.Path(), {"server", "stop", dir});
        AccountingDbTest::TearDown();
        ProductInfo() = savedInfo;
    }

    TFbServerPlace Place() const {
        const TIniFile ini(JoinPath(dir, "server/server.ini"));
        return {JoinPath(dir, "server/firebird"), ini.ReadString("SERVER", "ADDRESS"),
                ini.ReadInteger("SERVER", "PORT", 0)};
    }
    // Every column of the group's data list, row by row, as one text.
    std::string ListRows() {
        std::string rows;
        InTransaction(DM().IBTransactionDEF, [&] {
            TFbQuery q(DM().IBTransactionDEF);
            q.SetSQL("SELECT REC,ENTTEXT,SHOUGOU,PASNAME,NENDO,KISHU,KIMATU,DATALOCK,VER_MAJOR,VER_MINOR1,"
                     "VER_TEXT,UPDATE_LOCK,GASSAN,DATACODE,DATA_STATUS FROM DATALIST WHERE GROUPID=10000 "
                     "ORDER BY REC");
            q.Open();
            for (; !q.Eof(); q.Next()) {
                for (int i = 0; i < 15; ++i)
                    rows += q.Field(i).AsString() + "|";
                rows += "\n";
            }
            q.Close();
        });
        return rows;
    }
    TDataSentakuRec& Listed(const std::string& folder) {
        EXPECT_TRUE(list.Execute(false, 1, false));
        for (TDataSentakuRec& row : list.DataList())
            if (SentakuFolderOf(row.Rec) == folder) return row;
        ADD_FAILURE() << "no row for " << folder;
        return list.DataList().at(0);
    }
    void Exec(const std::string& sql) { test::Exec(DM().IBDatabaseDEF, {sql}); }

    std::string dir;
    std::vector<std::string> folders;
    TAppInfoRec savedInfo;
    TDataSentakuListCtl list;
    TDataInfomation info;
};

TEST_F(DataListRefreshServerTest, RefreshKeepsTheRowsWhenTheServerCannotAnswer) {
    for (const std::string& folder : folders)
        RefreshDataListRow(list, info, Listed(folder));
    ASSERT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());

    // Locked by another operator, the row's state comes from the list itself: the fields the data set
    // would give (version, consolidation kind) are not wiped.
    Exec("UPDATE DATALIST SET DATALOCK=13, VER_MAJOR=9, GASSAN=1 WHERE GROUPID=10000 AND PASNAME='" +
         folders[0] + "'");
    const std::string locked = ListRows();
    RefreshDataListRow(list, info, Listed(folders[0]));
    EXPECT_EQ(ListRows(), locked);

    // The server runs without the file procedures' module: whether the data file is there can't be
    // asked. The refresh stops with the reason, and no row is emptied or rewritten.
    DM().IBDatabaseDEF.Close();
    ASSERT_TRUE(StopFbServer(Place()));
    fs::remove(JoinPath(dir, "server/firebird/plugins/udr/libshosei_udr.so"));
    StartFbServer(Place());
    ASSERT_TRUE(DM().fnAccDefConnected("", true));
    for (const std::string& folder : folders) {
        TDataSentakuRec& row = Listed(folder);
        const std::string before = row.Rec.ENTTEXT;
        try {
            RefreshDataListRow(list, info, row);
            ADD_FAILURE() << "refreshed without the server's answer";
        } catch (const std::exception& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("の状態を確かめられませんでした。"), std::string::npos) << text;
            EXPECT_NE(text.find("サーバーのプロシージャ(FILEOPERATION)がありません"), std::string::npos)
                << text;
        }
        EXPECT_EQ(row.Rec.ENTTEXT, before);
    }
    EXPECT_EQ(ListRows(), locked);

    // Choosing the data set: refused with the reason, never "no data in this folder".
    recorder->Clear();
    EXPECT_EQ(info.CheckDataStatus(folders[1], true, true), kStatusNotRead);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("サーバーのプロシージャ(FILEOPERATION)がありません"), std::string::npos)
        << BoxTexts()[0];
}

TEST_F(DataListRefreshServerTest, StatusOfAStoppedServerIsNotRead) {
    ASSERT_EQ(info.ReadIniFile(folders[0]), 1);
    EXPECT_EQ(info.Rec().status, dsFree);
    DM().IBDatabaseDEF.Close();
    ASSERT_TRUE(StopFbServer(Place()));
    EXPECT_EQ(info.ReadIniFile(folders[0]), kStatusNotRead);
}

TEST_F(DataListRefreshServerTest, RefusedValidationMarksNothing) {
    const std::string rows = ListRows();
    // The server refuses the validation (the login is wrong for the services): nothing is known about
    // the file, so nothing is marked; the reason is shown unless silent.
    AppSettings().dbPassword = "wrong-password";
    EXPECT_EQ(VerifyData(AppSettings().hostName, folders[0], true), -1);
    EXPECT_TRUE(BoxTexts().empty()) << ::testing::PrintToString(BoxTexts());
    EXPECT_EQ(VerifyData(AppSettings().hostName, folders[0], false), -1);
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_NE(BoxTexts()[0].find("データの検証を行えませんでした。"), std::string::npos) << BoxTexts()[0];
    EXPECT_EQ(ListRows(), rows);
}

} // namespace
} // namespace shosei
