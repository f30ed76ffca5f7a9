// The wizard ended by SIGTERM or SIGINT after the logon, run as a real process against a demo
// installation: its closing work runs on its own connections, the caller gets its reply and the exit
// code says the wizard was stopped.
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
#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace shosei {
namespace {

class WizardStopProcessTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new test::TempTree;
        // The engine in the mode that lets this test read the system database while the wizard works.
        ::setenv("FIREBIRD", test::MakeClassicEngineRoot(tree->Path()).c_str(), 1);
        const test::TProcessRun demo = test::RunRendo(tree->Path(), {"demo", Demo()});
        ASSERT_EQ(demo.code, 0) << demo.err;
        test::UseInstallationEnvironment(JoinPath(Demo(), "env.sh"));
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("SHOSEI_UNATTENDED", tree->Sub("boxes.txt").c_str(), 1);
        ::setenv("SHOSEI_OPERATOR", "10", 1);
        ::setenv("SHOSEI_PASSWORD", "demo", 1);
    }
    static void TearDownTestSuite() {
        ::unsetenv("SHOSEI_UNATTENDED");
        delete tree;
    }

    static std::string Demo() { return tree->Sub("demo"); }

    // The operators the system database lists as logged on.
    static int LoggedOnOperators() {
        return test::LoggedOnOperators(JoinPath(Demo(), "appdata/Quorvis/data/qvaccdef.fdb"));
    }

    static pid_t Start(const std::string& callerArgument) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execl(SHOSEI_WIZARD_PATH, SHOSEI_WIZARD_PATH, callerArgument.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    }

    static bool Running(const pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) == 0; }

    static int Wait(const pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // What the caller hears until the wizard posts its result (or goes quiet).
    static std::vector<std::string> HeardUntilThePost(TCallerListener& caller) {
        std::vector<std::string> heard;
        while (const auto text = caller.Receive(20000)) {
            heard.push_back(*text);
            if (text->starts_with("post ")) break;
        }
        return heard;
    }

    static test::TempTree* tree;
};

test::TempTree* WizardStopProcessTest::tree = nullptr;

// The fault was intermittent (the client's own signal handling closed the connections on another
// thread while the window's closing work used them), so the stop is repeated with both signals.
TEST_F(WizardStopProcessTest, AStopSignalAfterTheLogonEndsTheWizardInOrder) {
    for (int run = 0; run < 6; ++run) {
        const int signal = run % 2 == 0 ? SIGTERM : SIGINT;
        SCOPED_TRACE(run % 2 == 0 ? "SIGTERM" : "SIGINT");
        ::unlink(tree->Sub("boxes.txt").c_str());
        const int handle = 4300 + run;
        TCallerListener caller(handle);
        ASSERT_TRUE(caller.Ok());
        const pid_t pid = Start(std::to_string(handle) + ",1124,5," + tree->Sub("out") + ",put.xml");
        EXPECT_EQ(caller.Receive(20000), "disable");
        // The signal comes once the operator is logged on.
        while (Running(pid) && LoggedOnOperators() == 0)
            ::usleep(10000);
        ::kill(pid, signal);

        const std::vector<std::string> heard = HeardUntilThePost(caller);
        EXPECT_NE(std::find(heard.begin(), heard.end(), "enable"), heard.end())
            << ::testing::PrintToString(heard);
        ASSERT_FALSE(heard.empty());
        EXPECT_EQ(heard.back(), "post 1124 5 2");
        EXPECT_EQ(Wait(pid), 2);
        // The window's closing work removed the logon on the wizard's own connection.
        EXPECT_EQ(LoggedOnOperators(), 0);
        EXPECT_EQ(tree->Read("boxes.txt"), "");
    }
}

} // namespace
} // namespace shosei
