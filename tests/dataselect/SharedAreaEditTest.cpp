// The shared-data chooser's F4, F5 and F2 without their boxes, on an installation made by rendo whose
// data sets were added to a folder of the test's tree declared a shared drive.
#include "dataselect/SharedAreaEdit.h"

#include "core/Sha256.h"
#include "dataselect/Logon.h"
#include "db/DM.h"
#include "db/FbQuery.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace shosei {
namespace {

namespace fs = std::filesystem;

// Builds a fresh installation each case and adds two shared data sets, sv0001 and sv0002, from the
// same description. It then points the product info and settings at the installation, logs on, and
// fills the mirror from the drive.
class SharedAreaEditTest : public test::AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        inst = tree.Sub("inst");
        drive = tree.Sub("drive");
        root = JoinPath(drive, "QvShare");
        ForceDirectories(root);
        const test::TProcessRun init = test::RunRendo(tree.Path(), {"init", inst});
        ASSERT_EQ(init.code, 0) << init.err;
        // The description file lives two folders above the rendo executable, under data.
        const std::string description =
            JoinPath(ExtractFileDir(ExtractFileDir(test::RendoPath())), "data/demo-manufacturing.json");
        for (const char* folder : {"sv0001", "sv0002"}) {
            // Each add-data declares S, takes the password from the environment and prints the
            // folder it made. The folders are numbered in order, sv0001 then sv0002.
            const test::TProcessRun add = test::RunRendo(
                tree.Path(), {"add-data", description, "--shared", "S"}, JoinPath(inst, "env.sh"),
                {{"SHOSEI_SHARED_DRIVES", "S=" + drive}, {"SHOSEI_PASSWORD", "demo"}});
            ASSERT_EQ(add.code, 0) << add.err;
            ASSERT_EQ(add.out, JoinPath(root, folder) + "\n");
        }
        test::UseInstallationEnvironment(JoinPath(inst, "env.sh"));
        ::setenv("SHOSEI_SHARED_DRIVES", ("S=" + drive).c_str(), 1);
        // The fields changed here are process-wide, so TearDown restores the saved copy.
        savedInfo = ProductInfo();
        ProductInfo().appTitle = "Quorvis財務";
        ProductInfo().defaultDbUser = "ORVEN";
        ProductInfo().defaultDbPassword = "tulvim";
        ProductInfo().shareDir = "QvShare";
        TAppSettings& s = UseEmbeddedEngine();
        // The settings file is any .ini under appdata except qvacc.ini; if there are several, the
        // last one visited wins.
        for (const auto& entry : fs::recursive_directory_iterator(JoinPath(inst, "appdata")))
            if (entry.path().extension() == ".ini" && entry.path().filename() != "qvacc.ini")
                s.settingsFile = entry.path().string();
        // PC-A is this computer, and HoldElsewhere writes locks for PC-B, so the refusals can name
        // the other holder.
        s.computerName = "PC-A";
        s.groupId = 10000;
        CreateDM();
        TLogonInput input;
        input.code = "10";
        input.password = "demo";
        ASSERT_EQ(RunLogon(input), TLogonOutcome::Accepted) << ::testing::PrintToString(BoxTexts());
        list.connectionKind = kConnectLocal;
        list.sharedDrive = true;
        // Fills the mirror from the folders, so every case starts with rows for sv0001 and sv0002.
        ASSERT_TRUE(list.RebuildServerDataList(root, false, 5));
    }
    void TearDown() override {
        // The check skips DeleteLogonInfo when SetUp stopped before CreateDM.
        if (DMExists()) DM().DeleteLogonInfo();
        ::unsetenv("SHOSEI_SHARED_DRIVES");
        ProductInfo() = savedInfo;
        AccountingDbTest::TearDown();
    }

    std::string Area(const std::string& name) const { return JoinPath(root, name); }
    // The mirrored parent row of a folder as the chooser lists it.
    TDataListRec Row(const std::string& name) {
        // The list is re-read on every call, so the row reflects the latest mirror. A folder not
        // listed yields a record with only PASNAME set.
        EXPECT_TRUE(list.ServerExecute(0, root, false, 5));
        for (const TDataSentakuRec& row : list.DataList())
            if (row.Rec.PASNAME == Area(name)) return row.Rec;
        TDataListRec none;
        none.PASNAME = Area(name);
        return none;
    }
    // Counts mirror rows matching the LIKE pattern. root + "/%" counts everything under the root,
    // and a bare path counts that folder alone.
    int MirrorRows(const std::string& table, const std::string& pattern) {
        int n = 0;
        InTransaction(DM().IBTransactionDEF, [&] {
            TFbQuery q(DM().IBTransactionDEF);
            q.SetSQL("SELECT COUNT(*) FROM " + table + " WHERE PASNAME LIKE :P");
            q.ParamByName("P").SetString(pattern);
            q.Open();
            n = q.Field(0).AsInteger();
            q.Close();
        });
        return n;
    }
    static std::string Hash(const std::string& file) {
        std::string bytes;
        return ReadWholeFile(file, bytes) ? Sha256Hex(bytes) : "<none>";
    }
    // Returns every entry name, files and dot-folders alike, sorted so listings compare regardless
    // of directory order.
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void WriteStatus(const std::string& name, const char* key, int value) {
        TIniFile ini(TDataInfomation::IniFileName(Area(name)));
        ini.WriteInteger("DATASTS", key, value);
        ini.Save();
    }
    // A hold of another computer, as its acquire leaves it.
    void HoldElsewhere(const std::string& name) {
        // The lock names PC-B, which differs from this computer's PC-A.
        tree.Write("drive/QvShare/" + name + "/qvshare.lock",
                   "COMPUTER=PC-B\nPLACE=/elsewhere\nOPCODE=100000020\nOPERATOR=田中\nPROCESS=1\n");
    }

    std::string inst, drive, root;
    TAppInfoRec savedInfo;
    TDataSentakuListCtl list;
};

