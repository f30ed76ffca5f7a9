// Runs the real wizard program the way a script or a calling application would, with its message
// boxes recorded through SHOSEI_UNATTENDED, and checks what it says and what the caller receives.
#include "core/Cp932.h"
#include "platform/CallerChannel.h"
#include "platform/NamedMutex.h"
#include "platform/Paths.h"
#include "support/TempTree.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shosei {
namespace {

const std::string kNotSupported =
    "error\tこのアプリケーションはインストールされている「Quorvis財務」のバージョンに対応していません。\\n"
    "バージョン:8.0.0以降をインストールしてください。\\n\\nアプリケーションを強制終了します。";

class StartupProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.UseAsEnvironment();
        programFolder = std::filesystem::path(SHOSEI_WIZARD_PATH).parent_path().string();
        SetInstalledVersion("8.0.0");
        ::setenv("SHOSEI_UNATTENDED", tree.Sub("boxes.txt").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    void TearDown() override { ::unsetenv("SHOSEI_UNATTENDED"); }

    void SetInstalledVersion(const std::string& version) { tree.Write("registry.ini", test::RegistryText(version), true); }

    // A program folder of our own: a copy of the program with the given AppInfo.ini (none when empty).
    void UseOwnProgramFolder(const std::string& appInfoText) {
        const std::string folder = tree.Sub("prog/bin");
        ForceDirectories(folder);
        std::filesystem::copy_file(SHOSEI_WIZARD_PATH, folder + "/shosei-rendo");
        if (!appInfoText.empty()) tree.Write("prog/bin/AppInfo.ini", appInfoText, true);
        programFolder = folder;
    }

    pid_t Start(const std::vector<std::string>& args) {
        pid_t pid = ::fork();
        if (pid == 0) {
            std::vector<std::string> argv{programFolder + "/shosei-rendo"};
            argv.insert(argv.end(), args.begin(), args.end());
            std::vector<char*> raw;
            for (auto& a : argv) raw.push_back(a.data());
            raw.push_back(nullptr);
            ::execv(raw[0], raw.data());
            ::_exit(127);
        }
        return pid;
    }

    int Wait(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Runs the program to its end and returns the recorded boxes.
    std::string Run(const std::vector<std::string>& args = {}) {
        Wait(Start(args));
        return Boxes();
    }

    std::string Boxes() const {
        std::string bytes = tree.Read("boxes.txt");
        if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
        return bytes;
    }

    test::TempTree tree;
    std::string programFolder;
};

} // namespace

TEST_F(StartupProcessTest, RunningSourceApplicationOrSecondCopyIsRefusedFirstMessageWinning) {
    TNamedMutex tools, self, source;
    ASSERT_TRUE(tools.Create("LUMORA_TOOLS"));
    ASSERT_TRUE(self.Create("SHOSEI_RENDO"));
    EXPECT_EQ(Run(), "information\tQuorvis財務ツールが起動しています。同時に起動することは出来ません。");
    ::unlink(tree.Sub("boxes.txt").c_str());
    ASSERT_TRUE(source.Create("LUMORA000"));
    EXPECT_EQ(Run(), "information\tQuorvis財務が起動しています。同時に起動することは出来ません。");
    ::unlink(tree.Sub("boxes.txt").c_str());
    source.Release();
    tools.Release();
    EXPECT_EQ(Run(), "information\tアプリケーションは既に起動しています。");
}

TEST_F(StartupProcessTest, BadArgumentsEndTheProgram) {
    const std::string message = "error\t不正な引数が渡されました。\\n\\nアプリケーションを強制終了します。";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"1,2,3,a.xml", "extra"},
                                                 {"12x,1024,5,a.xml"},
                                                 {"12,,5,a.xml"},
                                                 {"12"},
                                                 {"42,1124,5"},
                                                 {"42,1124,5,"},
                                                 {"42,1124,5,  "}}) {
        ::unlink(tree.Sub("boxes.txt").c_str());
        EXPECT_EQ(Run(args), message) << args.front();
    }
}

TEST_F(StartupProcessTest, AppInfoProblemsEndTheProgramBeforeAnythingElse) {
    UseOwnProgramFolder("");
    EXPECT_EQ(Run(), "error\tアプリケーションの設定ファイル(AppInfo.ini)が見つかりませんでした。\\nアプリケーションを強制終了します。");
    ::unlink(tree.Sub("boxes.txt").c_str());
    tree.Write("prog/bin/AppInfo.ini", "[Application]\r\nOEM=\r\n[Zaimu]\r\nAppTitle=Quorvis財務\r\n", true);
    EXPECT_EQ(Run(), "error\tアプリケーションの設定ファイル(AppInfo.ini)の値を参照できませんでした。\\nアプリケーションを強制終了します。");
    // Names that would lead out of their folder are not used as folder or file names.
    for (const char* zaimu :
         {"HomeDir=../escaped\r\nAppName=QvAcc", "HomeDir=Quorvis\r\nAppName=a/b",
          "HomeDir=..\r\nAppName=QvAcc", "HomeDir=Quorvis\r\nAppName=QvAcc\r\nDataFile=../x.fdb"}) {
        ::unlink(tree.Sub("boxes.txt").c_str());
        tree.Write("prog/bin/AppInfo.ini",
                   std::string("[Application]\r\nOEM=Quorvis\r\n[Zaimu]\r\nAppTitle=Quorvis財務\r\n") +
                       zaimu + "\r\n",
                   true);
        EXPECT_EQ(Run(), "error\tアプリケーションの設定ファイル(AppInfo.ini)"
                         "の値を参照できませんでした。\\nアプリケーションを強制終了します。")
            << zaimu;
    }
    // Nothing of the installation was created: the program stopped before its folders.
    EXPECT_FALSE(std::filesystem::exists(tree.Sub("appdata/Quorvis")));
    EXPECT_FALSE(std::filesystem::exists(tree.Sub("escaped")));
}

