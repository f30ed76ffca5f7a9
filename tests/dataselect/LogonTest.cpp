// The logon against a real system database made from the schema, and the connection settings file.
#include "dataselect/Logon.h"
#include "core/Cp932.h"
#include "dataselect/ServerSettings.h"
#include "db/DM.h"
#include "db/ErrorReport.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/MessageService.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/RendoRun.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace shosei {
namespace {

// One message for unknown codes and wrong passwords alike, so neither case reveals which part was
// wrong.
const std::string kWrongCode =
    "コードまたはパスワードが違います。\r正しいコードまたはパスワードを入力して下さい。";

class LogonTest : public test::AccountingDbTest {
protected:
    // Builds a system database in "sys" with one operator: group 10000, code 101, job level 3,
    // JIMUSHO and MYNUMBER_ADM set. It then writes the default settings file and creates the DM.
    void SetUp() override {
        AccountingDbTest::SetUp();
        savedInfo = ProductInfo();
        ProductInfo().appTitle = "Quorvis財務";
        ProductInfo().defaultDbUser = "ORVEN";
        ProductInfo().defaultDbPassword = "tulvim";
        TAppSettings& s = AppSettings();
        s.settingsFile = tree.Sub("appdata/QvAcc.ini");
        s.logFolder = tree.Sub("log");
        s.computerName = "PC-A";
        s.groupId = 10000;
        ForceDirectories(s.logFolder);
        s.systemFolder = tree.Sub("sys");
        test::MakeSystemDatabase(JoinPath(s.systemFolder, TDM::kSystemDbFile));
        test::ExecOn(
            JoinPath(s.systemFolder, TDM::kSystemDbFile),
            {"INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD, JIMUSHO, MYNUMBER_ADM) "
             "VALUES (10000, 101, '山田　花子', 3, 'pass', 1, 1)"});
        ASSERT_TRUE(WriteDefaultSettings());
        CreateDM();
    }
    void TearDown() override {
        AccountingDbTest::TearDown();
        ProductInfo() = savedInfo;
    }

    // Runs a logon with every other input field at its default.
    TLogonOutcome Logon(const std::string& code, const std::string& password) {
        TLogonInput input;
        input.code = code;
        input.password = password;
        return RunLogon(input);
    }

    // Text of the latest message box, or empty when none was shown.
    std::string LastBox() const { return recorder->Boxes().empty() ? "" : recorder->Boxes().back().text; }

    TAppInfoRec savedInfo;
};

} // namespace

TEST_F(LogonTest, OperatorLogsOnAndIsRecorded) {
    ASSERT_EQ(Logon("101", "pass"), TLogonOutcome::Accepted);
    EXPECT_TRUE(recorder->Boxes().empty());
    const TAppSettings& s = AppSettings();
    // The operator code is group * 10000 + code: 10000 * 10000 + 101 = 100000101.
    EXPECT_EQ(s.opCode, 10000 * 10000 + 101);
    EXPECT_EQ(s.opName, "山田　花子");
    EXPECT_EQ(s.jobLevel, 3);
    // JIMUSHO 1 and MYNUMBER_ADM 1 from the inserted row become these two flags.
    EXPECT_TRUE(s.officeFlag);
    EXPECT_TRUE(s.myNumberAdmin);
    EXPECT_EQ(ReadConnectKind(), 0);
    EXPECT_TRUE(DM().IBDatabaseDEF.Connected());

    // Another computer can't log on as the same operator until this logon row is gone.
    AppSettings().computerName = "PC-B";
    EXPECT_EQ(Logon("101", "pass"), TLogonOutcome::StayOpen);
    EXPECT_EQ(LastBox(), "指定したユーザーは既にシステムへログインしているため、ログインできませんでした。");
    // Removing the logon row frees the operator for the second computer.
    DM().DeleteLogonInfo();
    EXPECT_EQ(Logon("101", "pass"), TLogonOutcome::Accepted);
}

TEST_F(LogonTest, WrongCodesAndPasswordsAreRefused) {
    struct Case {
        const char* code;
        const char* password;
    } cases[] = {{"5", "pass"},   {"abc", "pass"}, {"", "pass"},
                 {"102", "pass"}, {"101", "Pass"}, {"101", "pass "}};
    for (auto& c : cases) {
        // Cleared each time so LastBox reports this case's message.
        recorder->Clear();
        EXPECT_EQ(Logon(c.code, c.password), TLogonOutcome::FocusCode) << c.code << "/" << c.password;
        EXPECT_EQ(LastBox(), kWrongCode);
    }
}