TEST(SharedAreaNameTest, TypedNamesAreTrimmedLowerCasedAndCut) {
    // Names are trimmed of ASCII and full-width spaces, and only ASCII letters are lowered. The
    // cut counts characters, not bytes: 45 X become 40 x, and 38 a plus four kanji keep two kanji.
    // 39 a plus two spaces come out as 39 a.
    const std::string fortyFive(45, 'X');
    struct Case {
        std::string typed, name;
    } cases[] = {
        {"  SV0003 ", "sv0003"},
        {"　Kaisha ", "kaisha"},
        {"ＡＢＣ", "ＡＢＣ"}, // only ASCII letters change case
        {fortyFive, std::string(40, 'x')},
        {std::string(39, 'a') + "  ", std::string(39, 'a')},
        {std::string(38, 'a') + "本店支店", std::string(38, 'a') + "本店"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeAreaName(c.typed), c.name) << c.typed;
}

TEST_F(SharedAreaEditTest, NewAreaIsProposedAfterTheLargestNameCreatedAndMirrored) {
    // The proposal follows the largest existing name: sv0002 gives sv0003, and once sv0003 exists,
    // sv0004.
    EXPECT_EQ(list.GetNewServerFolderName(root, 1), "sv0003");
    // The typed " SV0003 " is normalised to sv0003. The folder is made and mirrored with the
    // new-area name as ENTTEXT.
    TAreaResult added = AddSharedArea(list, root, " SV0003 ");
    ASSERT_EQ(added.outcome, TAreaOutcome::Done) << added.message;
    EXPECT_EQ(added.folder, Area("sv0003"));
    EXPECT_TRUE(DirectoryExists(Area("sv0003")));
    EXPECT_EQ(Row("sv0003").ENTTEXT, "新しい領域");
    EXPECT_EQ(list.GetNewServerFolderName(root, 1), "sv0004");

    // A name already there, a name that is no folder of the root, and a root where nothing can be made:
    // refused, and the drive and its mirror stay as they were.
    const std::vector<std::string> before = Names(root);
    const int mirrored = MirrorRows("SERVERDATALIST", root + "/%");
    struct Case {
        std::string root, typed, message;
        TAreaOutcome outcome;
    } cases[] = {
        {root, "sv0003", "\"" + Area("sv0003") + "\"は既に作成されています。", TAreaOutcome::Refused},
        {root, "sv0001", "\"" + Area("sv0001") + "\"は既に作成されています。", TAreaOutcome::Refused},
        {root, "a/b", "\"" + Area("a/b") + "\"の作成に失敗しました。", TAreaOutcome::Refused},
        {root, ".hidden", "\"" + Area(".hidden") + "\"の作成に失敗しました。", TAreaOutcome::Refused},
        {root, "  ", "\"" + JoinPath(root, "") + "\"の作成に失敗しました。", TAreaOutcome::Refused},
        {Area("sv0001/qvacc.fdb"), "sv0009",
         "\"" + Area("sv0001/qvacc.fdb/sv0009") + "\"の作成に失敗しました。", TAreaOutcome::Failed},
    };
    for (const Case& c : cases) {
        added = AddSharedArea(list, c.root, c.typed);
        EXPECT_EQ(added.outcome, c.outcome) << c.typed;
        EXPECT_EQ(added.message.substr(0, c.message.size()), c.message) << c.typed;
    }
    EXPECT_EQ(Names(root), before);
    EXPECT_EQ(MirrorRows("SERVERDATALIST", root + "/%"), mirrored);
}

TEST_F(SharedAreaEditTest, DeletingRemovesTheFolderWholeAndItsMirrorRowsButNeverAHeldDataSet) {
    // A branch folder under sv0001 becomes one child mirror row after the rebuild.
    ForceDirectories(Area("sv0001/branch")); // a child area, mirrored with its parent
    ASSERT_TRUE(list.RebuildServerDataList(root, false, 5));
    ASSERT_EQ(MirrorRows("CHILD_SERVERDATALIST", Area("sv0001/%")), 1);
    const std::string data = Hash(Area("sv0002/qvacc.fdb"));

    // Held by another computer, held by an older program's share status, in use: never deleted.
    struct Case {
        std::function<void()> hold, release;
        std::string says;
    } cases[] = {
        {[&] { HoldElsewhere("sv0002"); }, [&] { fs::remove(Area("sv0002/qvshare.lock")); }, "PC-B"},
        {[&] { WriteStatus("sv0002", "SHARE_STATUS", 2); }, [&] { WriteStatus("sv0002", "SHARE_STATUS", 1); },
         "共有データは現在使用されています。"},
        {[&] { WriteStatus("sv0002", "STATUS", dsInUse); }, [&] { WriteStatus("sv0002", "STATUS", dsFree); },
         "このデータは、使用中のため処理がおこなえません。"},
    };
    for (const Case& c : cases) {
        c.hold();
        const TAreaResult refused = DeleteSharedData(list, Row("sv0002"));
        EXPECT_EQ(refused.outcome, TAreaOutcome::Refused) << c.says;
        EXPECT_NE(refused.message.find(c.says), std::string::npos) << refused.message;
        EXPECT_EQ(Hash(Area("sv0002/qvacc.fdb")), data);
        c.release();
    }
    // With every hold released, the check alone allows deleting sv0002.
    EXPECT_EQ(CheckSharedDelete(Row("sv0002")).outcome, TAreaOutcome::Done);

    // A free data set goes whole, with its mirror rows and those of its children.
    const TAreaResult deleted = DeleteSharedData(list, Row("sv0001"));
    ASSERT_EQ(deleted.outcome, TAreaOutcome::Done) << deleted.message;
    EXPECT_EQ(Names(root), std::vector<std::string>{"sv0002"}) << "nothing left aside";
    EXPECT_EQ(MirrorRows("SERVERDATALIST", Area("sv0001")), 0);
    EXPECT_EQ(MirrorRows("CHILD_SERVERDATALIST", Area("sv0001/%")), 0);
    EXPECT_EQ(MirrorRows("SERVERDATALIST", Area("sv0002")), 1);

    // A remainder of a deletion that stopped half-way is no area, and the next deletion removes it.
    tree.Write("drive/QvShare/.sv0009.shosei-deleting.PC-B.7/qvacc.ini", "[DATASTS]\nSTATUS=1\n");
    ASSERT_TRUE(list.RebuildServerDataList(root, false, 5));
    EXPECT_EQ(list.DataCount(), 1);
    ASSERT_EQ(DeleteSharedData(list, Row("sv0002")).outcome, TAreaOutcome::Done);
    EXPECT_TRUE(Names(root).empty());
}

// Only company name, period start, period end and a target with more journal entries are reported,
// in that order. Data name, siwake and nendo are ignored, and 119 against 120 is silent.
TEST(SharedCompareTest, TheComparisonListsExactlyTheItemsThatDiffer) {
    TDataInfomationRec base;
    base.shougou = "株式会社サンプル製作所";
    base.kishu = "2024/04/01";
    base.kimatu = "2025/03/31";
    base.totalSiwake = 120;
    base.siwake = 100;
    base.dataName = "第15期";
    struct Case {
        std::function<void(TDataInfomationRec&)> change; // applied to the target
        std::vector<std::string> messages;
    } cases[] = {
        {[](TDataInfomationRec&) {}, {}},
        {[](TDataInfomationRec& t) {
             t.dataName = "別名";
             t.siwake = 5;
             t.nendo = 9;
         },
         {}},
        {[](TDataInfomationRec& t) { t.shougou = "別会社"; }, {"会社名に違いがありました。"}},
        {[](TDataInfomationRec& t) { t.kishu = "2023/04/01"; }, {"期首に違いがありました。"}},
        {[](TDataInfomationRec& t) { t.kimatu = "2024/03/31"; }, {"期末に違いがありました。"}},
        {[](TDataInfomationRec& t) { t.totalSiwake = 121; },
         {"仕訳件数(修正・削除仕訳含む)が減っています。"}},
        {[](TDataInfomationRec& t) { t.totalSiwake = 119; }, {}}, // the copy adds journal entries
        {[](TDataInfomationRec& t) {
             t.shougou = "別会社";
             t.kimatu = "2025/02/28";
             t.totalSiwake = 500;
         },
         {"会社名に違いがありました。", "期末に違いがありました。",
          "仕訳件数(修正・削除仕訳含む)が減っています。"}},
    };
    for (const Case& c : cases) {
        TDataInfomationRec target = base;
        c.change(target);
        std::vector<std::string> messages;
        for (const TDataDifference& d : CompareDataInfo(base, target))
            messages.push_back(d.message);
        EXPECT_EQ(messages, c.messages);
    }
    // A count difference carries both numbers as text, source first, and is flagged isCount.
    TDataInfomationRec fewer = base;
    fewer.totalSiwake = 500;
    const std::vector<TDataDifference> counts = CompareDataInfo(base, fewer);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].source, "120");
    EXPECT_EQ(counts[0].target, "500");
    EXPECT_TRUE(counts[0].isCount);
}

