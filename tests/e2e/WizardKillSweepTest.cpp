// The wizard, started by a caller against a demo installation, stopped by SIGKILL, SIGTERM and SIGINT
// at moments spread over the time after its logon, as real processes. After every stop: the wizard
// ended within a bounded time (by itself for SIGTERM and SIGINT, with the caller enabled again and told
// that it was stopped), and an export of a data set of the installation works at once and leaves no
// working or temporary file of any run behind.
#include "db/FbDatabase.h"
#include "db/FbQuery.h"
#include "platform/CallerChannel.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/FbTestServer.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace shosei {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr auto kHung = std::chrono::seconds(60);

class WizardKillSweepTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new test::TempTree;
        // The engine in the mode that lets this test read the system database while the wizard works.
        ::setenv("FIREBIRD", test::MakeClassicEngineRoot(tree->Path()).c_str(), 1);
        const test::TProcessRun demo =
            test::RunProcess(tree->Path(), "demo", {test::RendoPath(), "demo", Demo()});
        ASSERT_EQ(demo.code, 0) << demo.err;
        dataFolder = new std::string(demo.out.substr(demo.out.find('\n') + 1));
        dataFolder->erase(dataFolder->find('\n'));
        test::UseInstallationEnvironment(JoinPath(Demo(), "env.sh"));
        ::mkdir(tree->Sub("temp").c_str(), 0700);
        ::setenv("TEMP", tree->Sub("temp").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("SHOSEI_UNATTENDED", tree->Sub("boxes.txt").c_str(), 1);
        ::setenv("SHOSEI_OPERATOR", "10", 1);
        ::setenv("SHOSEI_PASSWORD", "demo", 1);
    }
    static void TearDownTestSuite() {
        ::unsetenv("SHOSEI_UNATTENDED");
        ::unsetenv("TEMP");
        delete dataFolder;
        delete tree;
    }

    static std::string Demo() { return tree->Sub("demo"); }

    static int LoggedOnOperators() {
        return test::LoggedOnOperators(JoinPath(Demo(), "appdata/Quorvis/data/qvaccdef.fdb"));
    }

    static bool Running(pid_t pid) {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

    // The wait status, or nothing when the wizard had to be killed after the bounded wait.
    static std::optional<int> WaitForEnd(pid_t pid) {
        const auto deadline = Clock::now() + kHung;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                return std::nullopt;
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
        return status;
    }

    static bool AnyLeftFile() {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(tree->Path(), ec)) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("SsRendo-") || name.find(".shosei-tmp.") != std::string::npos) return true;
        }
        return false;
    }

    // Starts the wizard for the caller, waits for its logon and sends the signal `delayQuarters` quarters
    // of the logon's own duration after it (0: the moment the logon row appears).
    void StopAfterLogon(int signal, int delayQuarters, int handle) {
        ::unlink(tree->Sub("boxes.txt").c_str());
        TCallerListener caller(handle);
        ASSERT_TRUE(caller.Ok());
        const auto start = Clock::now();
        const test::TStartedProcess wizard = test::StartProcess(
            tree->Path(), "wizard",
            {SHOSEI_WIZARD_PATH, std::to_string(handle) + ",1124,5," + tree->Sub("put.xml")});
        EXPECT_EQ(caller.Receive(20000), "disable");
        while (Running(wizard.pid) && LoggedOnOperators() == 0)
            std::this_thread::sleep_for(milliseconds(10));
        ASSERT_TRUE(Running(wizard.pid)) << "the wizard ended before its logon";
        const auto logon = Clock::now();
        std::this_thread::sleep_for((logon - start) * delayQuarters / 4);
        ::kill(wizard.pid, signal);

        const auto status = WaitForEnd(wizard.pid);
        ASSERT_TRUE(status.has_value()) << "the wizard did not end after the signal";
        if (signal == SIGKILL) {
            EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL);
        } else {
            ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
            EXPECT_EQ(WEXITSTATUS(*status), 2);
            std::vector<std::string> heard;
            while (const auto text = caller.Receive(2000))
                heard.push_back(*text);
            EXPECT_NE(std::find(heard.begin(), heard.end(), "enable"), heard.end())
                << testing::PrintToString(heard);
            EXPECT_NE(std::find(heard.begin(), heard.end(), "post 1124 5 2"), heard.end())
                << testing::PrintToString(heard);
            EXPECT_EQ(LoggedOnOperators(), 0);
        }

        // Nothing the wizard left holds the installation: an export works and cleans up after it.
        const test::TProcessRun next = test::RunProcess(
            tree->Path(), "export",
            {test::RendoPath(), "export", *dataFolder, "--out", tree->Sub("next.xml"), "--operator", "10"});
        EXPECT_EQ(next.code, 0) << next.err;
        EXPECT_FALSE(AnyLeftFile()) << "a working or temporary file was left";
    }

    void Sweep(int signal, int firstHandle) {
        for (int quarters : {0, 2, 4}) {
            SCOPED_TRACE("signal " + std::to_string(quarters) + "/4 of the logon's duration after it");
            StopAfterLogon(signal, quarters, firstHandle + quarters);
        }
    }

    static test::TempTree* tree;
    static std::string* dataFolder;
};

test::TempTree* WizardKillSweepTest::tree = nullptr;
std::string* WizardKillSweepTest::dataFolder = nullptr;

TEST_F(WizardKillSweepTest, Sigkill) {
    Sweep(SIGKILL, 4400);
}
TEST_F(WizardKillSweepTest, Sigterm) {
    Sweep(SIGTERM, 4410);
}
TEST_F(WizardKillSweepTest, Sigint) {
    Sweep(SIGINT, 4420);
}

} // namespace
} // namespace shosei
