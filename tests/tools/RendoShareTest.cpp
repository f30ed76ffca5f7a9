// Shared data between two computers: two installations with their own system databases and one folder of
// the test's tree declared a shared drive, worked on by rendo share as separate processes.
#include "core/Sha256.h"
#include "db/FbDatabase.h"
#include "db/FbQuery.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace shosei {
namespace {

namespace fs = std::filesystem;
using test::TProcessRun;

constexpr const char* kInUse = "共有データは現在使用されています。";

class RendoShareTest : public ::testing::Test {
protected:
    void SetUp() override {
        ForceDirectories(tree.Sub("drive/QvShare"));
        for (const char* computer : {"A", "B"}) {
            const TProcessRun init = test::RunRendo(tree.Path(), {"init", tree.Sub(computer)});
            ASSERT_EQ(init.code, 0) << init.err;
        }
        const std::string description =
            JoinPath(ExtractFileDir(ExtractFileDir(test::RendoPath())), "data/demo-manufacturing.json");
        const TProcessRun add = Rendo("A", {"add-data", description, "--shared", "S"});
        ASSERT_EQ(add.code, 0) << add.err;
        shared = tree.Sub("drive/QvShare/sv0001");
        ASSERT_EQ(add.out, shared + "\n");
    }

    std::vector<std::pair<std::string, std::string>> Env() const {
        return {{"SHOSEI_SHARED_DRIVES", "S=" + tree.Sub("drive")}, {"SHOSEI_PASSWORD", "demo"}};
    }
    TProcessRun Rendo(const std::string& computer, const std::vector<std::string>& args) const {
        return test::RunRendo(tree.Path(), args, JoinPath(tree.Sub(computer), "env.sh"), Env());
    }
    std::vector<std::string> Argv(const std::string& computer, const std::vector<std::string>& args) const {
        std::vector<std::string> argv{test::RendoPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        return test::ThroughEnvFile(JoinPath(tree.Sub(computer), "env.sh"), argv);
    }
    TProcessRun Acquire(const std::string& computer) const {
        return Rendo(computer, {"share", "acquire", shared, "--operator", "10"});
    }
    TProcessRun Store(const std::string& computer) const {
        return Rendo(computer, {"share", "store", shared, "--operator", "10"});
    }
    // The working copy of the shared data set on a computer (its first data-list slot).
    std::string Work(const std::string& computer) const {
        return tree.Sub(computer + "/appdata/Quorvis/data/0001");
    }
    static std::string Hash(const std::string& folder) {
        std::string bytes;
        if (!ReadWholeFile(JoinPath(folder, "qvacc.fdb"), bytes)) return "<none>";
        return Sha256Hex(bytes);
    }
    static std::string DataName(const std::string& folder) {
        TFbDatabase db;
        test::OpenAsDbUser(db, JoinPath(folder, "qvacc.fdb"));
        TFbTransaction tr(db);
        tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL("SELECT ENTTEXT FROM ACCDEF1 WHERE REC=1");
        q.Open();
        const std::string name = q.Eof() ? "<none>" : q.Field(0).AsString();
        q.Close();
        tr.Commit();
        db.Close();
        return name;
    }
    TProcessRun Export(const std::string& computer) const {
        return Rendo(computer, {"export", shared, "--out", tree.Sub("out.xml"), "--operator", "10"});
    }
    // The operator's automatic acquiring and storing of shared data, as the selection's check box sets it.
    void AutomaticFlag(const std::string& computer, bool on) const {
        test::ExecOn(tree.Sub(computer + "/appdata/Quorvis/data/qvaccdef.fdb"),
                     {std::string("UPDATE SYSDEF SET KyoyuAuto=") + (on ? "1" : "0")});
    }
    std::string Marker() const {
        std::string marker;
        return ReadWholeFile(JoinPath(shared, "qvshare.lock"), marker) ? marker : "<none>";
    }
    static bool Contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    test::TempTree tree;
    std::string shared;
};

TEST_F(RendoShareTest, HeldDataSetGivesOthersAReadCopyAndAStoredChangeReachesThem) {
    const std::string original = Hash(shared);
    TProcessRun a = Acquire("A");
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_TRUE(a.out.ends_with(Work("A") + "\n")) << a.out;
    EXPECT_EQ(Hash(Work("A")), original);

    // B only gets a read copy and is told who holds the data set.
    TProcessRun b = Acquire("B");
    EXPECT_EQ(b.code, 1) << b.err;
    EXPECT_TRUE(Contains(b.err, kInUse)) << b.err;
    EXPECT_TRUE(Contains(b.err, "デモ担当者")) << b.err;
    EXPECT_EQ(Hash(Work("B")), original);
    EXPECT_EQ(Store("B").code, 1) << "B holds nothing to store";
    const TProcessRun listed = Rendo("B", {"share", "list", "S"});
    ASSERT_EQ(listed.code, 0) << listed.err;
    EXPECT_TRUE(Contains(listed.out, "S\t1\t" + shared + "\t")) << listed.out;
    EXPECT_TRUE(Contains(listed.out, "取得中(")) << listed.out;

    // A changes its working copy and stores it; B then acquires A's change.
    test::ExecOn(JoinPath(Work("A"), "qvacc.fdb"), {"UPDATE ACCDEF1 SET ENTTEXT='Aで変更' WHERE REC=1"});
    const std::string changed = Hash(Work("A"));
    ASSERT_NE(changed, original);
    a = Store("A");
    ASSERT_EQ(a.code, 0) << a.err;
    // The verification before the store attaches the working copy, which rewrites its header page: the
    // shared copy is the working copy as it was stored.
    const std::string stored = Hash(Work("A"));
    EXPECT_EQ(Hash(shared), stored);
    EXPECT_FALSE(FileExists(JoinPath(shared, "qvshare.lock")));
    b = Acquire("B");
    ASSERT_EQ(b.code, 0) << b.err;
    EXPECT_EQ(Hash(Work("B")), stored);
    EXPECT_EQ(DataName(Work("B")), "Aで変更");

    // A shared copy changed behind B's back (not through a store) is never overwritten by B's store.
    const std::string behind = "written by another program";
    WriteFileAtomic(JoinPath(shared, "qvacc.fdb"), behind);
    b = Store("B");
    EXPECT_EQ(b.code, 1) << b.err;
    EXPECT_TRUE(Contains(b.err, "取得した後に変更されています")) << b.err;
    EXPECT_EQ(Hash(shared), Sha256Hex(behind));
    EXPECT_TRUE(FileExists(JoinPath(shared, "qvshare.lock"))) << "B still holds it";
}

TEST_F(RendoShareTest, TwoComputersAcquiringAtTheSameMomentOneWins) {
    const test::TStartedProcess a = test::StartProcess(
        tree.Path(), "a", Argv("A", {"share", "acquire", shared, "--operator", "10"}), Env());
    const test::TStartedProcess b = test::StartProcess(
        tree.Path(), "b", Argv("B", {"share", "acquire", shared, "--operator", "10"}), Env());
    const TProcessRun ra = a.Wait(), rb = b.Wait();
    ASSERT_EQ(std::min(ra.code, rb.code), 0) << ra.err << rb.err;
    ASSERT_EQ(std::max(ra.code, rb.code), 1) << ra.err << rb.err;
    const TProcessRun& loser = ra.code == 1 ? ra : rb;
    EXPECT_TRUE(Contains(loser.err, kInUse)) << loser.err;
    const std::string winner = ra.code == 0 ? "A" : "B";
    std::string marker;
    ASSERT_TRUE(ReadWholeFile(JoinPath(shared, "qvshare.lock"), marker));
    EXPECT_TRUE(Contains(marker, "PLACE=" + tree.Sub(winner + "/appdata/Quorvis/data") + "\n")) << marker;
    // Only the winner holds it: its store goes through, and then the other one may acquire.
    EXPECT_EQ(Store(winner).code, 0);
    EXPECT_EQ(Acquire(winner == "A" ? "B" : "A").code, 0);
}

TEST_F(RendoShareTest, AStoreKilledHalfWayLeavesTheOldSharedCopyWholeAndCanBeDoneAgain) {
    const std::string original = Hash(shared);
    ASSERT_EQ(Acquire("A").code, 0);
    // A large working copy, so that the store is still copying when it is killed.
    const std::string big = JoinPath(Work("A"), "qvacc.fdb");
    fs::resize_file(big, 64u << 20);

    const test::TStartedProcess store = test::StartProcess(
        tree.Path(), "store", Argv("A", {"share", "store", shared, "--operator", "10"}), Env());
    // Killed while its copy of the data file is staged in the shared folder.
    bool staged = false;
    int status = 0;
    while (!staged && ::waitpid(store.pid, &status, WNOHANG) == 0) {
        for (const auto& entry : fs::directory_iterator(shared))
            staged = staged || entry.path().filename().string().starts_with(".qvacc.fdb.");
        if (!staged) ::usleep(200);
    }
    ASSERT_TRUE(staged) << "the store ended before it could be killed";
    ::kill(store.pid, SIGKILL);
    const TProcessRun killed = store.Wait();
    ASSERT_EQ(killed.code, -1);

    EXPECT_EQ(Hash(shared), original) << "the shared copy is the old one, whole";
    const TProcessRun b = Acquire("B");
    EXPECT_EQ(b.code, 1) << b.err;
    EXPECT_TRUE(Contains(b.err, kInUse)) << "A still holds it, as B is told";
    EXPECT_EQ(Hash(Work("B")), original);

    const TProcessRun again = Store("A");
    ASSERT_EQ(again.code, 0) << again.err;
    const std::string bigHash = Hash(Work("A"));
    EXPECT_EQ(fs::file_size(JoinPath(shared, "qvacc.fdb")), fs::file_size(big));
    EXPECT_EQ(Hash(shared), bigHash);
    std::string info;
    ASSERT_TRUE(ReadWholeFile(JoinPath(shared, "qvacc.ini"), info));
    EXPECT_NE(info.find("\nSTATUS=1\r\n"), std::string::npos) << "not left being pasted: " << info;
    for (const auto& entry : fs::directory_iterator(shared))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path() << " left behind";
    ASSERT_EQ(Acquire("B").code, 0);
    EXPECT_EQ(Hash(Work("B")), bigHash);
}

TEST_F(RendoShareTest, ADamagedWorkingCopyIsNeverStoredBack) {
    const std::string original = Hash(shared);
    ASSERT_EQ(Acquire("A").code, 0);
    std::ofstream(JoinPath(Work("A"), "qvacc.fdb"), std::ios::binary | std::ios::trunc)
        << std::string(32768, '\x5a');
    const TProcessRun a = Store("A");
    EXPECT_EQ(a.code, 1) << a.err;
    EXPECT_TRUE(Contains(a.err, "破損している恐れがあります")) << a.err;
    EXPECT_EQ(Hash(shared), original);
    EXPECT_TRUE(Contains(Marker(), "PLACE=" + tree.Sub("A/appdata/Quorvis/data") + "\n")) << "still A's";
}

// rendo export with the operator's automatic flag acquires a shared data set before the link and stores
// it back after it, as the wizard does; without the flag it refuses data that was not acquired.
TEST_F(RendoShareTest, ExportAcquiresAndStoresSharedDataWhenTheOperatorAutomatesIt) {
    TProcessRun a = Export("A");
    EXPECT_EQ(a.code, 1) << a.err;
    EXPECT_TRUE(Contains(a.err, "共有取得を実行してから選択して下さい。")) << a.err;
    EXPECT_FALSE(FileExists(tree.Sub("out.xml")));
    EXPECT_EQ(Marker(), "<none>");

    AutomaticFlag("A", true);
    ASSERT_EQ(Acquire("B").code, 0);
    a = Export("A");
    EXPECT_EQ(a.code, 1) << a.err;
    EXPECT_TRUE(Contains(a.err, kInUse)) << a.err;
    EXPECT_FALSE(FileExists(tree.Sub("out.xml")));
    EXPECT_TRUE(Contains(Marker(), "PLACE=" + tree.Sub("B/appdata/Quorvis/data") + "\n")) << "B's hold stays";

    ASSERT_EQ(Store("B").code, 0);
    a = Export("A");
    ASSERT_EQ(a.code, 0) << a.err;
    EXPECT_EQ(a.out, tree.Sub("out.xml") + "\n");
    EXPECT_TRUE(FileExists(tree.Sub("out.xml")));
    EXPECT_EQ(Marker(), "<none>") << "stored back: free for the others";
    EXPECT_EQ(Hash(shared), Hash(Work("A")));
    const TProcessRun b = Acquire("B");
    EXPECT_EQ(b.code, 0) << b.err;
    EXPECT_EQ(Hash(Work("B")), Hash(shared));
}

TEST_F(RendoShareTest, WithoutASharedDriveThereIsNothingToListOrAcquire) {
    const TProcessRun list = test::RunRendo(tree.Path(), {"share", "list"}, JoinPath(tree.Sub("A"), "env.sh"),
                                            {{"SHOSEI_SHARED_DRIVES", ""}});
    EXPECT_EQ(list.code, 1);
    EXPECT_TRUE(Contains(list.err, "[QvShare]が見つかりません")) << list.err;
    const TProcessRun outside = Rendo("A", {"share", "acquire", tree.Sub("A"), "--operator", "10"});
    EXPECT_EQ(outside.code, 1) << outside.err;
    const TProcessRun wrong = test::RunRendo(
        tree.Path(), {"share", "list"}, JoinPath(tree.Sub("A"), "env.sh"), {{"SHOSEI_SHARED_DRIVES", "S"}});
    EXPECT_EQ(wrong.code, 2) << "a declaration that can't be read is a failure";
}

// The chooser's new area, paste and deletion as a script runs them: the comparison needs --agree, and a
// data set another computer holds is neither pasted over nor deleted.
TEST_F(RendoShareTest, AreasAreAddedPastedOntoAndDeletedButNeverWhileHeld) {
    const TProcessRun area = Rendo("A", {"share", "add-area", "S", "--operator", "10"});
    ASSERT_EQ(area.code, 0) << area.err;
    const std::string target = tree.Sub("drive/QvShare/sv0002");
    EXPECT_EQ(area.out, target + "\n");
    TProcessRun copy = Rendo("A", {"share", "copy", shared, target, "--operator", "10"});
    ASSERT_EQ(copy.code, 0) << copy.err;
    EXPECT_EQ(Hash(target), Hash(shared));

    // A target with more journal entries than the source: told, and copied only with the consent.
    TIniFile ini(JoinPath(target, "qvacc.ini"));
    ini.WriteInteger("DATAINFO", "TOTALSIWAKE", 999999);
    ini.Save();
    test::ExecOn(JoinPath(shared, "qvacc.fdb"), {"UPDATE ACCDEF1 SET ENTTEXT='貼付元' WHERE REC=1"});
    copy = Rendo("A", {"share", "copy", shared, target, "--operator", "10"});
    EXPECT_EQ(copy.code, 1) << copy.err;
    EXPECT_TRUE(Contains(copy.err, "　【コピー先】：999999 件")) << copy.err;
    EXPECT_NE(Hash(target), Hash(shared));
    copy = Rendo("A", {"share", "copy", shared, target, "--agree", "--operator", "10"});
    ASSERT_EQ(copy.code, 0) << copy.err;
    EXPECT_EQ(DataName(target), "貼付元");

    // Held by B: A can neither paste over it nor delete it; once B stored it, A deletes it.
    ASSERT_EQ(Rendo("B", {"share", "acquire", target, "--operator", "10"}).code, 0);
    copy = Rendo("A", {"share", "copy", shared, target, "--agree", "--operator", "10"});
    EXPECT_EQ(copy.code, 1) << copy.err;
    EXPECT_TRUE(Contains(copy.err, kInUse)) << copy.err;
    TProcessRun deleted = Rendo("A", {"share", "delete", target, "--operator", "10"});
    EXPECT_EQ(deleted.code, 1) << deleted.err;
    EXPECT_TRUE(FileExists(JoinPath(target, "qvacc.fdb")));
    ASSERT_EQ(Rendo("B", {"share", "store", target, "--operator", "10"}).code, 0);
    deleted = Rendo("A", {"share", "delete", target, "--operator", "10"});
    ASSERT_EQ(deleted.code, 0) << deleted.err;
    EXPECT_FALSE(fs::exists(target));
    const TProcessRun listed = Rendo("A", {"share", "list", "S"});
    EXPECT_FALSE(Contains(listed.out, target)) << listed.out;
}

// A paste and an acquire of the same area at the same moment: the paste never writes under a computer
// that holds the area, and an acquire never holds an area whose files a paste is replacing.
TEST_F(RendoShareTest, PasteAndAcquireOfOneAreaAtTheSameMomentNeverOverlap) {
    const std::string target = tree.Sub("drive/QvShare/sv0002");
    ASSERT_EQ(Rendo("A", {"share", "add-area", "S", "--operator", "10"}).code, 0);
    ASSERT_EQ(Rendo("A", {"share", "copy", shared, target, "--operator", "10"}).code, 0);
    test::ExecOn(JoinPath(shared, "qvacc.fdb"), {"UPDATE ACCDEF1 SET ENTTEXT='貼付元' WHERE REC=1"});
    const std::string before = Hash(target);

    const test::TStartedProcess copy = test::StartProcess(
        tree.Path(), "copy", Argv("A", {"share", "copy", shared, target, "--agree", "--operator", "10"}),
        Env());
    const test::TStartedProcess acquire = test::StartProcess(
        tree.Path(), "acquire", Argv("B", {"share", "acquire", target, "--operator", "10"}), Env());
    const TProcessRun pasted = copy.Wait(), acquired = acquire.Wait();
    ASSERT_TRUE(pasted.code == 0 || acquired.code == 0) << pasted.err << acquired.err;
    if (pasted.code == 0) {
        EXPECT_EQ(Hash(target), Hash(shared));
    } else {
        EXPECT_EQ(Hash(target), before);
    }
    if (acquired.code == 0) {
        // B holds what the area holds now: acquired before the paste (refused) or after it (done).
        EXPECT_EQ(Hash(Work("B")), Hash(target));
        std::string marker;
        ASSERT_TRUE(ReadWholeFile(JoinPath(target, "qvshare.lock"), marker));
        EXPECT_TRUE(Contains(marker, "PLACE=" + tree.Sub("B/appdata/Quorvis/data") + "\n")) << marker;
        if (pasted.code != 0) {
            EXPECT_TRUE(Contains(pasted.err, kInUse)) << pasted.err;
        }
    } else {
        EXPECT_EQ(pasted.code, 0) << "only the paste's hold turns the acquire into a read copy";
        EXPECT_TRUE(Contains(acquired.err, kInUse)) << acquired.err;
        EXPECT_FALSE(FileExists(JoinPath(target, "qvshare.lock")));
    }
}

} // namespace
} // namespace shosei
