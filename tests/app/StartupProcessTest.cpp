// Runs the real wizard program the way a script or a calling application would, with its message
// boxes recorded through SHOSEI_UNATTENDED, and checks what it says and what the caller receives.
#include "core/Cp932.h"
#include "platform/CallerChannel.h"
#include "platform/NamedMutex.h"
#include "platform/Paths.h"
#include "support/TempTree.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

    void SetInstalledVersion(const std::string& version) {
        tree.Write("registry.ini", test::RegistryText(version), true);
    }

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
            for (auto& a : argv)
                raw.push_back(a.data());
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

    // Runs the program to its end and returns the recorded boxes; the exit status is kept.
    std::string Run(const std::vector<std::string>& args = {}) {
        exitStatus = Wait(Start(args));
        return Boxes();
    }

    // Expects the whole reply of a caller whose window was disabled: the wizard failed.
    static void ExpectFailureReply(TCallerListener& caller, const std::string& post) {
        EXPECT_EQ(caller.Receive(20000), "disable");
        EXPECT_EQ(caller.Receive(20000), "foreground");
        EXPECT_EQ(caller.Receive(5000), "enable");
        EXPECT_EQ(caller.Receive(5000), post);
        EXPECT_EQ(caller.Receive(200), std::nullopt) << "the reply is sent once";
    }

    static unsigned ModeOf(const std::string& path) {
        struct stat st {};
        EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
        return st.st_mode & 07777;
    }

    std::string Boxes() const {
        std::string bytes = tree.Read("boxes.txt");
        if (!bytes.empty() && bytes.back() == '\n') bytes.pop_back();
        return bytes;
    }

    test::TempTree tree;
    std::string programFolder;
    int exitStatus = -1;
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
    EXPECT_EQ(exitStatus, 2) << "a refused start failed";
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
    EXPECT_EQ(Run(), "error\tアプリケーションの設定ファイル(AppInfo.ini)"
                     "が見つかりませんでした。\\nアプリケーションを強制終了します。");
    ::unlink(tree.Sub("boxes.txt").c_str());
    tree.Write("prog/bin/AppInfo.ini", "[Application]\r\nOEM=\r\n[Zaimu]\r\nAppTitle=Quorvis財務\r\n", true);
    EXPECT_EQ(Run(), "error\tアプリケーションの設定ファイル(AppInfo.ini)"
                     "の値を参照できませんでした。\\nアプリケーションを強制終了します。");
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

TEST_F(StartupProcessTest, InstalledVersionIsCheckedPartByPart) {
    for (const char* refused : {"7.9.9", "8.0.0.1", "7.0.100", "7.100.0"}) {
        ::unlink(tree.Sub("boxes.txt").c_str());
        SetInstalledVersion(refused);
        EXPECT_EQ(Run(), kNotSupported) << refused;
        EXPECT_EQ(exitStatus, 2) << refused;
    }
}

