// `rendo status` as a process on a demo installation: a data set's status with the owner of its in-use
// mark, the clearing of a mark left by an ended program under the details dialog's rights, and the
// refusals (another computer's mark, an operator without the right), with `rendo export` before and after.
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SpecialFolders.h"
#include "support/AccountingDbFixture.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace shosei {
namespace {

using TRun = test::TProcessRun;

// The full code of operator `number` of the demo installation's group.
int FullCode(int number) {
    return 10000 * 10000 + number;
}

class RendoStatusTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new test::TempTree;
        ForceDirectories(tree->Sub("temp"));
        const TRun demo = test::RunRendo(tree->Path(), {"demo", tree->Sub("demo")});
        ASSERT_EQ(demo.code, 0) << demo.err;
        // A process that has ended: the owner of every mark left behind in these tests.
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        ::waitpid(child, nullptr, 0);
        ended = static_cast<int>(child);
    }
    static void TearDownTestSuite() { delete tree; }

    static std::string Maker() { return tree->Sub("demo/appdata/Quorvis/data/0001"); }
    static std::string SystemDb() { return tree->Sub("demo/appdata/Quorvis/data/qvaccdef.fdb"); }
    static int Status() { return TIniFile(Maker() + "/qvacc.ini").ReadInteger("DATASTS", "STATUS", -1); }

    // An in-use mark as a killed program leaves it: operator, computer and process.
    static void LeaveMark(int opCode, const std::string& computer) {
        TIniFile ini(Maker() + "/qvacc.ini");
        ini.WriteInteger("DATASTS", "STATUS", 2);
        ini.WriteInteger("DATASTS", "OPCODE", opCode);
        ini.WriteString("DATASTS", "OPERATOR", "経理 花子");
        ini.WriteString("DATASTS", "COMPUTER", computer);
        ini.WriteInteger("DATASTS", "PROCESS", ended);
        ini.Save();
    }

    static TRun Rendo(std::vector<std::string> args, const std::string& operatorCode = "10",
                      const std::string& password = "demo") {
        static int serial = 0;
        args.insert(args.begin(), test::RendoPath());
        args.insert(args.end(), {"--operator", operatorCode});
        return test::RunProcess(tree->Path(), "rendo" + std::to_string(++serial),
                                test::ThroughEnvFile(tree->Sub("demo/env.sh"), args),
                                {{"SHOSEI_PASSWORD", password}, {"TEMP", tree->Sub("temp")}});
    }
    static TRun Export() { return Rendo({"export", Maker(), "--out", tree->Sub("maker.xml")}); }

    static test::TempTree* tree;
    static int ended;
};
test::TempTree* RendoStatusTest::tree = nullptr;
int RendoStatusTest::ended = 0;

TEST_F(RendoStatusTest, AFreeDataSetIsShownAndWrongUsageIsRefused) {
    const TRun shown = Rendo({"status", Maker()});
    ASSERT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.out, "データフォルダ: " + Maker() + "\n状態: －\n");
    const TRun cleared = Rendo({"status", Maker(), "--clear"});
    EXPECT_EQ(cleared.code, 0) << cleared.err;
    EXPECT_EQ(Rendo({"status", Maker(), "--out", "x.xml"}).code, 2);
    const TRun missing = Rendo({"status", tree->Sub("nothing")});
    EXPECT_EQ(missing.code, 2);
    EXPECT_NE(missing.err.find("このフォルダには財務データがありません。"), std::string::npos) << missing.err;
}

// The export refuses a mark left by an ended program and says so; the status names it and the same
// operator clears it; the export then works.
TEST_F(RendoStatusTest, AMarkLeftByAnEndedProgramIsToldAndClearedByTheSameOperator) {
    LeaveMark(FullCode(10), ComputerName());
    const TRun refused = Export();
    EXPECT_EQ(refused.code, 2);
    const std::string stale = "この「使用中」は、終了したプログラム（コンピュータ " + ComputerName() +
                              "、プロセス " + std::to_string(ended) + "）が残したものです。";
    EXPECT_NE(refused.err.find(stale), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("rendo status " + Maker() + " --clear"), std::string::npos) << refused.err;
    EXPECT_EQ(Status(), 2);

    const TRun shown = Rendo({"status", Maker()});
    ASSERT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.out, "データフォルダ: " + Maker() + "\n状態: 使用中\nオペレータ: 10 経理 花子\n" +
                             "コンピュータ: " + ComputerName() + "\nプロセス: " + std::to_string(ended) +
                             "\n判定: 終了したプログラムが残した状態です\n");
    EXPECT_EQ(Status(), 2) << "showing changes nothing";

    const TRun cleared = Rendo({"status", Maker(), "--clear"});
    ASSERT_EQ(cleared.code, 0) << cleared.err;
    EXPECT_NE(cleared.out.find("データの状態をクリアしました。"), std::string::npos);
    EXPECT_EQ(Status(), 1);
    EXPECT_EQ(TIniFile(Maker() + "/qvacc.ini").ReadString("DATASTS", "PROCESS"), "");
    const TRun exported = Export();
    EXPECT_EQ(exported.code, 0) << exported.err;
}

// Refused with exit 1 and the mark left as it was: another computer's mark (never cleared from here,
// whoever asks), and a mark of another operator asked by an operator who may not use every data set.
TEST_F(RendoStatusTest, ClearingIsRefusedForAnotherComputerAndWithoutTheRight) {
    test::ExecOn(SystemDb(), {"INSERT INTO OPERATOR (GROUPID, OPCODE, OPNAME, JOBLEVEL, PASWORD) "
                              "VALUES (10000, 12, '入力 次郎', 1, 'p12')",
                              "UPDATE SYSTEMINI SET RESERVE1 = 0 WHERE REC = 20"});
    const struct {
        const char* name;
        std::string computer;
        int markOperator;
        std::string operatorCode, password, reason;
    } cases[] = {
        {"another computer", ComputerName() + "-other", 10, "10", "demo",
         "他のコンピュータのプログラムが付けた状態は、自動ではクリアしません。"},
        {"an operator without the right", ComputerName(), 11, "12", "p12",
         "データの状態をクリアできるのは、同じオペレータか、全てのデータを扱えるオペレータです。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LeaveMark(FullCode(c.markOperator), c.computer);
        const TRun refused = Rendo({"status", Maker(), "--clear"}, c.operatorCode, c.password);
        EXPECT_EQ(refused.code, 1) << refused.err;
        EXPECT_NE(refused.err.find(c.reason), std::string::npos) << refused.err;
        EXPECT_EQ(Status(), 2);
        EXPECT_EQ(Export().code, 2);
    }
    // The operator who may use every data set clears the mark this computer's ended program left.
    const TRun cleared = Rendo({"status", Maker(), "--clear"});
    EXPECT_EQ(cleared.code, 0) << cleared.err;
    EXPECT_EQ(Status(), 1);
    test::ExecOn(SystemDb(), {"DELETE FROM OPERATOR WHERE OPCODE = 12",
                              "UPDATE SYSTEMINI SET RESERVE1 = 1 WHERE REC = 20"});
}

} // namespace
} // namespace shosei