TEST_F(StartupProcessTest, InstalledVersionIsChecked) {
    for (const char* refused : {"7.9.9", "8.0.0.1", ""}) {
        ::unlink(tree.Sub("boxes.txt").c_str());
        SetInstalledVersion(refused);
        EXPECT_EQ(Run(), kNotSupported) << refused;
    }
}

TEST_F(StartupProcessTest, AcceptedVersionStartsAndTheCallerHearsEveryStep) {
    for (const char* accepted : {"8.0", "8.0.0"}) {
        ::unlink(tree.Sub("boxes.txt").c_str());
        SetInstalledVersion(accepted);
        TCallerListener caller(4242);
        ASSERT_TRUE(caller.Ok());
        pid_t pid = Start({"4242,1124,5,/tmp/out,put.xml"});
        EXPECT_EQ(caller.Receive(20000), "disable");
        ::kill(pid, SIGTERM); // the window is closed from outside: the caller still gets its reply
        EXPECT_EQ(caller.Receive(20000), "foreground");
        EXPECT_EQ(caller.Receive(5000), "enable");
        EXPECT_EQ(caller.Receive(5000), "post 1124 5 2");
        Wait(pid);
        EXPECT_EQ(Boxes(), "") << accepted;
        EXPECT_TRUE(std::filesystem::is_directory(tree.Sub("appdata/Quorvis/ini")));
        EXPECT_TRUE(std::filesystem::is_directory(tree.Sub("documents/Quorvis")));
        // The connection settings were written with their defaults, readable by the owner only.
        const auto settings = tree.Sub("appdata/Quorvis/QvAcc.ini");
        ASSERT_TRUE(std::filesystem::exists(settings));
        EXPECT_EQ(std::filesystem::status(settings).permissions() & std::filesystem::perms::all,
                  std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        EXPECT_NE(tree.Read("appdata/Quorvis/QvAcc.ini").find("[LOCAL]\r\nHOSTNAME=\r\n"), std::string::npos);
    }
}

// A byte that is not CP932 in Shosei.ini: the wizard stops, and its message names the file and says
// what is wrong in it, in Japanese.
TEST_F(StartupProcessTest, AnUndecodableSettingsFileIsNamed) {
    const std::string ini =
        tree.Write("appdata/Quorvis/ini/Shosei.ini", "[RENKETUNOUZEI]\r\nKOMONSAKI=\x82\x20\r\n");
    const std::string boxes = Run();
    EXPECT_NE(boxes.find(ini), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("2行目にShift_JIS(CP932)として読めない文字があります"), std::string::npos) << boxes;
}

TEST_F(StartupProcessTest, CancelledLogonEndsTheProgramAndTheCallerGetsTwo) {
    // Unattended and without an operator to log on with, the logon is cancelled.
    ::unsetenv("SHOSEI_OPERATOR");
    ::unsetenv("SHOSEI_PASSWORD");
    TCallerListener caller(515);
    ASSERT_TRUE(caller.Ok());
    const pid_t pid = Start({"515,3000,9,/tmp/x.xml"});
    EXPECT_EQ(caller.Receive(20000), "disable");
    EXPECT_EQ(caller.Receive(20000), "foreground");
    EXPECT_EQ(caller.Receive(5000), "enable");
    EXPECT_EQ(caller.Receive(5000), "post 3000 9 2");
    Wait(pid);
    EXPECT_EQ(Boxes(), "");
}

TEST_F(StartupProcessTest, CallerIsReleasedOnEarlyFailures) {
    SetInstalledVersion("7.0.0");
    TCallerListener caller(77);
    ASSERT_TRUE(caller.Ok());
    EXPECT_EQ(Run({"77,2000,0,x.xml"}), kNotSupported);
    EXPECT_EQ(caller.Receive(5000), "disable");
    EXPECT_EQ(caller.Receive(5000), "foreground");
    EXPECT_EQ(caller.Receive(5000), "enable");
    EXPECT_EQ(caller.Receive(5000), "post 2000 0 2");
}

} // namespace shosei
