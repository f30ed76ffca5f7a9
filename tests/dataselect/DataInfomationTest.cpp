// The data information file and the data status against real user databases and real files.
#include "dataselect/DataInfomation.h"
#include "core/Cp932.h"
#include "db/DM.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SpecialFolders.h"
#include "support/AccountingDbFixture.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shosei {
namespace {

class DataInfomationTest : public test::AccountingDbTest {
protected:
    void SetUp() override {
        AccountingDbTest::SetUp();
        UseEmbeddedEngine();
        AppSettings().groupId = 1;
        AppSettings().opCode = 10101;
        AppSettings().opName = "山田　花子";
        AppSettings().jobLevel = 3;
        // Reset on every SetUp because tests switch SysDef().allData on, and that would otherwise
        // carry into the next test's permission checks.
        SysDef() = TSysDefRec{};
        CreateDM();
        folder = tree.Sub("data/0001");
    }
    void TearDown() override {
        // RecordingOnOpenAndClose installs hooks that point at a TDataInfomation local to that
        // test; clearing them before the base teardown keeps the data module from holding that
        // pointer.
        InstallDataInfomationHooks(DM(), nullptr);
        AccountingDbTest::TearDown();
    }
    void MakeData(const std::string& entText = "") {
        test::MakeUserDatabase(JoinPath(folder, TDM::kUserDbFile));
        test::ExecOn(JoinPath(folder, TDM::kUserDbFile),
                     {"INSERT INTO ACCDEF1 (REC, ENTTEXT, SHOUGOU, SCODE1, NENDO, DATALOCK, DATATYPE, "
                      "CODETYPE, KISHU, KIMATU) "
                      "VALUES (1, '" +
                      entText + "', '株式会社　星野', 'A-7', 2023, 1, 1, 1, '2023-04-01', '2024-03-31')"});
    }
    std::string Ini() const { return TDataInfomation::IniFileName(folder); }
    std::string folder;
};

// With a database but no information file, the first read builds the file from the database and
// marks the data free. No OPCODE key is written while it is free, and the data connection is
// closed again afterwards.
TEST_F(DataInfomationTest, FirstReadWritesTheFileFromTheDatabase) {
    MakeData();
    TDataInfomation info;
    ASSERT_EQ(info.ReadIniFile("", folder), 1);
    ASSERT_TRUE(FileExists(Ini()));
    EXPECT_EQ(info.Rec().status, dsFree);
    EXPECT_EQ(info.Rec().shougou, "株式会社　星野");
    EXPECT_EQ(info.Rec().dataName, "株式会社　星野"); // empty data name reads the company name
    EXPECT_EQ(info.Rec().code, "A-7");
    EXPECT_EQ(info.Rec().nendo, 2023);
    EXPECT_EQ(info.Rec().updateLock, 1);
    const TIniFile ini(Ini());
    EXPECT_EQ(ini.ReadInteger("DATASTS", "STATUS", -1), 1);
    EXPECT_EQ(ini.ReadString("DATAINFO", "SHOUGOU"), "株式会社　星野");
    EXPECT_FALSE(ini.ValueExists("DATASTS", "OPCODE"));
    EXPECT_FALSE(DM().IBDatabaseDAT.Connected());
}

// A file with the database's name that is not a database still reads as 1, but with status no
// data, and no information file is left behind.
TEST_F(DataInfomationTest, UnopenableDatabaseIsNoDataNotFree) {
    ForceDirectories(folder);
    {
        std::FILE* f = std::fopen(JoinPath(folder, TDM::kUserDbFile).c_str(), "wb");
        std::fputs("not a database", f);
        std::fclose(f);
    }
    TDataInfomation info;
    EXPECT_EQ(info.ReadIniFile("", folder), 1);
    EXPECT_EQ(info.Rec().status, dsNoData);
    EXPECT_FALSE(FileExists(Ini()));
}

// Without a folder's database or file the read returns 0, while an empty folder name returns 1.
// Each case writes its text as CP932 and checks the defaults: a missing STATUS reads as 1, the
// share status as 1, and an empty VERSION1 as 0.0.0, while "7.2.15" splits into 7, 2 and 15.
TEST_F(DataInfomationTest, ReadingTheFile) {
    TDataInfomation info;
    EXPECT_EQ(info.ReadIniFile("", folder), 0) << "neither database nor file";
    EXPECT_EQ(info.ReadIniFile("", ""), 1);
    ForceDirectories(folder);
    struct Case {
        const char* name;
        const char* text;
        int status;
        std::string dataName;
        int major, minor1, minor2;
    } cases[] = {
        {"no STATUS", "[DATASTS]\r\n[DATAINFO]\r\nDATALISTNAME=名前\r\n", 1, "名前", 0, 0, 0},
        {"empty name takes company",
         "[DATASTS]\r\nSTATUS=3\r\n[DATAINFO]\r\nSHOUGOU=㈱星\r\nVERSION1=7.2.15\r\n", 3, "㈱星", 7, 2, 15},
        {"version without parts", "[DATAINFO]\r\nDATALISTNAME=x\r\nVERSION1=\r\n", 1, "x", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is removed first so that no key from the previous case survives into the next.
        std::filesystem::remove(Ini());
        std::FILE* f = std::fopen(Ini().c_str(), "wb");
        std::fputs(ToCp932(c.text).c_str(), f);
        std::fclose(f);
        ASSERT_EQ(info.ReadIniFile("", folder), 1);
        EXPECT_EQ(info.Rec().status, c.status);
        EXPECT_EQ(info.Rec().shareStatus, 1);
        EXPECT_EQ(info.Rec().dataName, c.dataName);
        EXPECT_EQ(info.Rec().verMajor, c.major);
        EXPECT_EQ(info.Rec().verMinor1, c.minor1);
        EXPECT_EQ(info.Rec().verMinor2, c.minor2);
    }
}

TEST_F(DataInfomationTest, WriteAndReadRoundTripAndStatusMarks) {
    TDataInfomation info;
    info.Rec().status = 4;
    info.Rec().opCode = 10102;
    info.Rec().opName = "佐藤";
    info.Rec().dataName = "データ①";
    info.Rec().verMajor = 3;
    info.Rec().verMinor1 = 1;
    info.Rec().verMinor2 = 9;
    info.Rec().siwake = 42;
    ForceDirectories(folder);
    // An empty section name writes every section, so all of the fields set above come back on the
    // next read.
    info.WriteIniFile(folder, "");
    const TDataInfomationRec written = info.Rec();
    ASSERT_EQ(info.ReadIniFile("", folder), 1);
    EXPECT_EQ(info.Rec().status, 4);
    EXPECT_EQ(info.Rec().opCode, 10102);
    EXPECT_EQ(info.Rec().opName, "佐藤");
    EXPECT_EQ(info.Rec().dataName, written.dataName);
    EXPECT_EQ(info.Rec().verMinor2, 9);
    EXPECT_EQ(info.Rec().siwake, 42);

    info.SetDataStatus(folder, 6);
    info.SetShareStatus(folder, 2);
    ASSERT_EQ(info.ReadIniFile("", folder), 1);
    EXPECT_EQ(info.Rec().status, 6);
    EXPECT_EQ(info.Rec().opCode, 10101);
    EXPECT_EQ(info.Rec().opName, "山田　花子");
    EXPECT_EQ(info.Rec().shareStatus, 2);
    EXPECT_EQ(info.Rec().shareOpCode, 10101);

    // Setting status 1 clears the operator code and name but leaves DATAINFO alone.
    info.SetDataStatus(folder, 1);
    ASSERT_EQ(info.ReadIniFile("", folder), 1);
    EXPECT_EQ(info.Rec().status, 1);
    EXPECT_EQ(info.Rec().opCode, 0);
    EXPECT_EQ(info.Rec().opName, "");
    EXPECT_EQ(info.Rec().dataName, "データ①") << "other keys untouched";

    // Only one section is rewritten; the other stays as it was.
    info.Rec().status = 9;
    info.Rec().dataName = "変更";
    // Only DATAINFO is written, so STATUS stays at the 1 written above even though the record now
    // holds 9.
    info.WriteIniFile(folder, "DATAINFO");
    ASSERT_EQ(info.ReadIniFile("", folder), 1);
    EXPECT_EQ(info.Rec().status, 1);
    EXPECT_EQ(info.Rec().dataName, "変更");

    // The server kinds keep no file.
    info.connectionKind = 1;
    info.SetDataStatus(folder, 8);
    // The file still holds the 1 written before the connection kind changed, so status 8 went
    // nowhere.
    EXPECT_EQ(TIniFile(Ini()).ReadInteger("DATASTS", "STATUS", -1), 1);
}

TEST_F(DataInfomationTest, VersionTexts) {
    // The registry is read from an ini file named by SHOSEI_REGISTRY, with sections named by the
    // product key path and Type and Version keys.
    const std::string registry = tree.Sub("registry.ini");
    {
        std::FILE* f = std::fopen(registry.c_str(), "wb");
        std::fputs(ToCp932("[SOFTWARE\\Lumora\\QVACC]\r\nVersion=5.1.2\r\nType=R5版\r\n"
                           "[SOFTWARE\\Lumora\\OTHER]\r\nVersion=6.0.0\r\nType=他\r\n"
                           "[SOFTWARE\\Lumora\\QVACC2]\r\nVersion=2.0.0\r\nType=重複\r\n")
                       .c_str(),
                   f);
        std::fclose(f);
    }
    setenv("SHOSEI_REGISTRY", registry.c_str(), 1);
    const TAppInfoRec savedInfo = ProductInfo();
    ProductInfo().regKey = "SOFTWARE\\Lumora";
    ProductInfo().zaimuRegKey = "QVACC2";
    struct Case {
        bool oem;
        int major, minor;
        const char* text;
    } cases[] = {
        {false, 0, 5, "評価版"}, {false, 2, 0, "10版"}, {true, 2, 0, "重複"}, {false, 5, 1, "R5版"},
        {false, 6, 0, "6.0"},    {false, 0, 0, "0.0"},  {true, 1, 0, "1.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + (c.oem ? " OEM" : ""));
        SetOemEdition(c.oem);
        TDataInfomation info;
        EXPECT_EQ(info.GetVersionText(c.major, c.minor), c.text);
    }
    SetOemEdition(false);
    TDataInfomation info;
    // Sorted with false, the 5.x entry comes first among the two or more versions listed.
    info.VersionList().Sort(false);
    ASSERT_GE(info.VersionList().Count(), 2);
    EXPECT_EQ(info.VersionList().Items().front().major, 5);
    ProductInfo() = savedInfo;
    unsetenv("SHOSEI_REGISTRY");
}

TEST_F(DataInfomationTest, StatusNames) {
    // Codes past the named range, 11 as well as -1, both read as 状態不明.
    EXPECT_EQ(DataStatusName(1), "－");
    EXPECT_EQ(DataStatusName(3), "データロック中");
    EXPECT_EQ(DataStatusName(10), "破損");
    EXPECT_EQ(DataStatusName(11), "状態不明");
    EXPECT_EQ(DataStatusName(-1), "状態不明");
}

TEST_F(DataInfomationTest, CheckDataStatusLocal) {
    TDataInfomation info;
    // The second argument asks for the no-data check. Without it an empty folder passes as 1
    // silently; with it the folder fails with 0 and one message.
    EXPECT_EQ(info.CheckDataStatus(folder, false, true), 1);
    EXPECT_TRUE(recorder->Boxes().empty());
    EXPECT_EQ(info.CheckDataStatus(folder, true, true), 0);
    ASSERT_EQ(recorder->Boxes().size(), 1u);
    EXPECT_EQ(recorder->Boxes()[0].text, "このフォルダには財務データがありません。\r");
    recorder->Clear();

    MakeData("名");
    ASSERT_EQ(info.CheckDataStatus(folder, true, true), 1);
    EXPECT_TRUE(recorder->Boxes().empty());

    info.SetDataStatus(folder, 2);
    // The status is returned whether or not it is reported; the third argument only decides
    // whether a message box is shown.
    EXPECT_EQ(info.CheckDataStatus(folder, true, false), 2);
    EXPECT_TRUE(recorder->Boxes().empty()) << "report switch off";
    EXPECT_EQ(info.CheckDataStatus(folder, true, true), 2);
    ASSERT_EQ(recorder->Boxes().size(), 1u);
    const std::string text = recorder->Boxes()[0].text;
    EXPECT_NE(text.find("　" + folder), std::string::npos);
    // The message names the folder and the operator who holds the data. Status 2 adds the hint
    // about a previous abnormal end, while status 5 below does not, and status 10 is returned
    // without any message.
    EXPECT_NE(text.find("【オペレータ】\r　101\r"), std::string::npos);
    EXPECT_NE(text.find("このデータは、使用中のため処理が行えません。\r前回、異常終了した場合は"),
              std::string::npos);
    recorder->Clear();

    info.SetDataStatus(folder, 5);
    EXPECT_EQ(info.CheckDataStatus(folder, true, true), 5);
    ASSERT_EQ(recorder->Boxes().size(), 1u);
    EXPECT_EQ(recorder->Boxes()[0].text.find("前回、異常終了"), std::string::npos);
    recorder->Clear();

    info.SetDataStatus(folder, 10);
    EXPECT_EQ(info.CheckDataStatus(folder, true, true), 10);
    EXPECT_TRUE(recorder->Boxes().empty());
}

// The stored name is cut to 40 bytes of CP932 without splitting a character. 45 'a' keeps 40; 21
// kana of two bytes each keep 20 (40 bytes); 39 'b' plus あ keeps only the 39 'b', because あ would
// need bytes 40 and 41. An empty name keeps the old one, and the lock is always stored.
TEST_F(DataInfomationTest, UpdateDataInfomationCutsTheNameAndSetsTheLock) {
    MakeData("元の名前");
    TDataInfomation info;
    struct Case {
        std::string name;
        int lock;
        std::string stored;
    } cases[] = {
        {"", 0, "元の名前"},
        {std::string(45, 'a'), 1, std::string(40, 'a')},
        {"あいうえおかきくけこさしすせそたちつてとな", 0, "あいうえおかきくけこさしすせそたちつてと"},
        {std::string(39, 'b') + "あ", 1, std::string(39, 'b')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDataInfomationRec rec;
        rec.dataName = c.name;
        rec.updateLock = c.lock;
        info.UpdateDataInfomation("", folder, rec);
        ASSERT_EQ(info.GetFolderDataInfoRec(folder), 1);
        EXPECT_EQ(info.Rec().dataName, c.stored);
        EXPECT_EQ(info.Rec().updateLock, c.lock);
    }
    EXPECT_TRUE(recorder->Boxes().empty());
}

TEST_F(DataInfomationTest, RecordingOnOpenAndClose) {
    MakeData("帳簿");
    TDataInfomation info;
    // With the hooks installed, connecting writes the in-use mark with the operator and the
    // database's data name, and disconnecting writes free with no operator. The seeded share keys
    // survive both.
    InstallDataInfomationHooks(DM(), &info);
    ForceDirectories(folder);
    TIniFile seed(Ini());
    seed.WriteInteger("DATASTS", "SHARE_STATUS", 2);
    seed.WriteInteger("DATASTS", "SHARE_OPCODE", 10105);
    seed.Save();
    ASSERT_TRUE(DM().fnAccDatConnected("", folder, true));
    TDataInfomation reader;
    ASSERT_EQ(reader.ReadIniFile("", folder), 1);
    EXPECT_EQ(reader.Rec().status, dsInUse);
    EXPECT_EQ(reader.Rec().opCode, 10101);
    EXPECT_EQ(reader.Rec().dataName, "帳簿");
    EXPECT_EQ(reader.Rec().shareStatus, 2) << "share marks kept";
    EXPECT_EQ(reader.Rec().shareOpCode, 10105);
    DM().fnAccDatDisconnect(folder, true, false);
    ASSERT_EQ(reader.ReadIniFile("", folder), 1);
    EXPECT_EQ(reader.Rec().status, dsFree);
    EXPECT_EQ(reader.Rec().opCode, 0);
    EXPECT_EQ(reader.Rec().shareStatus, 2);
}

TEST_F(DataInfomationTest, ReadingTheInformationTakesOneTransaction) {
    // Every transaction costs the database a synchronous write of its header page; the information, its
    // journal counts and settings rows are read in one.
    MakeData("帳簿");
    ASSERT_TRUE(DM().fnAccDatConnected("", folder, false));
    // The probe reads CURRENT_TRANSACTION inside its own transaction, so each probe uses up a
    // number itself; the difference of 2 therefore leaves exactly one transaction for
    // GetDataInfoRec.
    auto transactionNumber = [] {
        TFbTransaction own(DM().IBDatabaseDAT, {"read_committed", "rec_version", "nowait"});
        own.StartTransaction();
        TFbQuery q(own);
        q.SetSQL("SELECT CURRENT_TRANSACTION FROM RDB$DATABASE");
        q.Open();
        const int64_t number = q.Field(0).AsInt64();
        own.Commit();
        return number;
    };
    const int64_t before = transactionNumber();
    TDataInfomation info;
    ASSERT_EQ(info.GetDataInfoRec(), 1);
    EXPECT_EQ(transactionNumber() - before, 2) << "the reader's transaction and the probe's own";
    EXPECT_EQ(info.Rec().dataName, "帳簿");
    EXPECT_EQ(info.Rec().siwake, 0);
    EXPECT_TRUE(recorder->Boxes().empty());
}

// A process killed outright cannot clear its mark: the mark names its computer and process, and only a
// mark of a process of this computer that has ended is known to be left behind. A process number used
// again by a later process does not keep a left mark alive. Everything else keeps holding the data set.
TEST_F(DataInfomationTest, AnInUseMarkNamesItsOwner) {
    // The child exits at once and is reaped by waitpid, so its number names a process of this
    // computer that has ended.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const int self = static_cast<int>(::getpid());
    TDataInfomation info;
    ForceDirectories(folder);
    const struct {
        const char* name;
        std::string computer;
        int process;
        const char* start; // nullptr: the key is not written
        TMarkOwner owner;
    } cases[] = {
        {"this process", ComputerName(), self, nullptr, TMarkOwner::Running},
        {"an ended process", ComputerName(), static_cast<int>(ended), nullptr, TMarkOwner::Ended},
        {"its number used again by a later process", ComputerName(), self, "1", TMarkOwner::Ended},
        {"a process of another computer", ComputerName() + "-other", static_cast<int>(ended), nullptr,
         TMarkOwner::OtherComputer},
        {"no owner", "", 0, nullptr, TMarkOwner::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        info.Rec() = TDataInfomationRec{};
        info.Rec().status = dsInUse;
        info.Rec().opCode = 10101;
        // The record is blanked and given in-use status and an operator, then the owner keys are
        // added to the file directly; the read then judges the owner from them.
        info.WriteIniFile(folder, "");
        if (c.process != 0) {
            TIniFile ini(Ini());
            ini.WriteString("DATASTS", "COMPUTER", c.computer);
            ini.WriteInteger("DATASTS", "PROCESS", c.process);
            if (c.start) ini.WriteString("DATASTS", "PROCESSSTART", c.start);
            ini.Save();
        }
        ASSERT_EQ(info.ReadIniFile("", folder), 1);
        EXPECT_EQ(info.Rec().status, dsInUse) << "a mark is never read as free";
        EXPECT_EQ(info.Rec().markOwner, c.owner);
        // Only a mark left behind is cleared, and only while it is still the one that was judged.
        EXPECT_EQ(info.ClearStaleMark(folder), c.owner == TMarkOwner::Ended);
        // Only the ended owner's mark is turned back to free in the file; every other mark stays
        // in use.
        EXPECT_EQ(TIniFile(Ini()).ReadInteger("DATASTS", "STATUS", -1),
                  c.owner == TMarkOwner::Ended ? dsFree : dsInUse);
    }
    // Taking the mark records this process with its start time: it reads as running.
    TDataInfomation::RecordMarkOwner(folder);
    info.SetDataStatus(folder, dsInUse);
    EXPECT_EQ(TIniFile(Ini()).ReadInteger("DATASTS", "PROCESS", 0), self);
    ASSERT_EQ(info.ReadIniFile("", folder), 1);
    EXPECT_EQ(info.Rec().markOwner, TMarkOwner::Running);
}

// The status check offers to clear a mark left by an ended program to the operator who set it or one
// who may use every data set; anyone else, and a command without a person, is only told.
TEST_F(DataInfomationTest, CheckDataStatusOffersToClearAMarkLeftBehind) {
    MakeData("名");
    // Same ended child as above: its mark names this computer and a process that no longer runs.
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const auto leaveMark = [&](int opCode) {
        TIniFile ini(Ini());
        ini.WriteInteger("DATASTS", "STATUS", dsInUse);
        ini.WriteInteger("DATASTS", "OPCODE", opCode);
        ini.WriteString("DATASTS", "OPERATOR", "某");
        ini.WriteString("DATASTS", "COMPUTER", ComputerName());
        ini.WriteInteger("DATASTS", "PROCESS", static_cast<int>(ended));
        ini.Save();
    };
    const std::string stale = "この「使用中」は、終了したプログラム（コンピュータ " + ComputerName() +
                              "、プロセス " + std::to_string(ended) + "）が残したものです。";
    TDataInfomation info;
    // This first read builds the file from the database, so leaveMark later adds its keys to a
    // file that already holds the information.
    ASSERT_EQ(info.ReadIniFile("", folder), 1); // the file is made

    const struct {
        const char* name;
        int markOpCode;
        bool allData;
        bool offer;
        int answer;
        int result;
        TMsgDlgType type;
    } cases[] = {
        {"same operator, yes", 10101, false, true, mrYes, dsFree, TMsgDlgType::Confirmation},
        {"same operator, no", 10101, false, true, mrNo, dsInUse, TMsgDlgType::Confirmation},
        {"operator of all data", 10102, true, true, mrYes, dsFree, TMsgDlgType::Confirmation},
        {"another operator", 10102, false, true, mrYes, dsInUse, TMsgDlgType::Warning},
        {"no person to answer", 10101, false, false, mrYes, dsInUse, TMsgDlgType::Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        leaveMark(c.markOpCode);
        SysDef().allData = c.allData;
        info.offerClearStaleMark = c.offer;
        recorder->Clear();
        recorder->QueueAnswer(c.answer);
        EXPECT_EQ(info.CheckDataStatus(folder, true, true), c.result);
        ASSERT_EQ(recorder->Boxes().size(), 1u);
        const TMessageBox& box = recorder->Boxes()[0];
        EXPECT_EQ(box.type, c.type);
        EXPECT_NE(box.text.find("このデータは、使用中のため処理が行えません。\r" + stale), std::string::npos)
            << box.text;
        if (c.type == TMsgDlgType::Confirmation) {
            // A confirmation defaults to No, so accepting without reading keeps the data held.
            EXPECT_EQ(box.defaultButton, TMsgDlgBtn::No);
        }
        if (c.name == std::string("another operator")) {
            EXPECT_NE(box.text.find("同じオペレータか、全てのデータを扱えるオペレータ"), std::string::npos);
        }
        EXPECT_EQ(TIniFile(Ini()).ReadInteger("DATASTS", "STATUS", -1), c.result);
    }
}

TEST_F(DataInfomationTest, IsUseData) {
    TDataInfomation info;
    // Without a data file the folder counts as usable.
    EXPECT_TRUE(info.IsUseData(folder)) << "no data file";
    MakeData();
    const std::string db = JoinPath(folder, TDM::kUserDbFile);
    // With the license and branch tables emptied, the operator has no right, which is refused with
    // a warning. A license with only branch 01 of 01 and 02 is still refused; both branches pass
    // without a message; and allData passes even with the license row deleted.
    test::ExecOn(db, {"DELETE FROM OPDEFSISETU", "DELETE FROM OPLICENSE", "DELETE FROM SISETUMST",
                      "INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('01', '本店')",
                      "INSERT INTO SISETUMST (SCODE, SNAME) VALUES ('02', '支店')"});
    EXPECT_FALSE(info.IsUseData(folder)) << "no right";
    ASSERT_EQ(recorder->Boxes().size(), 1u);
    EXPECT_EQ(recorder->Boxes()[0].type, TMsgDlgType::Warning);
    test::ExecOn(db, {"INSERT INTO OPLICENSE (OPCODE) VALUES (10101)",
                      "INSERT INTO OPDEFSISETU (OPCODE, SCODE) VALUES (10101, '01')"});
    EXPECT_FALSE(info.IsUseData(folder)) << "one branch missing";
    test::ExecOn(db, {"INSERT INTO OPDEFSISETU (OPCODE, SCODE) VALUES (10101, '02')"});
    recorder->Clear();
    EXPECT_TRUE(info.IsUseData(folder));
    EXPECT_TRUE(recorder->Boxes().empty());
    test::ExecOn(db, {"DELETE FROM OPLICENSE"});
    SysDef().allData = true;
    EXPECT_TRUE(info.IsUseData(folder)) << "privileged";
}

} // namespace
} // namespace shosei