// A password longer than a parameter can carry is refused as it is, never cut to a shorter text that
// could match ("pass" followed by 65,536 characters once read as "pass"). The reason is in the access
// log; the password itself appears nowhere.
TEST_F(LogonTest, OverlongPasswordsAreRefusedNotCut) {
    // Each length must fail, show some box, and never echo the password back.
    for (size_t extra : {size_t{100}, size_t{65536}, size_t{131072}}) {
        recorder->Clear();
        EXPECT_NE(Logon("101", "pass" + std::string(extra, 'x')), TLogonOutcome::Accepted) << extra;
        EXPECT_FALSE(recorder->Boxes().empty()) << extra;
        EXPECT_EQ(LastBox().find("xxxx"), std::string::npos);
    }
    std::string log;
    // The log is read raw and converted from CP932 before searching, while the raw bytes are
    // checked for the password text.
    ASSERT_TRUE(ReadWholeFile(JoinPath(AppSettings().logFolder, "ErrFbAccess.log"), log));
    EXPECT_NE(FromCp932(log).find("PASWORD の値が長すぎます"), std::string::npos) << FromCp932(log);
    EXPECT_EQ(log.find("xxxx"), std::string::npos);
}

TEST_F(LogonTest, MissingSystemDatabaseExplainsTheLikelyReasons) {
    // Both the setting and the file's SYSDIR point at a folder without a system database.
    AppSettings().systemFolder = tree.Sub("elsewhere");
    TIniFile ini(AppSettings().settingsFile);
    ini.WriteString("LOCAL", "SYSDIR", tree.Sub("elsewhere"));
    ini.Save(0600);
    EXPECT_EQ(Logon("101", "pass"), TLogonOutcome::StayOpen);
    EXPECT_EQ(LastBox(), "ログイン処理に失敗しました。以下の理由が考えられます。\r"
                         "１）データファイルが見つからない。\r２）別のプロセスがデータファイルを使用中。");
}

TEST_F(LogonTest, ServerKindsNeedAValidHostAndFolder) {
    TIniFile ini(AppSettings().settingsFile);
    ini.WriteString("SERVER", "HOSTNAME", "");
    ini.Save(0600);
    // Aggregate order of TLogonInput: two flags, code, password and an empty last field.
    TLogonInput input{true, false, "101", "pass", ""};
    EXPECT_EQ(RunLogon(input), TLogonOutcome::StayOpen);
    EXPECT_EQ(LastBox(), "データサーバーのコンピュータ名が設定されていません。\r[サーバー設定]"
                         "ボタンを押して正しい情報を入力して下さい。");
    // A host with a colon and a path is refused before any connection is made.
    ini.WriteString("SERVER", "HOSTNAME", "evil:/etc/passwd");
    ini.Save(0600);
    EXPECT_EQ(RunLogon(input), TLogonOutcome::StayOpen);
    EXPECT_FALSE(DM().IBDatabaseDEF.Connected());
    // A valid host alone is not enough while the server data path is missing.
    ini.WriteString("SERVER", "HOSTNAME", "dbserver");
    ini.Save(0600);
    EXPECT_EQ(RunLogon(input), TLogonOutcome::StayOpen);
    EXPECT_EQ(LastBox(), "データサーバー上のデータパスが設定されていません。\r[サーバー設定]"
                         "ボタンを押して正しい情報を入力して下さい。");
}

