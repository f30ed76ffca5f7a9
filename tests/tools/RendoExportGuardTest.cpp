// `rendo export` run as a process against a real installation, where its input or its surroundings are
// wrong: a target that would replace a file of the data set or of the installation, a link loop where a
// database should be, a program that must not run alongside, a settings file with bytes that are not
// CP932, leftovers of a killed run, and a product description whose names would leave their folders.
#include "platform/AtomicFile.h"
#include "platform/NamedMutex.h"
#include "platform/Paths.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace shosei {
namespace {

namespace fs = std::filesystem;
using TRun = test::TProcessRun;

const char* const kDescription = R"json({
  "template": "corporation",
  "company": {"ENTTEXT": "個人 山川商店", "SHOUGOU": "山川商店", "DATATYPE": 2,
              "NENDO": 2024, "KISHU": "2024-01-01", "KIMATU": "2024-12-31"},
  "openingBalances": [{"account": "113", "amount": 1000000}, {"account": "311", "amount": 1000000}],
  "journal": [{"date": "2024-03-15", "text": "売上", "debit": "113", "credit": {"account": "411", "tax": 0},
               "amount": 500000}]
})json";

class RendoExportGuardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new test::TempTree;
        ASSERT_EQ(Rendo({"init", tree->Sub("inst")}, "").code, 0);
        tree->Write("company.json", kDescription);
        const TRun made = Rendo({"add-data", tree->Sub("company.json")});
        ASSERT_EQ(made.code, 0) << made.err;
        folder = new std::string(made.out.substr(0, made.out.find('\n')));
    }
    static void TearDownTestSuite() {
        delete folder;
        delete tree;
    }

    static TRun Rendo(const std::vector<std::string>& args, const std::string& envFile = Env()) {
        return test::RunRendo(tree->Path(), args, envFile, {{"SHOSEI_PASSWORD", "demo"}});
    }
    static TRun Export(const std::string& out) {
        return Rendo({"export", *folder, "--out", out, "--operator", "10"});
    }

    static std::string Env() { return tree->Sub("inst/env.sh"); }
    static std::string AppData() { return tree->Sub("inst/appdata/Quorvis"); }
    static std::string Bytes(const std::string& path) {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
        return bytes;
    }

    static test::TempTree* tree;
    static std::string* folder;
};
test::TempTree* RendoExportGuardTest::tree = nullptr;
std::string* RendoExportGuardTest::folder = nullptr;

} // namespace

