// `rendo export` of a large data set stopped by SIGKILL, SIGTERM and SIGINT at moments spread over its
// work, as real processes. After every stop: the process ended by itself (only SIGKILL may end it by a
// signal) within a bounded time, the file of an earlier export is whole and unchanged, and the next
// export of the same data set works and leaves no working or temporary file of any run behind. A run
// killed outright while it had the data set open leaves its in-use mark: the next export refuses it as
// a mark left by an ended program, `rendo status --clear` clears it, and the export after that works.
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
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

// Enough journal rows for the export to take about a second on a quiet machine.
constexpr const char* kJournalRows = "400000";
// Far beyond any run: a process still there after this is hung.
constexpr auto kHung = std::chrono::seconds(120);

// How a process ended.
struct TEnd {
    bool exited = false;
    int code = -1;  // when exited
    int signal = 0; // when ended by a signal
    bool hung = false;
};

// The moment of a run at which the signal is sent. The moments follow what the export shows on disk:
// its working file appears once the operator is logged on and the data set is open and marked in use,
// and the temporary file of the output appears while the file is written.
enum class TMoment { StartingUp, DataSetOpened, Calculating, WritingTheFile };

const char* MomentName(TMoment m) {
    switch (m) {
    case TMoment::StartingUp:
        return "starting up";
    case TMoment::DataSetOpened:
        return "data set opened";
    case TMoment::Calculating:
        return "calculating";
    case TMoment::WritingTheFile:
        return "writing the file";
    }
    return "";
}

class ExportKillSweepTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new test::TempTree;
        const test::TProcessRun init =
            test::RunProcess(tree->Path(), "init", {test::RendoPath(), "init", tree->Sub("inst")});
        ASSERT_EQ(init.code, 0) << init.err;
        const test::TProcessRun made =
            test::RunProcess(tree->Path(), "make-data",
                             {SHOSEI_BENCH_MAKE_DATA_PATH, tree->Sub("inst"), "--lines", kJournalRows});
        ASSERT_EQ(made.code, 0) << made.err;
        dataFolder = new std::string(made.out.substr(0, made.out.find('\n')));
        test::UseInstallationEnvironment(tree->Sub("inst/env.sh"));
        ::mkdir(Temp().c_str(), 0700);
        ForceDirectories(tree->Sub("out"));

        // The first export: the file every later stop must leave as it is, and the timing of a whole run.
        const auto start = Clock::now();
        const test::TStartedProcess run = StartExport("first");
        const auto opened = WaitFor(run.pid, [] { return WorkingFileExists(); });
        const TEnd end = WaitForEnd(run.pid);
        ASSERT_TRUE(end.exited && end.code == 0) << ErrorText(run);
        untilOpened =
            new milliseconds(std::chrono::duration_cast<milliseconds>(opened.value_or(start) - start));
        wholeRun = new milliseconds(std::chrono::duration_cast<milliseconds>(Clock::now() - start));
        goodFile = new std::string(Bytes(Out()));
        ASSERT_FALSE(goodFile->empty());
    }
    static void TearDownTestSuite() {
        delete goodFile;
        delete wholeRun;
        delete untilOpened;
        delete dataFolder;
        delete tree;
    }

    static std::string Temp() { return tree->Sub("temp"); }
    static std::string Out() { return tree->Sub("out/export.xml"); }

    static test::TProcessRun ClearStatus() {
        return test::RunProcess(tree->Path(), "status",
                                {test::RendoPath(), "status", *dataFolder, "--clear", "--operator", "10"},
                                {{"SHOSEI_PASSWORD", "demo"}, {"TEMP", Temp()}});
    }

    static test::TStartedProcess StartExport(const std::string& stem) {
        return test::StartProcess(
            tree->Path(), stem,
            {test::RendoPath(), "export", *dataFolder, "--out", Out(), "--operator", "10"},
            {{"SHOSEI_PASSWORD", "demo"}, {"TEMP", Temp()}});
    }

    static std::string ErrorText(const test::TStartedProcess& run) {
        std::string text;
        ReadWholeFile(run.errPath, text);
        return text;
    }

    static std::string Bytes(const std::string& path) {
        std::string bytes;
        ReadWholeFile(path, bytes);
        return bytes;
    }

    static bool AnyFile(const std::string& folder, bool (*matches)(const std::string&)) {
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
            if (matches(entry.path().filename().string())) return true;
        return false;
    }
    static bool IsWorkingFile(const std::string& name) { return name.starts_with("SsRendo-"); }
    static bool IsTemporaryFile(const std::string& name) {
        return name.find(".shosei-tmp.") != std::string::npos;
    }
    static bool WorkingFileExists() { return AnyFile(Temp(), IsWorkingFile); }
    static bool OutputBeingWritten() { return AnyFile(tree->Sub("out"), IsTemporaryFile); }

    // Polls until the condition holds (the time it did) or the process has ended (nothing).
    template <typename TCondition>
    static std::optional<Clock::time_point> WaitFor(pid_t pid, TCondition condition) {
        while (Running(pid)) {
            if (condition()) return Clock::now();
            std::this_thread::sleep_for(milliseconds(1));
        }
        return std::nullopt;
    }
    static bool Running(pid_t pid) {
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }

    // Waits a bounded time for the process to end; a process still running then is killed and reported
    // as hung.
    static TEnd WaitForEnd(pid_t pid) {
        const auto deadline = Clock::now() + kHung;
        TEnd end;
        int status = 0;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                end.hung = true;
                return end;
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
        end.exited = WIFEXITED(status);
        end.code = end.exited ? WEXITSTATUS(status) : -1;
        end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return end;
    }

    // Sends the signal at the moment: the first two from the working file, the calculation halfway
    // between the data set's opening and the end of the measured run, the writing at the output's
    // temporary file (or, when the run ends before it is seen, at the end: the signal then finds no
    // process, which is the case of a signal just too late).
    static void SignalAt(pid_t pid, int signal, TMoment moment) {
        const auto start = Clock::now();
        switch (moment) {
        case TMoment::StartingUp:
            std::this_thread::sleep_for(*untilOpened / 2);
            break;
        case TMoment::DataSetOpened:
            WaitFor(pid, [] { return WorkingFileExists(); });
            break;
        case TMoment::Calculating: {
            const auto opened = WaitFor(pid, [] { return WorkingFileExists(); }).value_or(start);
            std::this_thread::sleep_until(opened + (*wholeRun - *untilOpened) / 2);
            break;
        }
        case TMoment::WritingTheFile:
            WaitFor(pid, [] { return OutputBeingWritten(); });
            break;
        }
        ::kill(pid, signal);
    }

    // One signal at each moment, each run followed by the checks and an export that must work.
    static void Sweep(int signal) {
        for (TMoment moment :
             {TMoment::StartingUp, TMoment::DataSetOpened, TMoment::Calculating, TMoment::WritingTheFile}) {
            SCOPED_TRACE(MomentName(moment));
            const test::TStartedProcess run = StartExport("stopped");
            SignalAt(run.pid, signal, moment);
            const TEnd end = WaitForEnd(run.pid);
            ASSERT_FALSE(end.hung) << "the export did not end after the signal";
            if (signal == SIGKILL) {
                EXPECT_TRUE(end.signal == SIGKILL || (end.exited && end.code == 0)) << ErrorText(run);
            } else {
                // Stopped in order (2), or done before the signal came (0); never ended by a signal.
                EXPECT_TRUE(end.exited && (end.code == 2 || end.code == 0))
                    << "exit " << end.code << " signal " << end.signal << "\n"
                    << ErrorText(run);
            }
            EXPECT_EQ(Bytes(Out()), *goodFile) << "the earlier file was not left whole";

            test::TStartedProcess next = StartExport("next");
            TEnd nextEnd = WaitForEnd(next.pid);
            // Killed while the data set was open, the run could not take its mark away: the next export
            // tells that an ended program left it and how to clear it. Once the data set was seen open,
            // the mark is certainly there.
            const bool killed = signal == SIGKILL && end.signal == SIGKILL;
            const bool toldLeftMark = nextEnd.exited && nextEnd.code == 2 &&
                                      ErrorText(next).find("終了したプログラム") != std::string::npos;
            if (killed && moment == TMoment::DataSetOpened) {
                EXPECT_TRUE(toldLeftMark) << ErrorText(next);
            }
            if (killed && toldLeftMark) {
                EXPECT_NE(ErrorText(next).find("rendo status " + *dataFolder + " --clear"),
                          std::string::npos);
                const test::TProcessRun cleared = ClearStatus();
                ASSERT_EQ(cleared.code, 0) << cleared.err;
                next = StartExport("after-clear");
                nextEnd = WaitForEnd(next.pid);
            }
            ASSERT_TRUE(nextEnd.exited && nextEnd.code == 0) << "the next export failed\n" << ErrorText(next);
            EXPECT_EQ(Bytes(Out()), *goodFile);
            EXPECT_FALSE(AnyFile(tree->Path(), IsWorkingFile)) << "a working file was left";
            EXPECT_FALSE(AnyFile(tree->Path(), IsTemporaryFile)) << "a temporary file was left";
        }
    }

    static test::TempTree* tree;
    static std::string* dataFolder;
    static std::string* goodFile;
    static milliseconds* untilOpened;
    static milliseconds* wholeRun;
};

test::TempTree* ExportKillSweepTest::tree = nullptr;
std::string* ExportKillSweepTest::dataFolder = nullptr;
std::string* ExportKillSweepTest::goodFile = nullptr;
milliseconds* ExportKillSweepTest::untilOpened = nullptr;
milliseconds* ExportKillSweepTest::wholeRun = nullptr;

TEST_F(ExportKillSweepTest, Sigkill) {
    Sweep(SIGKILL);
}
TEST_F(ExportKillSweepTest, Sigterm) {
    Sweep(SIGTERM);
}
TEST_F(ExportKillSweepTest, Sigint) {
    Sweep(SIGINT);
}

} // namespace
} // namespace shosei