TEST_F(SharedAreaEditTest, PasteCopiesTheDataFilesAndMirrorsTheTarget) {
    // Pasting into a new empty area has nothing to compare and a sound source.
    ASSERT_EQ(AddSharedArea(list, root, "sv0003").outcome, TAreaOutcome::Done);
    const std::string source = Hash(Area("sv0001/qvacc.fdb"));
    TPastePlan plan = PlanSharedPaste(Row("sv0001"), Row("sv0003"));
    ASSERT_EQ(plan.check.outcome, TAreaOutcome::Done) << plan.check.message;
    EXPECT_TRUE(plan.differences.empty()) << "an empty area has nothing to compare";
    EXPECT_FALSE(plan.sourceDamaged);

    // The target's data file matches the source byte for byte. Only the data file and information
    // file remain, and the target's mirror row takes the source's name and period.
    const TAreaResult pasted = PasteSharedData(list, Row("sv0001"), Row("sv0003"));
    ASSERT_EQ(pasted.outcome, TAreaOutcome::Done) << pasted.message;
    EXPECT_TRUE(pasted.message.empty()) << pasted.message;
    EXPECT_EQ(Hash(Area("sv0003/qvacc.fdb")), source);
    EXPECT_EQ(Names(Area("sv0003")), (std::vector<std::string>{"qvacc.fdb", "qvacc.ini"}))
        << "no marker left";
    const TDataListRec mirrored = Row("sv0003");
    EXPECT_EQ(mirrored.ENTTEXT, Row("sv0001").ENTTEXT);
    EXPECT_EQ(mirrored.KikanText, Row("sv0001").KikanText);

    // The same data set on both sides: nothing differs. A target with fewer journal entries in the
    // source is compared; a damaged source is copied without the comparison.
    plan = PlanSharedPaste(Row("sv0001"), Row("sv0002"));
    ASSERT_EQ(plan.check.outcome, TAreaOutcome::Done) << plan.check.message;
    EXPECT_TRUE(plan.differences.empty());
    TIniFile ini(TDataInfomation::IniFileName(Area("sv0002")));
    ini.WriteInteger("DATAINFO", "TOTALSIWAKE", 1000000);
    ini.Save();
    plan = PlanSharedPaste(Row("sv0001"), Row("sv0002"));
    ASSERT_EQ(plan.check.outcome, TAreaOutcome::Done) << plan.check.message;
    ASSERT_EQ(plan.differences.size(), 1u);
    EXPECT_EQ(plan.differences[0].target, "1000000");
    WriteStatus("sv0001", "STATUS", dsDamaged);
    plan = PlanSharedPaste(Row("sv0001"), Row("sv0002"));
    EXPECT_TRUE(plan.sourceDamaged);
    EXPECT_TRUE(plan.differences.empty());
}