TEST_F(StartupProcessTest, MissingRegistryEntrySaysTheApplicationIsNotInstalled) {
    SetInstalledVersion(""); // only another product of the maker is registered
    const std::string message = "error\t「Quorvis財務」がインストールされていないか、登録されていません。\\n"
                                "登録情報のファイル:" +
                                tree.Sub("registry.ini") + "\\n\\nアプリケーションを強制終了します。";
    EXPECT_EQ(Run(), message);
    ::unlink(tree.Sub("boxes.txt").c_str());
    ::unlink(tree.Sub("registry.ini").c_str()); // no registry file at all
    EXPECT_EQ(Run(), message);
    EXPECT_EQ(exitStatus, 2);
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
        EXPECT_EQ(Wait(pid), 2);
        EXPECT_EQ(Boxes(), "") << accepted;
        EXPECT_TRUE(std::filesystem::is_directory(tree.Sub("appdata/Quorvis/ini")));
        EXPECT_TRUE(std::filesystem::is_directory(tree.Sub("documents/Quorvis")));
        // The connection settings were written with their defaults, readable by the installation's
        // group and never by everyone.
        const auto settings = tree.Sub("appdata/Quorvis/QvAcc.ini");
        ASSERT_TRUE(std::filesystem::exists(settings));
        EXPECT_EQ(ModeOf(settings), 0640u);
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
    EXPECT_EQ(Wait(pid), 2) << "the exit status is the posted result";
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

TEST_F(StartupProcessTest, UnreadableSettingsStillReleaseTheCallerWithAJapaneseMessage) {
    // Bytes that are no CP932 text: in the link settings the window reads while it is built, and in
    // the connection settings the start-up initialisation reads.
    struct Case {
        const char* file;
        const char* bytes;
        const char* box;
    };
    const Case cases[] = {
        {"appdata/Quorvis/ini/Shosei.ini", "[RENKETUNOUZEI]\r\nDATA=\x81\x20\xFF\r\n",
         "error\t起動情報の初期化に失敗しました。アプリケーションを強制終了します。\\n\\n[詳細情報]\\n"},
        {"appdata/Quorvis/QvAcc.ini", "[APPLICATION]\r\nCONNECT=0\r\n[LOCAL]\r\nUSER=\x81\x20\xFF\r\n",
         "error\tアプリケーションの初期化に失敗しました。\\nを終了します。\\n\\n[詳細情報]\\n"},
    };
    for (const Case& c : cases) {
        test::TempTree own;
        own.UseAsEnvironment();
        ::setenv("SHOSEI_UNATTENDED", own.Sub("boxes.txt").c_str(), 1);
        own.Write("registry.ini", test::RegistryText("8.0.0"), true);
        own.Write(c.file, c.bytes);
        TCallerListener caller(88);
        ASSERT_TRUE(caller.Ok());
        const pid_t pid = Start({"88,4000,3,/tmp/x.xml"});
        ExpectFailureReply(caller, "post 4000 3 2");
        EXPECT_EQ(Wait(pid), 2) << c.file;
        const std::string boxes = own.Read("boxes.txt");
        EXPECT_TRUE(boxes.starts_with(c.box)) << boxes;
        EXPECT_GT(boxes.size(), std::string(c.box).size() + 1) << "a technical detail follows the message";
        EXPECT_EQ(std::count(boxes.begin(), boxes.end(), '\n'), 1) << boxes;
    }
}

TEST_F(StartupProcessTest, ACrashAfterTheCallerWasDisabledStillTellsTheCaller) {
    // The failure box of the start-up waits for a reader that never comes, so the process is still
    // running when it is aborted, as an uncaught exception or a failed assertion would end it.
    tree.Write("appdata/Quorvis/QvAcc.ini", "[LOCAL]\r\nUSER=\x81\x20\xFF\r\n");
    const std::string fifo = tree.Sub("boxes.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ::setenv("SHOSEI_UNATTENDED", fifo.c_str(), 1);
    TCallerListener caller(99);
    ASSERT_TRUE(caller.Ok());
    const pid_t pid = Start({"99,5000,7,/tmp/x.xml"});
    EXPECT_EQ(caller.Receive(20000), "disable");
    ::kill(pid, SIGABRT);
    EXPECT_EQ(caller.Receive(20000), "foreground");
    EXPECT_EQ(caller.Receive(5000), "enable");
    EXPECT_EQ(caller.Receive(5000), "post 5000 7 2");
    EXPECT_EQ(Wait(pid), 128 + SIGABRT);
}

TEST_F(StartupProcessTest, RewrittenSettingsFileKeepsOwnerGroupAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another owner needs an administrator";
    // A shared installation: the settings file belongs to the administrator's account and the
    // installation's group. Its empty LOCAL section makes the start-up write the defaults into it.
    const std::string settings =
        tree.Write("appdata/Quorvis/QvAcc.ini", "[APPLICATION]\r\nCONNECT=0\r\n[LOCAL]\r\n");
    ASSERT_EQ(::chown(settings.c_str(), 4101, 4102), 0);
    ASSERT_EQ(::chmod(settings.c_str(), 0660), 0);
    TCallerListener caller(66);
    ASSERT_TRUE(caller.Ok());
    const pid_t pid = Start({"66,1,1,/tmp/x.xml"});
    EXPECT_EQ(caller.Receive(20000), "disable");
    ::kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 2);
    struct stat st {};
    ASSERT_EQ(::stat(settings.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4101u);
    EXPECT_EQ(st.st_gid, 4102u);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_NE(tree.Read("appdata/Quorvis/QvAcc.ini").find("[LOCAL]\r\nHOSTNAME=\r\n"), std::string::npos);

    // A new settings file takes the group of the installation's folder.
    ::unlink(settings.c_str());
    ASSERT_EQ(::chown(tree.Sub("appdata/Quorvis").c_str(), 0, 4102), 0);
    TCallerListener again(67);
    const pid_t second = Start({"67,1,1,/tmp/x.xml"});
    EXPECT_EQ(again.Receive(20000), "disable");
    ::kill(second, SIGTERM);
    EXPECT_EQ(Wait(second), 2);
    ASSERT_EQ(::stat(settings.c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, 4102u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

} // namespace shosei
