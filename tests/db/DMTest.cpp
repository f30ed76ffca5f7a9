// The database module against real databases: the embedded engine for a local installation and a test
// server on 127.0.0.1 for the server name forms.
#include "db/DM.h"
#include "db/AccReg.h"
#include "platform/AppSettings.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/FbTestServer.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shosei {
namespace {

class DMTest : public test::AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        TAppSettings& s = UseEmbeddedEngine();
        s.systemFolder = tree.Sub("sys");
        s.userDataFolder = tree.Sub("data1");
        MakeDatabase(tree.Sub("sys/qvaccdef.fdb"), {"CREATE TABLE SYSREG (X INTEGER)"});
        MakeDatabase(tree.Sub("data1/qvacc.fdb"),
                     {"CREATE TABLE ACCREG (AGROUP VARCHAR(40) NOT NULL, ACODE VARCHAR(60) NOT NULL, "
                      "ATYPE VARCHAR(10), ATEXT VARCHAR(1000), PRIMARY KEY (AGROUP, ACODE))",
                      "CREATE TABLE MSD_HOUKOKU (MDGROUP VARCHAR(40) NOT NULL, MDCODE VARCHAR(60) NOT NULL, "
                      "MDTYPE VARCHAR(10), MDTEXT1 VARCHAR(1000), PRIMARY KEY (MDGROUP, MDCODE))"});
        CreateDM();
    }

    // An empty database with just the tables the module's tests touch.
    static void MakeDatabase(const std::string& path, std::initializer_list<std::string> ddl) {
        ForceDirectories(ExtractFileDir(path));
        TFbDatabase db;
        db.CreateDatabase(path, "ORVEN", "");
        db.Close();
        test::ExecOn(path, ddl);
    }
};

} // namespace

TEST(DMNames, LocalAndServerForms) {
    const TAppSettings saved = AppSettings();
    // The connection kind decides: the server kinds name the host whatever it is, 127.0.0.1 included,
    // so that a server on this computer is used through the server and never opened beside it.
    struct Case {
        int kind;
        const char* host;
        const char* expected;
    } cases[] = {
        {0, "srv", "/d/qvacc.fdb"},
        {0, "127.0.0.1", "/d/qvacc.fdb"},
        {1, "srv", "srv:/d/qvacc.fdb"},
        {2, "srv/3051", "srv/3051:/d/qvacc.fdb"},
        {1, "127.0.0.1", "127.0.0.1:/d/qvacc.fdb"},
        {2, "127.0.0.1", "127.0.0.1:/d/qvacc.fdb"},
    };
    for (auto& c : cases) {
        AppSettings().connectionKind = c.kind;
        EXPECT_EQ(TDM::DatabaseName(c.host, "/d", "qvacc.fdb"), c.expected) << c.kind << c.host;
    }
    AppSettings() = saved;
}

TEST_F(DMTest, SystemDatabaseConnectsOnceAndUserDatabaseReconnects) {
    EXPECT_TRUE(DM().fnAccDefConnected("", true));
    EXPECT_EQ(DM().IBDatabaseDEF.DatabaseName, tree.Sub("sys/qvaccdef.fdb"));
    EXPECT_EQ(DM().IBDatabaseDEF.Params,
              (std::vector<std::string>{"user_name=ORVEN", "password=tulvim", "lc_ctype=SJIS_0208"}));
    AppSettings().dbUser = "OTHER";
    EXPECT_TRUE(DM().fnAccDefConnected("", true)); // already connected: parameters untouched
    EXPECT_EQ(DM().IBDatabaseDEF.ParamValue("user_name"), "ORVEN");

    EXPECT_TRUE(DM().fnAccDatConnected("", "", false)); // default folder
    EXPECT_EQ(DM().IBDatabaseDAT.DatabaseName, tree.Sub("data1/qvacc.fdb"));
    EXPECT_EQ(DM().IBDatabaseDAT.ParamValue("user_name"), "OTHER"); // always reconnected with the settings
    EXPECT_TRUE(recorder->Boxes().empty());
    EXPECT_TRUE(DM().fnAccDatDisconnect("", false, false));
    EXPECT_FALSE(DM().IBDatabaseDAT.Connected());
}