// "--out D/qvacc.fdb" once reported success and left an XML file where the company database was.
TEST_F(RendoExportGuardTest, TargetsThatAreFilesOfTheDataSetOrTheInstallationAreRefused) {
    fs::create_directory_symlink(*folder, tree->Sub("data-link"));
    const std::string db = JoinPath(*folder, "qvacc.fdb");
    const struct {
        std::string out, guarded;
    } cases[] = {
        {db, db},
        {tree->Sub("data-link/qvacc.fdb"), db},
        {JoinPath(*folder, "../0001/qvacc.ini"), JoinPath(*folder, "qvacc.ini")},
        {JoinPath(AppData(), "QvAcc.ini"), JoinPath(AppData(), "QvAcc.ini")},
        {JoinPath(AppData(), "data/qvaccdef.fdb"), JoinPath(AppData(), "data/qvaccdef.fdb")},
    };
    for (const auto& c : cases) {
        const std::string before = Bytes(c.guarded);
        const TRun run = Export(c.out);
        EXPECT_EQ(run.code, 2) << c.out << "\n" << run.err;
        EXPECT_NE(run.err.find("中間ファイルとして作成できません"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Bytes(c.guarded), before) << c.guarded;
    }
    // The data set was never touched: an export to an ordinary place works.
    const std::string out = tree->Sub("out/company.xml");
    ForceDirectories(tree->Sub("out"));
    const TRun good = Export(out);
    EXPECT_EQ(good.code, 0) << good.err;
    EXPECT_TRUE(FileExists(out));
}

// The client library follows a symbolic link loop until its stack overflows; the path is refused first.
TEST_F(RendoExportGuardTest, ALinkLoopWhereADatabaseShouldBeEndsWithAMessage) {
    const struct {
        std::string db, message;
    } cases[] = {
        {JoinPath(*folder, "qvacc.fdb"), "シンボリックリンクが循環"},
        // The system database fails the logon, which tells its likely reasons.
        {JoinPath(AppData(), "data/qvaccdef.fdb"), "ログイン処理に失敗しました"},
    };
    for (const auto& c : cases) {
        fs::rename(c.db, c.db + ".kept");
        fs::create_symlink(c.db, c.db);
        const TRun run = Export(tree->Sub("loop.xml"));
        fs::remove(c.db);
        fs::rename(c.db + ".kept", c.db);
        EXPECT_EQ(run.code, 2) << c.db << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_FALSE(FileExists(tree->Sub("loop.xml")));
    }
    EXPECT_EQ(Export(tree->Sub("after-loop.xml")).code, 0);
}

// The export honours the same running programs as the wizard: not while the accounting application,
// its tools or the wizard run.
TEST_F(RendoExportGuardTest, RefusedWhileAProgramThatMustNotRunAlongsideRuns) {
    test::UseInstallationEnvironment(Env()); // the same lock folder as the tool
    for (const char* name : {"LUMORA000", "LUMORA_TOOLS", "SHOSEI_RENDO"}) {
        TNamedMutex held;
        ASSERT_TRUE(held.Create(name));
        const TRun run = Export(tree->Sub("while-running.xml"));
        EXPECT_EQ(run.code, 2) << name;
        EXPECT_NE(run.err.find("起動しています"), std::string::npos) << run.err;
        EXPECT_FALSE(FileExists(tree->Sub("while-running.xml")));
    }
}

// One byte that is not CP932 in Shosei.ini: the message names the file and says what is wrong, in Japanese.
TEST_F(RendoExportGuardTest, AnUndecodableSettingsFileIsNamed) {
    const std::string ini = JoinPath(AppData(), "ini/Shosei.ini");
    std::string kept;
    const bool existed = ReadWholeFile(ini, kept);
    WriteFileAtomic(ini, "[RENKETUNOUZEI]\r\nKOMONSAKI=\x82\x20\r\n");
    const TRun run = Export(tree->Sub("bad-ini.xml"));
    if (existed)
        WriteFileAtomic(ini, kept);
    else
        fs::remove(ini);
    EXPECT_EQ(run.code, 2);
    EXPECT_NE(run.err.find(ini), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Shift_JIS(CP932)として読めない"), std::string::npos) << run.err;
}

// A run killed between writing and renaming QvAcc.ini left a hidden copy holding the database password;
// the next start removes it. A temporary file of a process that still runs stays.
TEST_F(RendoExportGuardTest, StaleTemporaryFilesOfAKilledRunAreRemovedAtStart) {
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ASSERT_GT(ended, 0);
    ::waitpid(ended, nullptr, 0);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string prefix = JoinPath(AppData(), ".QvAcc.ini.shosei-tmp." + std::string(host) + ".");
    const std::string stale = prefix + std::to_string(ended) + ".Ab3dE9";
    const std::string live = prefix + std::to_string(::getpid()) + ".Zz9yX8";
    for (const std::string& path : {stale, live}) // plainly: an atomic write would clear the stale one
        std::ofstream(path) << "[LOCAL]\r\nPASSWORD=secret\r\n";
    ASSERT_TRUE(FileExists(stale));
    const TRun run = Export(JoinPath(AppData(), "QvAcc.ini")); // refused at once, after the start-up
    EXPECT_EQ(run.code, 2);
    EXPECT_FALSE(FileExists(stale));
    EXPECT_TRUE(FileExists(live));
    fs::remove(live);
}

// HomeDir and AppName become folder names: values that would leave their folder stop the tool before
// anything is created.
TEST_F(RendoExportGuardTest, ProductNamesThatWouldLeaveTheirFolderStopBeforeAnythingIsMade) {
    const std::string bin = tree->Sub("prog/bin");
    ForceDirectories(bin);
    fs::copy_file(test::RendoPath(), JoinPath(bin, "rendo"), fs::copy_options::overwrite_existing);
    std::string appInfo = Bytes(JoinPath(fs::path(test::RendoPath()).parent_path().string(), "AppInfo.ini"));
    const std::string from = "HomeDir=Quorvis\r\n";
    const size_t at = appInfo.find(from);
    ASSERT_NE(at, std::string::npos);
    appInfo.replace(at, from.size(), "HomeDir=../escaped\r\n");
    WriteFileAtomic(JoinPath(bin, "AppInfo.ini"), appInfo);

    const TRun run =
        test::RunProcess(tree->Path(), "copied-rendo",
                         test::ThroughEnvFile(Env(), {JoinPath(bin, "rendo"), "export", *folder, "--out",
                                                      tree->Sub("x.xml"), "--operator", "10"}),
                         {{"SHOSEI_PASSWORD", "demo"}});
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_NE(run.err.find("HomeDir"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(tree->Sub("inst/appdata/escaped")));
}

} // namespace shosei