TEST_F(SharedAreaEditTest, PasteIsRefusedIntoItsSourceOrAHeldTargetAndAFailedCopyLeavesTheTargetWhole) {
    const std::string inside = "貼付先にコピー元のパスが含まれています。処理を中断します。";
    ForceDirectories(Area("sv0001/branch"));
    // A paste into the source or into a folder inside it is refused with the exact inside-source
    // message. Rows are built by hand because branch is not mirrored yet.
    for (const std::string& target : {std::string("sv0001"), std::string("sv0001/branch")}) {
        TDataListRec row;
        row.PASNAME = Area(target);
        const TAreaResult refused = PasteSharedData(list, Row("sv0001"), row);
        EXPECT_EQ(refused.outcome, TAreaOutcome::Refused) << target;
        EXPECT_EQ(refused.message, inside);
    }

    const std::vector<std::string> before = Names(Area("sv0002"));
    const std::string data = Hash(Area("sv0002/qvacc.fdb"));
    // A PC-B lock on the target refuses the paste and names that computer.
    HoldElsewhere("sv0002");
    TAreaResult result = PasteSharedData(list, Row("sv0001"), Row("sv0002"));
    EXPECT_EQ(result.outcome, TAreaOutcome::Refused);
    EXPECT_NE(result.message.find("PC-B"), std::string::npos) << result.message;
    fs::remove(Area("sv0002/qvshare.lock"));

    // A consolidated source whose distributed data set can't be written into the target (a file stands
    // where its folder would go): the parent was staged already, and nothing of it reaches the target.
    test::ExecOn(Area("sv0001/qvacc.fdb"), {"UPDATE ACCDEF1 SET ENTTEXT='変更後' WHERE REC=1"});
    TIniFile ini(TDataInfomation::IniFileName(Area("sv0001")));
    ini.WriteInteger("DATAINFO", "GASSANKBN", 1);
    ini.Save();
    fs::copy_file(Area("sv0001/qvacc.fdb"), Area("sv0001/branch/qvacc.fdb"));
    tree.Write("drive/QvShare/sv0002/branch", "not a folder");
    const std::vector<std::string> blocked = Names(Area("sv0002"));
    // The paste fails but reports the target as left whole. The target's hash and listing must
    // equal their state before the paste.
    result = PasteSharedData(list, Row("sv0001"), Row("sv0002"));
    EXPECT_EQ(result.outcome, TAreaOutcome::Failed);
    EXPECT_NE(result.message.find("貼付先のデータは元のまま残っています。"), std::string::npos)
        << result.message;
    EXPECT_EQ(Hash(Area("sv0002/qvacc.fdb")), data);
    EXPECT_EQ(Names(Area("sv0002")), blocked) << "no staged file and no marker left";

    // With the obstacle gone the same paste copies parent and child.
    fs::remove(Area("sv0002/branch"));
    result = PasteSharedData(list, Row("sv0001"), Row("sv0002"));
    ASSERT_EQ(result.outcome, TAreaOutcome::Done) << result.message;
    EXPECT_EQ(Hash(Area("sv0002/qvacc.fdb")), Hash(Area("sv0001/qvacc.fdb")));
    EXPECT_EQ(Hash(Area("sv0002/branch/qvacc.fdb")), Hash(Area("sv0001/branch/qvacc.fdb")));
    EXPECT_EQ(MirrorRows("CHILD_SERVERDATALIST", Area("sv0002/branch")), 1);
    EXPECT_EQ(before.size() + 1, Names(Area("sv0002")).size());
}

} // namespace
} // namespace shosei