TEST_F(DMTest, FailedUserConnectionsExplainAndCheckForDamageUnlessTheFileIsMissing) {
    std::vector<std::string> checked;
    DM().dataDamageCheck = [&](const std::string&, const std::string& folder, bool silent) {
        EXPECT_TRUE(silent);
        checked.push_back(folder);
        return 0;
    };
    const std::string message =
        "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または "
        "使用中の可能性がありますので接続パスを確認して下さい。";
    EXPECT_FALSE(DM().fnAccDatConnected("", tree.Sub("missing"), false));
    ASSERT_EQ(recorder->Boxes().size(), 1u);
    EXPECT_EQ(recorder->Boxes()[0].text.substr(0, message.size()), message);
    EXPECT_TRUE(checked.empty()); // a missing file is not damage

    tree.Write("broken/qvacc.fdb", std::string(32768, '\x5a'));
    EXPECT_FALSE(DM().fnAccDatConnected("", tree.Sub("broken"), false));
    EXPECT_EQ(checked, (std::vector<std::string>{tree.Sub("broken")}));
    DM().damageCheckSetting = [] { return 0; };
    EXPECT_FALSE(DM().fnAccDatConnected("", tree.Sub("broken"), false));
    EXPECT_EQ(checked.size(), 1u); // the operator turned the check off
    EXPECT_EQ(recorder->Boxes().size(), 3u);
}

TEST_F(DMTest, ValidationTellsSoundFromDamagedFromNotValidated) {
    EXPECT_TRUE(DM().ValidateAccDat(3, "", tree.Sub("data1/qvacc.fdb")).IsYes());
    tree.Write("broken/qvacc.fdb", std::string(32768, '\x5a'));
    EXPECT_TRUE(DM().ValidateAccDat(3, "", tree.Sub("broken/qvacc.fdb")).IsNo());
    // A file that isn't there, or a validation the engine refuses, says nothing about damage.
    const TReply missing = DM().ValidateAccDat(3, "", tree.Sub("nowhere/qvacc.fdb"));
    EXPECT_TRUE(missing.IsUnknown());
    EXPECT_NE(missing.Message().find("データの検証を行えませんでした。"), std::string::npos)
        << missing.Message();
    const std::string user = AppSettings().dbUser;
    AppSettings().dbUser = "NOBODY";
    const TReply refused = DM().ValidateAccDat(3, "", tree.Sub("data1/qvacc.fdb"));
    AppSettings().dbUser = user;
    EXPECT_TRUE(refused.IsUnknown()) << static_cast<int>(refused.kind());
}

TEST_F(DMTest, SettingsRowsAreCreatedWithTheirDefaultsAndKeepTheirType) {
    ASSERT_TRUE(DM().fnAccDatConnected("", "", false));
    EXPECT_EQ(std::get<int64_t>(GetAccReg("基本設定", "合算データ区分", "整数", "0")), 0);
    PutAccReg("基本設定", "合算データ区分", "文字", std::string("7")); // existing row: ATYPE stays 整数
    EXPECT_EQ(std::get<int64_t>(GetAccReg("基本設定", "合算データ区分", "整数", "0")), 7);
    EXPECT_EQ(std::get<std::string>(GetAccReg("決算書", "表題", "文字", "")), " ");
    PutAccReg("決算書", "印刷", "論理", true);
    EXPECT_TRUE(std::get<bool>(GetAccReg("決算書", "印刷", "論理", "")));
    PutAccReg("決算書", "日", "日付", TDate{});
    EXPECT_TRUE(std::get<TDate>(GetAccReg("決算書", "日", "日付", "")).IsNull());
    PutAccReg("決算書", "額", "金額", Currency::Parse("-1234.5"));
    EXPECT_EQ(std::get<Currency>(GetAccReg("決算書", "額", "金額", "")), Currency::Parse("-1234.5"));
    EXPECT_EQ(std::get<std::string>(GetAccReg("決算書", "額", "謎", "")), "Data Type Error");
    DeleteAccReg("決算書", "額");
    EXPECT_EQ(std::get<Currency>(GetAccReg("決算書", "額", "金額", "")), Currency());
    EXPECT_EQ(GetMsdHoukoku("報告", "理事", "文字", ""), " ");
    EXPECT_EQ(GetMsdHoukoku("報告", "理事", "文字", "既定"),
              "既定"); // the stored text is empty: the default stands

    TFbTransaction& tr = DM().IBTransactionDAT;
    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL("SELECT ATYPE FROM ACCREG WHERE AGROUP='基本設定' AND ACODE='合算データ区分'");
    q.Open();
    EXPECT_EQ(q.FieldByName("ATYPE").AsString(), "整数");
    tr.Commit();
    EXPECT_TRUE(recorder->Boxes().empty());
}