// The installation that "rendo init" makes: its settings file, system database and demo operator.
TEST(LogonOnRendoInstallation, DemoOperatorLogsOnWithTheWrittenSettings) {
    // No fixture here, so the settings and product info are saved and restored by hand around the
    // run.
    test::TempTree tree;
    const std::string dir = tree.Sub("inst");
    const test::TProcessRun init = test::RunRendo(tree.Path(), {"init", dir});
    ASSERT_EQ(init.code, 0) << init.err;
    const TAppSettings savedSettings = AppSettings();
    const TAppInfoRec savedInfo = ProductInfo();
    TAppSettings& s = AppSettings();
    s.settingsFile = dir + "/appdata/Quorvis/QvAcc.ini";
    s.logFolder = dir + "/appdata/Quorvis/log";
    s.computerName = "PC-A";
    ProductInfo().defaultDbUser = "ORVEN";
    ProductInfo().defaultDbPassword = "tulvim";
    SetMessageService(std::make_unique<TMessageRecorder>());
    // Reads the connection settings that init wrote, including the system folder under its data
    // directory.
    LoadStartupConnectionSettings();
    EXPECT_EQ(s.systemFolder, dir + "/appdata/Quorvis/data");
    CreateDM();
    TLogonInput input;
    input.code = "10";
    input.password = "demo";
    EXPECT_EQ(RunLogon(input), TLogonOutcome::Accepted);
    EXPECT_EQ(s.opName, "デモ担当者");
    input.password = "wrong";
    EXPECT_EQ(RunLogon(input), TLogonOutcome::FocusCode);
    // Removes the logon row and resets the globals so later tests in the run are unaffected.
    DM().DeleteLogonInfo();
    DestroyDM();
    ResetFbErrorReporterForTest();
    SetMessageService(nullptr);
    AppSettings() = savedSettings;
    ProductInfo() = savedInfo;
}

TEST(HostNames, OnlyNamesAndAddressesAreAccepted) {
    // Accepted: plain names, dotted names, IPv4 with a port after a slash, bracketed IPv6, and a
    // name with a service.
    for (const char* good :
         {"dbserver", "db-1.example.jp", "192.168.0.10", "127.0.0.1/3051", "[::1]", "srv/gds_db"})
        EXPECT_TRUE(IsValidHostName(good)) << good;
    // Refused: empty, spaces, a colon before a path, "..", a leading dash, non-ASCII, a semicolon
    // and a leading slash.
    for (const char* bad : {"", "db server", "host:/x", "a/../b", "-x", "ホスト", "x;y", "/path"})
        EXPECT_FALSE(IsValidHostName(bad)) << bad;
}

TEST_F(LogonTest, SettingsFileDefaultsAndStartupReading) {
    const std::string text = tree.Read("appdata/QvAcc.ini");
    EXPECT_NE(text.find("[APPLICATION]\r\nTOP=0\r\nLEFT=0\r\nWIDTH=1024\r\nHEIGHT=738\r\nCONNECT=0\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("[SERVER]\r\nHOSTNAME=\r\nGOGLOBAL=NO\r\n"), std::string::npos);
    // It holds the password: readable by the installation's group, never by everyone.
    EXPECT_EQ(std::filesystem::status(AppSettings().settingsFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);

    // An empty LOCAL section is written again with the defaults; empty USER/PASSWORD give the default login.
    WriteFileAtomic(AppSettings().settingsFile, "[APPLICATION]\r\nCONNECT=1\r\n[LOCAL]\r\n");
    AppSettings().dbUser.clear();
    AppSettings().dbPassword.clear();
    LoadStartupConnectionSettings();
    EXPECT_EQ(AppSettings().dbUser, "ORVEN");
    EXPECT_EQ(AppSettings().dbPassword, "tulvim");
    EXPECT_EQ(AppSettings().systemFolder, tree.Sub("sys"));
    // The default SYSDIR is written back into the file.
    EXPECT_NE(TIniFile(AppSettings().settingsFile).ReadString("LOCAL", "SYSDIR"), "");

    // A host written in LOCAL is not used by the local kind; GOGLOBAL needs "YES".
    TIniFile ini(AppSettings().settingsFile);
    ini.WriteString("LOCAL", "HOSTNAME", "somehost");
    // GROUP accepts lower-case "yes", whereas GOGLOBAL below stays off with it.
    ini.WriteString("LOCAL", "GROUP", "yes");
    ini.Save(0600);
    LoadStartupConnectionSettings();
    EXPECT_EQ(AppSettings().hostName, "");
    EXPECT_TRUE(AppSettings().group);
    ini.WriteString("SERVER", "GOGLOBAL", "yes");
    ini.Save(0600);
    ReadServerSettings(1);
    EXPECT_FALSE(AppSettings().goGlobal);
}

} // namespace shosei