TEST_F(DMTest, SharedTransactionLetsReadersJoinAndKeepsOnlyWhatIsCommitted) {
    ASSERT_TRUE(DM().fnAccDatConnected("", "", false));
    TFbTransaction& tr = DM().IBTransactionDAT;
    auto rowCount = [&] {
        TFbTransaction own(DM().IBDatabaseDAT, {"read_committed", "rec_version", "nowait"});
        own.StartTransaction();
        TFbQuery q(own);
        q.SetSQL("SELECT COUNT(*) FROM ACCREG WHERE AGROUP='基本設定'");
        q.Open();
        const int count = q.Field(0).AsInteger();
        own.Commit();
        return count;
    };
    {
        // A reader joins instead of ending the transaction; leaving without Commit takes back the
        // default row it wrote.
        TSharedTransaction shared(tr);
        EXPECT_EQ(std::get<int64_t>(GetAccReg("基本設定", "甲", "整数", "3")), 3);
        EXPECT_TRUE(tr.InTransaction());
    }
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_EQ(rowCount(), 0);
    {
        TSharedTransaction shared(tr);
        GetAccReg("基本設定", "甲", "整数", "3");
        GetAccReg("基本設定", "乙", "整数", "4");
        shared.Commit();
        EXPECT_FALSE(tr.InTransaction());
    }
    EXPECT_EQ(rowCount(), 2);

    // A transaction the caller started stays the caller's.
    tr.StartTransaction();
    {
        TSharedTransaction shared(tr);
        shared.Commit();
    }
    EXPECT_TRUE(tr.InTransaction());
    tr.Commit();

    // Without a connection the scope starts nothing and the reader reports the failure as always.
    DM().fnAccDatDisconnect("", false, false);
    TSharedTransaction shared(tr);
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_THROW(GetAccReg("基本設定", "甲", "整数", "3"), EFbError);
    EXPECT_TRUE(recorder->Boxes().empty());
}

TEST_F(DMTest, LockedDatabaseIsReportedNotCrashed) {
    // Another process holds the data set open with its own embedded engine: this one can't open it.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        TFbDatabase holder;
        holder.DatabaseName = tree.Sub("data1/qvacc.fdb");
        holder.Params = {"user_name=ORVEN", "lc_ctype=SJIS_0208"};
        char ok = 0;
        try {
            holder.Open();
            ok = 1;
        } catch (...) {
        }
        [[maybe_unused]] ssize_t w = ::write(ready[1], &ok, 1);
        ::pause();
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ASSERT_EQ(ok, 1);
    DestroyDM(); // the module of this process must not hold the file either
    CreateDM();
    EXPECT_FALSE(DM().fnAccDatConnected("", tree.Sub("data1"), false));
    ASSERT_FALSE(recorder->Boxes().empty());
    EXPECT_TRUE(recorder->Boxes()[0].text.starts_with("ユーザーデータベースの接続処理に失敗しました。\r"))
        << recorder->Boxes()[0].text;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(DM().fnAccDatConnected("", tree.Sub("data1"), false)); // free again
}

TEST_F(DMTest, LocalFileOperationsAndRefusedServerModes) {
    const std::string dir = tree.Sub("ops/a/b");
    EXPECT_TRUE(DM().MkDir(dir));
    EXPECT_TRUE(DM().DExist(dir));
    tree.Write("ops/f.txt", "x");
    EXPECT_TRUE(DM().FCopy(tree.Sub("ops/f.txt"), tree.Sub("ops/a/g.txt")));
    EXPECT_EQ(tree.Read("ops/a/g.txt"), "x");
    EXPECT_TRUE(DM().FMove(tree.Sub("ops/a/g.txt"), tree.Sub("ops/a/b/h.txt")));
    EXPECT_FALSE(DM().FExist(tree.Sub("ops/a/g.txt")));
    EXPECT_TRUE(DM().FDel(tree.Sub("ops/a/b/h.txt")));
    EXPECT_TRUE(DM().RmDir(dir));
    EXPECT_FALSE(DM().DExist(dir));
    // Unknown modes and blank paths never reach the server.
    EXPECT_FALSE(DM().ServerFileOperation("FORMAT", "/x"));
    EXPECT_FALSE(DM().ServerFileOperation("FCOPY", "/x", " "));
    EXPECT_FALSE(DM().ServerFileOperation("fexist", ""));
    EXPECT_TRUE(recorder->Boxes().empty());
}

// A local installation looks for the file-manager database itself; a path that can't be looked at is
// no "missing file".
TEST_F(DMTest, LocalFileManagerDatabaseIsConnectedWhenItIsThere) {
    EXPECT_TRUE(DM().fnFileManConnected("").IsNo());
    MakeDatabase(tree.Sub("sys/qvfileman.fdb"), {"CREATE TABLE FILEMAN (X INTEGER)"});
    EXPECT_TRUE(DM().fnFileManConnected("").IsYes());
    EXPECT_EQ(DM().IBFileMan.DatabaseName, tree.Sub("sys/qvfileman.fdb"));
    EXPECT_TRUE(DM().IBFileMan.Connected());
    DM().IBFileMan.Close();
    // A system folder behind a loop of links: what it holds can't be asked for.
    ASSERT_EQ(::symlink(tree.Sub("loop-b").c_str(), tree.Sub("loop-a").c_str()), 0);
    ASSERT_EQ(::symlink(tree.Sub("loop-a").c_str(), tree.Sub("loop-b").c_str()), 0);
    AppSettings().systemFolder = tree.Sub("loop-a");
    EXPECT_TRUE(DM().fnFileManConnected("").IsUnknown());
    EXPECT_FALSE(DM().IBFileMan.Connected());
    EXPECT_TRUE(recorder->Boxes().empty());
}

TEST_F(DMTest, ServerInstallationUsesTheHostForm) {
    test::FbTestServer server(tree.Path(), "ORVEN", "tulvim");
    AppSettings().connectionKind = 1;
    AppSettings().hostName = server.Host();
    EXPECT_TRUE(DM().fnAccDefConnected("", true));
    EXPECT_EQ(DM().IBDatabaseDEF.DatabaseName, server.Host() + ":" + tree.Sub("sys/qvaccdef.fdb"));
    {
        // The server holds the file, not an engine in this process.
        TFbTransaction tr(DM().IBDatabaseDEF);
        tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL("SELECT MON$REMOTE_PROTOCOL AS PROTO FROM MON$ATTACHMENTS "
                 "WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        q.Open();
        EXPECT_EQ(q.FieldByName("PROTO").AsString().substr(0, 3), "TCP");
        tr.Commit();
    }
    // The validation is the server's too, run as the installation's database user.
    EXPECT_TRUE(DM().ValidateAccDat(0, server.Host(), tree.Sub("data1/qvacc.fdb")).IsYes());
    tree.Write("broken/qvacc.fdb", std::string(32768, '\x5a'));
    EXPECT_TRUE(DM().ValidateAccDat(0, server.Host(), tree.Sub("broken/qvacc.fdb")).IsNo());
    AppSettings().dbPassword = "wrong";
    EXPECT_FALSE(DM().fnAccDatConnected("", "", false));
    EXPECT_FALSE(recorder->Boxes().empty());
}

} // namespace shosei
