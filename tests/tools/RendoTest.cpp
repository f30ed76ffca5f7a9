// The rendo tool run as a process against real files and real embedded databases: installations, data
// sets made from descriptions, refused descriptions, and the demo installation.
#include "core/Cp932.h"
#include "db/FbDatabase.h"
#include "db/FbQuery.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Registry.h"
#include "support/AccountingDbFixture.h"
#include "support/FbTestServer.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"
#include "support/TempTree.h"
#include "tools/UserDataBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace shosei {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

using TRun = test::TProcessRun;

using test::RunRendo;

// Damages every record of the user tables in a database file the way a failing disk might: the
// record bodies become one long compression run, which the engine's consistency check refuses when it
// reads them. The pages themselves stay well-formed, so the file still opens.
void DamageUserRecords(const std::string& database) {
    // The whole database file is held in memory, changed there and written back once; a failed
    // read stops this helper at once, because a fatal assertion returns from the current function.
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(database, bytes));
    // Reads a 16-bit little-endian number at a byte offset; for example the bytes 0x00 0x10 give
    // 0x1000 = 4096. Each byte goes through unsigned char first, so a byte of 0x80 or more is not
    // sign-extended into the high bits.
    auto u16 = [&bytes](size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    // The page-type byte that marks a data page, the table number from which tables count as user
    // tables here, and the record header length that is left untouched so each record keeps its
    // header.
    constexpr unsigned char kDataPage = 5;
    constexpr unsigned kFirstUserTable = 128;
    constexpr size_t kRecordHeader = 13;
    // The page size comes from the file's first page. It must not be zero: with zero, the page
    // loop below would never advance.
    const size_t pageSize = u16(16);
    ASSERT_GT(pageSize, 0u);
    int damaged = 0;
    // Only whole pages are visited. A shorter piece at the end of the file is skipped, so no read
    // goes past the buffer.
    for (size_t page = 0; page + pageSize <= bytes.size(); page += pageSize) {
        // Pages of other types and data pages of tables numbered below kFirstUserTable are left as
        // they are, which keeps the system tables readable so the file still opens.
        if (static_cast<unsigned char>(bytes[page]) != kDataPage || u16(page + 20) < kFirstUserTable)
            continue;
        // The record count of the page. Each record has a 4-byte slot in an array that starts at
        // page offset 24.
        const unsigned records = u16(page + 22);
        for (unsigned r = 0; r < records; ++r) {
            // Slot r holds the record's offset at 24 + 4r and its length at 26 + 4r; for r = 2
            // these are page offsets 32 and 34.
            const size_t offset = u16(page + 24 + 4 * r), length = u16(page + 26 + 4 * r);
            // Empty slots (offset 0), records with no body past the header, and slots that would
            // reach past the page end are skipped, so the fill stays inside the record and inside
            // the page.
            if (offset == 0 || length <= kRecordHeader || offset + length > pageSize) continue;
            // Overwrites the body after the header with one repeated byte. For a record at offset
            // 100 with length 40, the page bytes 113 to 139 are filled, 27 bytes in all.
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(page + offset + kRecordHeader),
                        length - kRecordHeader, '\x80');
            ++damaged;
        }
    }
    // With no record damaged the export tests below would prove nothing, so the helper fails here
    // instead.
    ASSERT_GT(damaged, 0);
    // The file is replaced as a whole, so it is either the old file or the fully damaged one.
    WriteFileAtomic(database, bytes);
}

using TRow = std::map<std::string, std::string>;

// Every row of a query as texts (amounts as "1000.0000", dates as "yyyy/mm/dd").
std::vector<TRow> Rows(const std::string& database, const std::string& sql) {
    // Each call opens its own connection and closes it before returning, so no connection to the
    // database stays open between checks.
    TFbDatabase db;
    test::OpenAsDbUser(db, database);
    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL(sql);
    std::vector<TRow> rows;
    // The fields are keyed by name, so two result columns with the same name would leave only the
    // last one in the row; the queries here give each column its own name or alias.
    for (q.Open(); !q.Eof(); q.Next()) {
        TRow row;
        for (unsigned i = 0; i < q.FieldCount(); ++i)
            row[q.Field(i).Name()] = q.Field(i).AsString();
        rows.push_back(row);
    }
    // The query is closed before the transaction commits and the transaction commits before the
    // database closes; the reading is done in that order.
    q.Close();
    tr.Commit();
    db.Close();
    return rows;
}

// Returns the single value of a one-row, one-column result. Any other shape gives a marker
// instead, such as "<0 rows>" for no row or "<1 rows>" for one row of two columns, so the
// expectation shows the shape instead of failing on an empty row.
std::string One(const std::string& database, const std::string& sql) {
    const auto rows = Rows(database, sql);
    if (rows.size() != 1 || rows[0].size() != 1) return "<" + std::to_string(rows.size()) + " rows>";
    return rows[0].begin()->second;
}

// ---------------------------------------------------------------------------------------------------

class RendoInitTest : public ::testing::Test {
protected:
    // Members are initialised in the order of declaration, so the temporary tree exists before the
    // three paths below are taken from it.
    test::TempTree tree;
    std::string dir = tree.Sub("inst");
    std::string appData = tree.Sub("inst/appdata/Quorvis");
    // The system database that init makes inside the installation's data folder.
    std::string systemDb = tree.Sub("inst/appdata/Quorvis/data/qvaccdef.fdb");
};

// The folder of a fresh tree gets a full local installation; the tool prints the installation
// folder as its only line of output.
TEST_F(RendoInitTest, MakesAnInstallationTheWizardAndTheToolFindThroughEnvSh) {
    const TRun run = RunRendo(tree.Path(), {"init", dir});
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, dir + "\n");

    // env.sh, sourced by a shell, exports every variable that points at the installation.
    const std::string script = tree.Write(
        "print-env.sh",
        "unset SHOSEI_COMMON_APPDATA SHOSEI_DOCUMENTS SHOSEI_RUNTIME_DIR SHOSEI_REGISTRY TEMP\n"
        ". \"$1\"\n"
        "for v in SHOSEI_COMMON_APPDATA SHOSEI_DOCUMENTS SHOSEI_RUNTIME_DIR SHOSEI_REGISTRY TEMP; do\n"
        "  printf '%s=%s\\n' \"$v\" \"$(printenv \"$v\")\"\n"
        "done\n");
    // The script first unsets every variable, so each value printed comes from sourcing env.sh
    // alone and not from the environment of the test.
    ASSERT_EQ(
        std::system(("sh '" + script + "' '" + dir + "/env.sh' > '" + tree.Sub("printed.txt") + "'").c_str()),
        0);
    // Each variable points into the installation folder: application data, documents, the runtime
    // folder, the registry file and the temporary folder, printed in the order of the script's
    // loop.
    EXPECT_EQ(tree.Read("printed.txt"), "SHOSEI_COMMON_APPDATA=" + dir + "/appdata\nSHOSEI_DOCUMENTS=" + dir +
                                            "/documents\nSHOSEI_RUNTIME_DIR=" + dir +
                                            "/run\nSHOSEI_REGISTRY=" + dir + "/registry.ini\nTEMP=" + dir +
                                            "/temp\n");

    // The four subfolders the program reads under the application data folder.
    for (const char* sub : {"ini", "log", "temp", "data"})
        EXPECT_TRUE(DirectoryExists(JoinPath(appData, sub))) << sub;
    EXPECT_TRUE(DirectoryExists(tree.Sub("inst/documents/Quorvis")));
    // Only the owner's bits are set on the runtime and temporary folders: mode 0700, checked after
    // masking with 0777.
    for (const char* privateFolder : {"run", "temp"}) {
        struct stat st {};
        ASSERT_EQ(::stat(JoinPath(dir, privateFolder).c_str(), &st), 0) << privateFolder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << privateFolder;
    }

    // The connection settings name the system folder and hold the password: readable by the
    // installation's group, never by everyone.
    const std::string settings = JoinPath(appData, "QvAcc.ini");
    struct stat st {};
    ASSERT_EQ(::stat(settings.c_str(), &st), 0);
    // 0640 gives read and write to the owner and read to the group, with nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    TIniFile ini(settings);
    // SYSDIR must name the data folder that holds the system database checked below.
    EXPECT_EQ(ini.ReadString("LOCAL", "SYSDIR"), JoinPath(appData, "data"));
    EXPECT_EQ(ini.ReadString("LOCAL", "USER"), "ORVEN");
    EXPECT_EQ(ini.ReadString("LOCAL", "PASSWORD"), "tulvim");
    EXPECT_EQ(ini.ReadString("LOCAL", "GOGLOBAL"), "NO");
    EXPECT_EQ(ini.ReadString("APPLICATION", "WIDTH"), "1024");
    EXPECT_EQ(ini.ReadString("APPLICATION", "CONNECT"), "0");
    // Both sections must exist with an empty host name; the default "?" tells a missing key apart
    // from an empty value.
    for (const char* section : {"SERVER", "SBC"}) {
        EXPECT_TRUE(ini.SectionExists(section)) << section;
        EXPECT_EQ(ini.ReadString(section, "HOSTNAME", "?"), "") << section;
    }

    // The registry stand-in registers the installed accounting application, in CP932.
    TRegistry registry(tree.Sub("inst/registry.ini"));
    EXPECT_EQ(registry.ReadString("SOFTWARE\\Quorvis\\QvAcc08", "Product"), "Quorvis財務");
    EXPECT_EQ(registry.ReadString("SOFTWARE\\Quorvis\\QvAcc08", "Version"), "8.2.0");
    // The raw file is searched for the CP932 bytes of the product name, which shows the encoding
    // on disk and not only after reading.
    EXPECT_NE(tree.Read("inst/registry.ini").find(ToCp932("Quorvis財務")), std::string::npos);

    // The system database: eras, the demo operator who can log on, the standard data-list slots.
    EXPECT_EQ(Rows(systemDb, "SELECT GNAME, GSIGN, STARTDATE, YEAROFFSET FROM GENGO ORDER BY STARTDATE"),
              (std::vector<TRow>{
                  {{"GNAME", "明治"}, {"GSIGN", "M"}, {"STARTDATE", "1868/09/08"}, {"YEAROFFSET", "1868"}},
                  {{"GNAME", "大正"}, {"GSIGN", "T"}, {"STARTDATE", "1912/07/30"}, {"YEAROFFSET", "1912"}},
                  {{"GNAME", "昭和"}, {"GSIGN", "S"}, {"STARTDATE", "1926/12/25"}, {"YEAROFFSET", "1926"}},
                  {{"GNAME", "平成"}, {"GSIGN", "H"}, {"STARTDATE", "1989/01/08"}, {"YEAROFFSET", "1989"}},
                  {{"GNAME", "令和"}, {"GSIGN", "R"}, {"STARTDATE", "2019/05/01"}, {"YEAROFFSET", "2019"}}}));
    // LOGONUSERTEST for group 10000, operator 10 and password "demo" gives one row with NUM 0 and
    // job level 9.
    EXPECT_EQ(
        Rows(systemDb, "SELECT NUM, LOGINCODE, JOBLEVEL FROM LOGONUSERTEST('PC1', 10000, 10, 2, 'demo')"),
        (std::vector<TRow>{{{"NUM", "0"}, {"LOGINCODE", "10"}, {"JOBLEVEL", "9"}}}));
    // The same call with "Demo" gives NUM -1, so the password is compared case by case.
    EXPECT_EQ(One(systemDb, "SELECT NUM FROM LOGONUSERTEST('PC1', 10000, 10, 2, 'Demo')"), "-1");
    // The operator list of the program joins the level names.
    EXPECT_EQ(
        One(systemDb,
            "SELECT L.NAME || ':' || O.OPNAME FROM OPERATOR O JOIN LEVELNAME L ON O.JOBLEVEL = L.LEVELNO "
            "WHERE O.GROUPID = 10000 AND O.OPCODE >= 10"),
        "システム管理者:デモ担当者");
    // RESERVE1 of SYSTEMINI record 20 is 1 on a fresh installation.
    EXPECT_EQ(One(systemDb, "SELECT RESERVE1 FROM SYSTEMINI WHERE REC = 20"), "1");
    // All 120 data-list slots of group 10000 start empty.
    EXPECT_EQ(One(systemDb, "SELECT COUNT(*) FROM DATALIST WHERE GROUPID = 10000 AND ENTTEXT = ''"), "120");
    // Each slot names a folder of four digits under the data folder; slot 7 is "data/0007".
    EXPECT_EQ(One(systemDb, "SELECT PASNAME FROM DATALIST WHERE REC = 7"), JoinPath(appData, "data/0007"));
}

TEST_F(RendoInitTest, RefusesAFolderThatHoldsAnInstallationAndLeavesItAsItWas) {
    // A first init must succeed before the refusal can be checked.
    ASSERT_EQ(RunRendo(tree.Path(), {"init", dir}).code, 0);
    // The test replaces the settings file with its own content, so any rewrite by the second init
    // would show.
    tree.Write("inst/appdata/Quorvis/QvAcc.ini", "[LOCAL]\r\nSYSDIR=/kept\r\n");

    const TRun again = RunRendo(tree.Path(), {"init", dir});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find(dir + ": このフォルダには既にインストールがあります"), std::string::npos)
        << again.err;
    // The settings file keeps its CRLF content byte for byte, and the system database of the first
    // init is still there.
    EXPECT_EQ(tree.Read("inst/appdata/Quorvis/QvAcc.ini"), "[LOCAL]\r\nSYSDIR=/kept\r\n");
    EXPECT_TRUE(FileExists(systemDb));

    // A half-made folder counts too: the application data of an installation without env.sh.
    test::TempTree other;
    // Only the application data folder exists, with no env.sh and no registry file.
    ForceDirectories(other.Sub("x/appdata/Quorvis"));
    const TRun half = RunRendo(other.Path(), {"init", other.Sub("x")});
    EXPECT_EQ(half.code, 1);
    // The refused init writes neither env.sh nor the registry file into the half-made folder.
    EXPECT_FALSE(FileExists(other.Sub("x/env.sh")));
    EXPECT_FALSE(FileExists(other.Sub("x/registry.ini")));
}

// Each command line here is refused: no command, init without a folder, export without its other
// arguments, init with two folders, check without a folder, and check with an option it does not
// take.
TEST(RendoUsageTest, WrongCommandLinesShowTheUsageWithExitCode2) {
    test::TempTree tree;
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {}, {"init"}, {"export", "x"}, {"init", "a", "b"}, {"check"}, {"check", "x", "--tax", "2"}}) {
        const TRun run = RunRendo(tree.Path(), args);
        // Every wrong command line exits with 2 and prints the usage text to standard error.
        EXPECT_EQ(run.code, 2);
        EXPECT_NE(run.err.find("使い方:"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------------------------------
// A small data set whose every row is known.

const char* const kSmallDescription = R"json({
  "template": "none",
  "company": {"ENTTEXT": "", "SHOUGOU": "株式会社テスト商事", "SCODE1": "T01", "SKANA": "ﾃｽﾄｼｮｳｼﾞ", "NENDO": 7,
              "KISHU": "2024-04-01", "SITEN": 1, "BUMON": 2, "TAXU_HASUU": 1, "TAXH_HASUU": 0, "OLD_TAX_RATE1": "8.5"},
  "version": "7.5.0",
  "taxKinds": [{"kind": 0, "name": "対象外"}, {"kind": 1, "name": "課税売上10%", "rate": 10, "urikai": 1},
               {"kind": 11, "name": "課税仕入10%", "rate": 10, "urikai": 2}],
  "items": [{"rec": 101, "group": "1100", "subrec": 1, "name": "現金及び預金"}, {"rec": 102, "group": "1300", "subrec": 1},
            {"rec": 103, "group": "2100", "subrec": 1}, {"rec": 104, "group": "2100", "subrec": 2},
            {"rec": 105, "group": "3340", "subrec": 1}, {"rec": 106, "group": "4100", "subrec": 1},
            {"rec": 107, "group": "6100", "subrec": 1, "groupM2": "6110"}],
  "accounts": [
    {"code": "111", "name": "現金", "kana": "ｹﾞﾝｷﾝ", "item": 101, "side": 1},
    {"code": "113", "userCode": "0113", "name": "普通預金", "item": 101, "side": 1},
    {"code": "145", "name": "仮払消費税", "item": 102, "side": 1},
    {"code": "221", "name": "仮受消費税", "item": 103, "side": 3},
    {"code": "217", "name": "未払消費税", "item": 104, "side": 3},
    {"code": "334", "name": "繰越利益剰余金", "item": 105, "side": 3},
    {"code": "411", "name": "売上高", "item": 106, "side": 3, "tax": 1},
    {"code": "621", "name": "旅費交通費", "item": 107, "side": 1, "tax": 11},
    {"code": "999", "name": "諸口", "side": 1}],
  "subAccounts": [{"account": "113", "code": "1", "name": "みなと銀行"}],
  "totals": [{"row": 1, "code": "1120", "name": "現金・預金合計", "kessanText": "現金預金"},
             {"row": 45, "code": "8400", "name": "当期純利益", "minusName": "当期純損失", "modify": 1}],
  "systemAccounts": {"仮受消費税": "221", "仮払消費税": "145", "諸口": "999"},
  "facilities": [{"code": "01", "name": "本店", "settings": "COLOR=255"}],
  "departments": [{"code": "10", "name": "営業部"}, {"code": "20", "name": "総務部"}],
  "operatorRights": [{"operator": 10, "facilities": ["01"]}],
  "openingBalances": [{"account": "113", "subAccount": "1", "amount": 500000, "kishu1": 400000},
                      {"account": "334", "amount": 500000, "kishu1": 400000}],
  "pastMovements": [{"account": "411", "kind": 1, "period": 3, "withTax": 110000, "withoutTax": 100000}],
  "journal": [
    {"date": "2024-04-10", "text": "売上", "facility": "01", "debit": "111", "credit": {"account": "411", "department": "10"}, "amount": 1100},
    {"date": "2024-04-11", "text": "端数", "debit": "111", "credit": "411", "amount": 1005},
    {"date": "2024-04-12", "text": "売上", "debit": "111", "credit": "411", "amount": 11000},
    {"date": "2024-06-30", "period": 4, "text": "四半期整理", "debit": "621", "credit": "111", "amount": 550},
    {"date": "2024-05-20", "text": "複合", "operator": 10,
     "debits": [{"account": "621", "amount": 3300, "department": "20"}],
     "credits": [{"account": "111", "amount": 1300}, {"account": "113", "subAccount": "1", "amount": 2000}]},
    {"date": "2024-07-01", "state": "deleted", "debit": "621", "credit": "111", "amount": 100},
    {"date": "2024-07-02", "text": "返金", "debit": "111", "credit": "621", "amount": 110}
  ],
  "recurring": [{"text": "月次", "months": [1, 12], "days": [31], "debit": "621", "credit": "113", "amount": 220},
                {"text": "整理", "months": [12], "adjustment": true, "debit": "621", "credit": "111", "amount": 110}],
  "closing": {"consumptionTax": {"date": "2025-03-31", "payableAccount": "217"}},
  "changeReasons": [{"rec": 4, "text": "当期純利益"},
                    {"rec": 1, "sortKey": 2, "text": "剰余金の配当", "amounts": [{"group": "3340", "subrec": 1, "amount": -30000}]}],
  "settings": [{"group": "基本設定", "code": "合算データ区分", "type": "整数", "value": 1},
               {"group": "テスト", "code": "真偽", "type": "論理", "value": "true"},
               {"group": "テスト", "code": "金額", "type": "金額", "value": "12.5"}],
  "facilitySettings": [{"facility": "01", "group": "施設別決算書", "code": "利益金処分１￥(0)", "type": "金額", "value": 5000}],
  "reportSettings": [{"group": "法人概要", "code": "基金", "type": "文字", "value": "有"}],
  "notes": [{"key": "RecordDateCashDividend", "type": "日付", "value": "2013-07-01", "row": 3},
            {"key": "NotesGoingConcernAssumption", "value": "該当なし"},
            {"id": 2, "key": "TotalDividendCashDividend", "type": "金額", "value": "1234.5"}],
  "officers": {"directors": ["甲野 一郎", "乙川 二郎"], "auditors": ["丙田 三子"], "meetingDate": "2025-05-28"}
})json";

// The installation and the small data set are made once for the whole suite; each test then only
// reads the result.
class RendoAddDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tree = new test::TempTree;
        // A fatal assertion here ends the suite's setup early.
        ASSERT_EQ(RunRendo(tree->Path(), {"init", tree->Sub("inst")}).code, 0);
        tree->Write("small.json", kSmallDescription);
        // The run's exit code, output and errors are kept for the tests, which check them in
        // SetUp.
        result =
            new TRun(RunRendo(tree->Path(), {"add-data", tree->Sub("small.json")}, tree->Sub("inst/env.sh")));
    }
    static void TearDownTestSuite() {
        delete result;
        delete tree;
    }
    // Each test first asserts that add-data succeeded, so a failed add-data shows its error text
    // in every test instead of a string of unrelated mismatches.
    void SetUp() override { ASSERT_EQ(result->code, 0) << result->err; }

    // The first slot's folder, where this suite's data set is expected.
    static std::string Folder() { return tree->Sub("inst/appdata/Quorvis/data/0001"); }
    static std::string Db() { return Folder() + "/qvacc.fdb"; }
    static std::string SystemDb() { return tree->Sub("inst/appdata/Quorvis/data/qvaccdef.fdb"); }

    // Suite-wide objects, made in SetUpTestSuite and deleted in TearDownTestSuite.
    static test::TempTree* tree;
    static TRun* result;
};
test::TempTree* RendoAddDataTest::tree = nullptr;
TRun* RendoAddDataTest::result = nullptr;

// With every slot empty, the data set goes into slot 1.
TEST_F(RendoAddDataTest, TakesTheFirstFreeSlotAndRegistersItLast) {
    // add-data prints the folder of the new data set as its only output line.
    EXPECT_EQ(result->out, Folder() + "\n");
    // The DATALIST row of the slot is filled from the description: ENTTEXT is empty there and
    // falls back to SHOUGOU, KIMATU is KISHU 2024-04-01 plus a year less a day, DATACODE is
    // SCODE1, and the version "7.5.0" gives 7, 5, 0 and the text "7.5".
    EXPECT_EQ(Rows(SystemDb(),
                   "SELECT REC, ENTTEXT, SHOUGOU, NENDO, KISHU, KIMATU, DATATYPE, CODETYPE, DATACODE, "
                   "VER_MAJOR, VER_MINOR1, VER_MINOR2, VER_TEXT, GASSAN, DATA_STATUS, PASNAME "
                   "FROM DATALIST WHERE ENTTEXT <> ''"),
              (std::vector<TRow>{{{"REC", "1"},
                                  {"ENTTEXT", "株式会社テスト商事"},
                                  {"SHOUGOU", "株式会社テスト商事"},
                                  {"NENDO", "7"},
                                  {"KISHU", "2024/04/01"},
                                  {"KIMATU", "2025/03/31"},
                                  {"DATATYPE", "1"},
                                  {"CODETYPE", "1"},
                                  {"DATACODE", "T01"},
                                  {"VER_MAJOR", "7"},
                                  {"VER_MINOR1", "5"},
                                  {"VER_MINOR2", "0"},
                                  {"VER_TEXT", "7.5"},
                                  {"GASSAN", "1"},
                                  {"DATA_STATUS", "0"},
                                  {"PASNAME", Folder()}}}));
    // Nothing but the data set itself is left in the system folder.
    std::set<std::string> names;
    // The system folder is listed after add-data, so a working file or folder left behind would
    // show in the set.
    for (const auto& e : fs::directory_iterator(tree->Sub("inst/appdata/Quorvis/data")))
        names.insert(e.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"0001", "qvaccdef.fdb"}));
}

// The information file in the data set's folder is written from the finished database, so its
// counts match the rows actually written.
TEST_F(RendoAddDataTest, WritesTheInformationFileFromTheFinishedDatabase) {
    TIniFile ini(Folder() + "/qvacc.ini");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"DATASTS/STATUS", "1"},
        {"DATASTS/SHARE_STATUS", "1"},
        {"DATASTS/UPDATE_LOCK", "0"},
        {"DATAINFO/DATALISTNAME", ""},
        {"DATAINFO/CODE", "T01"},
        {"DATAINFO/DATAKBN", "1"},
        {"DATAINFO/CODEKBN", "1"},
        {"DATAINFO/SHOUGOU", "株式会社テスト商事"},
        {"DATAINFO/KANA", "ﾃｽﾄｼｮｳｼﾞ"},
        {"DATAINFO/NENDO", "7"},
        {"DATAINFO/KISHU", "2024/04/01"},
        {"DATAINFO/KIMATU", "2025/03/31"},
        {"DATAINFO/SITEN", "1"},
        {"DATAINFO/SITENCNT", "1"},
        {"DATAINFO/BUMON", "2"},
        {"DATAINFO/BUMONCNT", "2"},
        // Valid entries count their debit rows: 3 sales, the adjustment, the compound entry's 3 pairs, the
        // refund, 3 generated entries and the 3 pairs of the tax settlement; the deleted entry counts only in
        // the total.
        {"DATAINFO/SIWAKE", "14"},
        {"DATAINFO/TOTALSIWAKE", "15"},
        {"DATAINFO/VERSION1", "7.5.0"},
        {"DATAINFO/VERSION2", "7.5"},
        {"DATAINFO/GASSANKBN", "1"},
        {"DATAINFO/USEMYNUMBER", "0"}};
    // Each key is split at its slash into section and name; the default "<missing>" tells a
    // missing key apart from an empty value such as DATALISTNAME.
    for (const auto& [key, value] : expected) {
        const auto slash = key.find('/');
        EXPECT_EQ(ini.ReadString(key.substr(0, slash), key.substr(slash + 1), "<missing>"), value) << key;
    }
    // A data set that no one has opened yet carries no operator code in its status section.
    EXPECT_FALSE(ini.ValueExists("DATASTS", "OPCODE"));
}

// REC 1 of ACCDEF1 holds the company row; SIME defaults to 99 here, and OLD_TAX_RATE1 "8.5" comes
// back with four decimals.
TEST_F(RendoAddDataTest, FillsCompanyChartAndSettingsRows) {
    EXPECT_EQ(Rows(Db(), "SELECT SHOUGOU, ENTTEXT, NENDO, KISHU, KIMATU, KAISI, SIME, KAISINO, SITEN, BUMON, "
                         "OLD_TAX_RATE1 "
                         "FROM ACCDEF1 WHERE REC = 1"),
              (std::vector<TRow>{{{"SHOUGOU", "株式会社テスト商事"},
                                  {"ENTTEXT", ""},
                                  {"NENDO", "7"},
                                  {"KISHU", "2024/04/01"},
                                  {"KIMATU", "2025/03/31"},
                                  {"KAISI", "2024/04/01"},
                                  {"SIME", "99"},
                                  {"KAISINO", "1"},
                                  {"SITEN", "1"},
                                  {"BUMON", "2"},
                                  {"OLD_TAX_RATE1", "8.5000"}}}));
    // The version row of the user database carries the description's version.
    EXPECT_EQ(One(Db(), "SELECT MAJOR || '.' || MINOR1 || '.' || MINOR2 FROM ACCVERSION WHERE REC = 1"),
              "7.5.0");
    // Tax kinds in code order: kind 0 has no urikai and no rate, so both read 0.
    EXPECT_EQ(One(Db(), "SELECT LIST(ZEIKBN || ':' || URIKAI || ':' || CAST(ZEIRITU AS INTEGER), ' ') FROM "
                        "(SELECT * FROM ZEIKBNMST ORDER BY ZEIKBN)"),
              "0:0:0 1:1:10 11:2:10");
    // Items without their own grouping code are grouped by their display code.
    EXPECT_EQ(One(Db(), "SELECT LIST(REC || ':' || KGROUP || '/' || SUBREC || ':' || GROUPM2, ' ') FROM "
                        "(SELECT * FROM EXTERKS WHERE REC >= 106 ORDER BY REC)"),
              "106:4100/1:4100 107:6100/1:6110");
    // An account without userCode takes its code as user code (111 stays 111, while 113 keeps its
    // "0113"); a missing kana stays empty; the compound-entry account 999 has no item, so EXT1_KS
    // is empty.
    EXPECT_EQ(Rows(Db(), "SELECT KCODE, USERCODE, KNAME, KANA, EXT1_KS, TAISHAKU, ZEIKBN FROM KAMOKUMST "
                         "WHERE KCODE IN ('111', '113', '999') ORDER BY KCODE"),
              (std::vector<TRow>{{{"KCODE", "111"},
                                  {"USERCODE", "111"},
                                  {"KNAME", "現金"},
                                  {"KANA", "ｹﾞﾝｷﾝ"},
                                  {"EXT1_KS", "101"},
                                  {"TAISHAKU", "1"},
                                  {"ZEIKBN", "0"}},
                                 {{"KCODE", "113"},
                                  {"USERCODE", "0113"},
                                  {"KNAME", "普通預金"},
                                  {"KANA", ""},
                                  {"EXT1_KS", "101"},
                                  {"TAISHAKU", "1"},
                                  {"ZEIKBN", "0"}},
                                 {{"KCODE", "999"},
                                  {"USERCODE", "999"},
                                  {"KNAME", "諸口"},
                                  {"KANA", ""},
                                  {"EXT1_KS", ""},
                                  {"TAISHAKU", "1"},
                                  {"ZEIKBN", "0"}}}));
    // The sub-account of 113 is stored under its account and code.
    EXPECT_EQ(One(Db(), "SELECT HNAME FROM HOJYOMST WHERE KCODE = '113' AND HCODE = '1'"), "みなと銀行");
    // A total with kessanText gets KESSAN_USE 1; row 45 has no kessanText, so KESSAN_USE is 0 and
    // its text empty, while its modify 1 and minusName are kept.
    EXPECT_EQ(Rows(Db(), "SELECT ARRAYNUM, KGROUP, PLUSNAME, MINUSNAME, MODIFY, KESSAN_USE, KESSAN_TEXT FROM "
                         "ACCTOTALNAME ORDER BY ARRAYNUM"),
              (std::vector<TRow>{{{"ARRAYNUM", "1"},
                                  {"KGROUP", "1120"},
                                  {"PLUSNAME", "現金・預金合計"},
                                  {"MINUSNAME", ""},
                                  {"MODIFY", "0"},
                                  {"KESSAN_USE", "1"},
                                  {"KESSAN_TEXT", "現金預金"}},
                                 {{"ARRAYNUM", "45"},
                                  {"KGROUP", "8400"},
                                  {"PLUSNAME", "当期純利益"},
                                  {"MINUSNAME", "当期純損失"},
                                  {"MODIFY", "1"},
                                  {"KESSAN_USE", "0"},
                                  {"KESSAN_TEXT", ""}}}));
    // Each system account maps its name to the given account code, listed in code order.
    EXPECT_EQ(
        One(Db(),
            "SELECT LIST(KNAME || '=' || KCODE, ' ') FROM (SELECT KNAME, KCODE FROM ACCDEF2 ORDER BY KCODE)"),
        "仮払消費税=145 仮受消費税=221 諸口=999");
    // SISETUMST also holds a row with a blank code, which trims to an empty text and leads the
    // list as "::", before the described facility 01 with its settings text.
    EXPECT_EQ(One(Db(), "SELECT LIST(TRIM(SCODE) || ':' || SNAME || ':' || COALESCE(XSTR, ''), ' ') FROM "
                        "(SELECT * FROM SISETUMST ORDER BY SCODE)"),
              ":: 01:本店:COLOR=255");
    // Departments keep their codes and names as described.
    EXPECT_EQ(One(Db(), "SELECT LIST(BCODE || BNAME, ' ') FROM (SELECT * FROM BUMONMST ORDER BY BCODE)"),
              "10営業部 20総務部");
    // Operator 10 of the description is stored under the code 100000010, with facility 01 as the
    // one facility it may use.
    EXPECT_EQ(
        One(Db(),
            "SELECT O.OPCODE || ':' || D.SCODE FROM OPLICENSE O JOIN OPDEFSISETU D ON D.OPCODE = O.OPCODE"),
        "100000010:01");
    // Opening balances keep both amounts; the balance of 334 has no sub-account, so its HCODE
    // reads empty.
    EXPECT_EQ(
        Rows(Db(), "SELECT KCODE, HCODE, KAISIZAN, KISHU1 FROM KAMOKUZAN ORDER BY KCODE"),
        (std::vector<TRow>{
            {{"KCODE", "113"}, {"HCODE", "1"}, {"KAISIZAN", "500000.0000"}, {"KISHU1", "400000.0000"}},
            {{"KCODE", "334"}, {"HCODE", ""}, {"KAISIZAN", "500000.0000"}, {"KISHU1", "400000.0000"}}}));
    // The past movement keeps its kind, its period and both the tax-included and tax-excluded
    // amounts.
    EXPECT_EQ(One(Db(), "SELECT KCODE || ':' || ZANKBN || ':' || KIKAN || ':' || CAST(ZEIKOMI AS INTEGER) || "
                        "':' || CAST(ZEINUKI AS INTEGER) FROM KAKOZAN"),
              "411:1:3:110000:100000");

    // Settings rows keep a written text as it stands and encode numbers by their type.
    EXPECT_EQ(Rows(Db(), "SELECT AGROUP, ACODE, ATYPE, ATEXT FROM ACCREG ORDER BY AGROUP, ACODE"),
              (std::vector<TRow>{
                  {{"AGROUP", "テスト"}, {"ACODE", "金額"}, {"ATYPE", "金額"}, {"ATEXT", "12.5"}},
                  {{"AGROUP", "テスト"}, {"ACODE", "真偽"}, {"ATYPE", "論理"}, {"ATEXT", "true"}},
                  {{"AGROUP", "基本設定"}, {"ACODE", "合算データ区分"}, {"ATYPE", "整数"}, {"ATEXT", "1"}},
                  {{"AGROUP", "決算書"}, {"ACODE", "監査１"}, {"ATYPE", "文字"}, {"ATEXT", "丙田 三子"}},
                  {{"AGROUP", "決算書"}, {"ACODE", "総会月"}, {"ATYPE", "文字"}, {"ATEXT", "5"}},
                  {{"AGROUP", "決算書"}, {"ACODE", "総会日"}, {"ATYPE", "文字"}, {"ATEXT", "28"}},
                  {{"AGROUP", "決算書"}, {"ACODE", "総会年"}, {"ATYPE", "文字"}, {"ATEXT", "37"}},
                  {{"AGROUP", "決算書"}, {"ACODE", "理事１"}, {"ATYPE", "文字"}, {"ATEXT", "甲野 一郎"}},
                  {{"AGROUP", "決算書"}, {"ACODE", "理事２"}, {"ATYPE", "文字"}, {"ATEXT", "乙川 二郎"}}}));
    // The facility setting is stored under its facility code, with the group, code, type and value
    // written in the description.
    EXPECT_EQ(
        One(Db(),
            "SELECT SCODE || ':' || RGROUP || ':' || RCODE || ':' || RTYPE || ':' || RTEXT FROM SISETREG"),
        "01:施設別決算書:利益金処分１￥(0):金額:5000");
    // The report setting is stored in MSD_HOUKOKU with the value in its first text column.
    EXPECT_EQ(
        One(Db(), "SELECT MDGROUP || ':' || MDCODE || ':' || MDTYPE || ':' || MDTEXT1 FROM MSD_HOUKOKU"),
        "法人概要:基金:文字:有");
    // A date note is kept as the day number counted from 1899-12-30.
    EXPECT_EQ(Rows(Db(), "SELECT FRENDO_ID, FXBRL_KEY, FROW_NO, FTYPE, FVALUE FROM KESSAN_CHUKIHYO_RENDO "
                         "ORDER BY FRENDO_ID, FROW_NO"),
              (std::vector<TRow>{{{"FRENDO_ID", "1"},
                                  {"FXBRL_KEY", "NotesGoingConcernAssumption"},
                                  {"FROW_NO", "0"},
                                  {"FTYPE", "文字"},
                                  {"FVALUE", "該当なし"}},
                                 {{"FRENDO_ID", "1"},
                                  {"FXBRL_KEY", "RecordDateCashDividend"},
                                  {"FROW_NO", "3"},
                                  {"FTYPE", "日付"},
                                  {"FVALUE", "41456"}},
                                 {{"FRENDO_ID", "2"},
                                  {"FXBRL_KEY", "TotalDividendCashDividend"},
                                  {"FROW_NO", "0"},
                                  {"FTYPE", "金額"},
                                  {"FVALUE", "1234.5"}}}));
    // A change reason without sortKey takes its rec as sort key (4 gives 4); a reason without
    // amounts has no amount rows, so the left join gives empty columns.
    EXPECT_EQ(Rows(Db(),
                   "SELECT H.REC, H.SORTKEY, H.JIYUU, K.GROUPM1, K.SUBREC, K.KINGAKU FROM KES_HENDOUKEISAN H "
                   "LEFT JOIN KES_HENDOUKAMOKU K ON K.REC = H.REC ORDER BY H.REC"),
              (std::vector<TRow>{{{"REC", "1"},
                                  {"SORTKEY", "2"},
                                  {"JIYUU", "剰余金の配当"},
                                  {"GROUPM1", "3340"},
                                  {"SUBREC", "1"},
                                  {"KINGAKU", "-30000.0000"}},
                                 {{"REC", "4"},
                                  {"SORTKEY", "4"},
                                  {"JIYUU", "当期純利益"},
                                  {"GROUPM1", ""},
                                  {"SUBREC", ""},
                                  {"KINGAKU", ""}}}));
}

// SCODE is trimmed because facility codes are stored padded; the blank whole-company code then
// reads as an empty text.
TEST_F(RendoAddDataTest, WritesEachEntryAsDebitAndCreditRowsWithTheTaxOnItsSide) {
    const std::string cols =
        "SELECT DENNO, GYONO, TAISHAKU, DELFLG, SDATE, KIKAN, KCODE, HCODE, R_KCODE, R_HCODE, BUMON, "
        "TRIM(SCODE) AS SCODE, KINGAKU, ZEIGAKU, ZEIKBN, ZEIRITU, OPCODE FROM SIWAKE ";
    // A cash sale of 1,100 including 100 tax: the tax sits in the credit row of the sales account.
    const auto sale = Rows(Db(), cols + "WHERE SDATE = '2024-04-10' ORDER BY TAISHAKU");
    // Every simple entry becomes exactly two rows, one for each side, under one voucher number.
    ASSERT_EQ(sale.size(), 2u);
    EXPECT_EQ(sale[0].at("DENNO"), sale[1].at("DENNO"));
    // The debit row: April is period 1 of a year starting in April, OPCODE is 0 because the entry
    // names no operator, and the cash account takes no tax.
    EXPECT_EQ(sale[0], (TRow{{"DENNO", sale[0].at("DENNO")},
                             {"GYONO", "1"},
                             {"TAISHAKU", "1"},
                             {"DELFLG", "0"},
                             {"SDATE", "2024/04/10"},
                             {"KIKAN", "1"},
                             {"KCODE", "111"},
                             {"HCODE", ""},
                             {"R_KCODE", "411"},
                             {"R_HCODE", ""},
                             {"BUMON", ""},
                             {"SCODE", "01"},
                             {"KINGAKU", "1100.0000"},
                             {"ZEIGAKU", "0.0000"},
                             {"ZEIKBN", "0"},
                             {"ZEIRITU", "0.0000"},
                             {"OPCODE", "0"}}));
    // The credit row of the taxed sales account holds the amount without tax and the tax apart:
    // 1100 * 10 / 110 = 100, so KINGAKU is 1000 and ZEIGAKU 100, with the department written only
    // on this side.
    EXPECT_EQ(sale[1], (TRow{{"DENNO", sale[0].at("DENNO")},
                             {"GYONO", "1"},
                             {"TAISHAKU", "2"},
                             {"DELFLG", "0"},
                             {"SDATE", "2024/04/10"},
                             {"KIKAN", "1"},
                             {"KCODE", "411"},
                             {"HCODE", ""},
                             {"R_KCODE", "111"},
                             {"R_HCODE", ""},
                             {"BUMON", "10"},
                             {"SCODE", "01"},
                             {"KINGAKU", "1000.0000"},
                             {"ZEIGAKU", "100.0000"},
                             {"ZEIKBN", "1"},
                             {"ZEIRITU", "10.0000"},
                             {"OPCODE", "0"}}));
    // Sales tax rounds half away from zero here (TAXU_HASUU 1): 1005 * 10 / 110 = 91.36.
    EXPECT_EQ(One(Db(), "SELECT ZEIGAKU FROM SIWAKE WHERE SDATE = '2024-04-11' AND TAISHAKU = 2"), "91.0000");

    // A compound entry: every line is paired with the compound-entry account, one line number per pair.
    EXPECT_EQ(One(Db(), "SELECT LIST(GYONO || ':' || TAISHAKU || ':' || KCODE || HCODE || '/' || R_KCODE || "
                        "R_HCODE || ':' || "
                        "CAST(KINGAKU + ZEIGAKU AS INTEGER) || ':' || CAST(ZEIGAKU AS INTEGER) || ':' || "
                        "BUMON || ':' || OPCODE, ' ') "
                        "FROM (SELECT * FROM SIWAKE WHERE SDATE = '2024-05-20' ORDER BY GYONO, TAISHAKU)"),
              "1:1:621/999:3300:300:20:100000010 1:2:999/621:3300:0::100000010 2:1:999/111:1300:0::100000010 "
              "2:2:111/999:1300:0::100000010 3:1:999/1131:2000:0::100000010 3:2:1131/999:2000:0::100000010");
    // All six rows of the compound entry share one voucher number.
    EXPECT_EQ(One(Db(), "SELECT COUNT(DISTINCT DENNO) FROM SIWAKE WHERE SDATE = '2024-05-20'"), "1");

    // Periods: written, generated from the months (a day past the month's end is its last day), adjustments.
    EXPECT_EQ(One(Db(),
                  "SELECT LIST(SDATE || ':' || KIKAN || ':' || DELFLG, ' ') FROM (SELECT DISTINCT SDATE, "
                  "KIKAN, DELFLG FROM SIWAKE "
                  "WHERE TEKIYOU IN ('月次', '整理', '四半期整理') OR DELFLG <> 0 ORDER BY SDATE, KIKAN)"),
              "2024-04-30:1:0 2024-06-30:4:0 2024-07-01:5:2 2025-03-31:15:0 2025-03-31:16:0");
    // Voucher numbers follow the dates.
    EXPECT_EQ(
        One(Db(), "SELECT COUNT(*) FROM SIWAKE A JOIN SIWAKE B ON A.DENNO < B.DENNO AND A.SDATE > B.SDATE"),
        "0");
}

// The settlement closes each temporary tax account against the compound-entry account and puts the
// difference on the payable account: 1191 - 390 = 801.
TEST_F(RendoAddDataTest, SettlesTheYearsConsumptionTaxSoTheTaxExcludedTrialBalanceClearsTheTaxAccounts) {
    // Received 100 + 91 + 1000; paid 50 + 300 + 20 + 20 + 10 less the 10 refunded (the deleted entry's tax
    // does not count).
    EXPECT_EQ(One(Db(), "SELECT LIST(TAISHAKU || ':' || KCODE || '/' || R_KCODE || ':' || CAST(KINGAKU AS "
                        "INTEGER), ' ') FROM "
                        "(SELECT * FROM SIWAKE WHERE TEKIYOU = '消費税の精算' ORDER BY GYONO, TAISHAKU)"),
              "1:221/999:1191 2:999/221:1191 1:999/145:390 2:145/999:390 1:999/217:801 2:217/999:801");
    // Every settlement row is written into period 16.
    EXPECT_EQ(One(Db(), "SELECT LIST(DISTINCT KIKAN) FROM SIWAKE WHERE TEKIYOU = '消費税の精算'"), "16");
    // For each line of the trial balance, the sum of the sixteen KAR period columns less the sum
    // of the sixteen KAS period columns.
    const std::string year =
        "(KAR01+KAR02+KAR03+KAR04+KAR05+KAR06+KAR07+KAR08+KAR09+KAR10+KAR11+KAR12+KAR13+KAR14+KAR15+KAR16)"
        " - "
        "(KAS01+KAS02+KAS03+KAS04+KAS05+KAS06+KAS07+KAS08+KAS09+KAS10+KAS11+KAS12+KAS13+KAS14+KAS15+KAS16)";
    // In the tax-excluded trial balance the two temporary tax accounts come to 0, and only the
    // payable account, 2100/2, keeps the 801 to pay.
    EXPECT_EQ(One(Db(), "SELECT LIST(GROUPM1 || '/' || SUBREC || '=' || CAST(" + year +
                            " AS INTEGER), ' ') FROM SP_SISANHYO_KESSAN(1, 0) "
                            "WHERE GROUPM1 IN ('1300', '2100')"),
              "1300/1=0 2100/1=0 2100/2=-801");
    // The sum over every line is 0, so the generated entries balance as a whole.
    EXPECT_EQ(One(Db(), "SELECT CAST(SUM(" + year + ") AS INTEGER) FROM SP_SISANHYO_KESSAN(1, 0)"), "0");
}

// ---------------------------------------------------------------------------------------------------
// Descriptions that are refused: the message names the file and the place, and nothing is left behind.

json BaseDescription() {
    // A minimal description that add-data accepts; each call parses it anew, so the change of one
    // case never reaches the next.
    return json::parse(R"json({
      "template": "none",
      "company": {"SHOUGOU": "不良データ", "KISHU": "2024-04-01"},
      "items": [{"rec": 101, "group": "1100", "subrec": 1}, {"rec": 102, "group": "4100", "subrec": 1}],
      "accounts": [{"code": "111", "name": "現金", "item": 101, "side": 1}, {"code": "411", "name": "売上高", "item": 102, "side": 3}],
      "systemAccounts": {"諸口": "111"},
      "journal": [{"date": "2024-05-01", "debit": "111", "credit": "411", "amount": 1000}]
    })json");
}

// One refused description: either a change applied to a fresh BaseDescription or a literal file
// text.
struct TBadCase {
    const char* name;
    std::function<void(json&)> change; // null: `text` is the file
    const char* text;
    // The text the error must start with after the file name and ": ", such as a key path or a
    // line and column.
    const char* place;   // expected right after "<file>: "
    const char* message; // expected in the message
};

// Each refused description must exit with 1, name its place and leave both the data folder and the
// data list exactly as before.
TEST(RendoBadDescriptionTest, NamesThePlaceAndLeavesNoHalfMadeDataSet) {
    test::TempTree tree;
    ASSERT_EQ(RunRendo(tree.Path(), {"init", tree.Sub("inst")}).code, 0);
    const std::string env = tree.Sub("inst/env.sh");
    const std::string systemDb = tree.Sub("inst/appdata/Quorvis/data/qvaccdef.fdb");
    tree.Write("good.json", BaseDescription().dump());
    // A good data set first takes slot 0001, so the refused cases run beside a data set that is
    // already there.
    ASSERT_EQ(RunRendo(tree.Path(), {"add-data", tree.Sub("good.json")}, env).code, 0);

    // A number beyond a double cannot come out of json dump, so a valid amount is written and its
    // nine characters, "987654321", are replaced in the text by 1e400.
    json huge = BaseDescription();
    huge["journal"][0]["amount"] = 987654321;
    std::string hugeText = huge.dump(2);
    hugeText.replace(hugeText.find("987654321"), 9, "1e400");
    // The texts of each case are kept as C strings; hugeText lives to the end of the test, so the
    // pointer taken from it stays valid through the loop.
    const std::vector<TBadCase> cases = {
        {"number beyond a double", nullptr, hugeText.c_str(), "journal[0].amount",
         "数値が大きすぎて読めません"},
        {"line break in a company name",
         [](json& d) { d["company"]["SHOUGOU"] = "山川\r\nEXPORTFILE=/tmp/x"; }, nullptr, "company.SHOUGOU",
         "改行やタブは書けません"},
        {"NUL in an account name", [](json& d) { d["accounts"][0]["name"] = std::string("現金\0預金", 10); },
         nullptr, "accounts[0].name", "制御文字 (U+0000)"},
        {"syntax", nullptr, "{\n  \"company\": {\n    \"SHOUGOU\": \"x\",,\n", "3行目 20文字目",
         "JSONの書き方が正しくありません"},
        {"duplicate key", nullptr, "{\"company\": {\"KISHU\": \"2024-04-01\", \"KISHU\": \"2024-05-01\"}}",
         "company.KISHU", "2回"},
        {"unknown key", [](json& d) { d["journal"][0]["ammount"] = 1; }, nullptr, "journal[0].ammount",
         "知らない項目です"},
        {"missing account", [](json& d) { d["journal"][0]["credit"] = "9999"; }, nullptr, "journal[0].credit",
         "「9999」は accounts にありません"},
        {"missing item", [](json& d) { d["accounts"][1]["item"] = 199; }, nullptr, "accounts[1]",
         "決算書項目 199 は items にありません"},
        {"unbalanced compound",
         [](json& d) {
             // Debits of 10 against credits of 9 make a compound entry that does not balance.
             d["journal"][0] =
                 json::parse(R"json({"date": "2024-05-01", "debits": [{"account": "111", "amount": 10}],
                                                         "credits": [{"account": "411", "amount": 9}]})json");
         },
         nullptr, "journal[0]", "一致しません"},
        {"date outside the year", [](json& d) { d["journal"][0]["date"] = "2025-04-01"; }, nullptr,
         "journal[0]", "会計期間"},
        {"period of another quarter", [](json& d) { d["journal"][0]["period"] = 8; }, nullptr, "journal[0]",
         "決算整理期間 4"},
        {"amount as a fraction", [](json& d) { d["journal"][0]["amount"] = 10.5; }, nullptr,
         "journal[0].amount", "金額は整数か"},
        {"duplicate account", [](json& d) { d["accounts"][1]["code"] = "111"; }, nullptr, "accounts[1]",
         "勘定科目コードが重複しています"},
        {"recurring amounts",
         [](json& d) {
             // Two months with one amount, which the message compares with the month count of 2.
             d["recurring"] = json::parse(
                 R"json([{"months": [1, 2], "amounts": [1], "debit": "111", "credit": "411"}])json");
         },
         nullptr, "recurring[0].amounts", "月の数 (2)"},
        {"unbalanced openings",
         [](json& d) { d["openingBalances"] = json::parse(R"json([{"account": "111", "amount": 5}])json"); },
         nullptr, "openingBalances", "一致しません"},
        {"unknown template", [](json& d) { d["template"] = "bank"; }, nullptr, "template",
         "雛形はありません"},
        // The next ones pass every check of the description and are refused by the columns of the new
        // database, after the slot has been taken.
        {"unknown company column", [](json& d) { d["company"]["NOSUCH"] = 1; }, nullptr, "company.NOSUCH",
         "ACCDEF1 に列 NOSUCH はありません"},
        {"text too long", [](json& d) { d["accounts"][0]["name"] = std::string(41, 'A'); }, nullptr,
         "accounts[0]", "長すぎます (40文字まで)"},
        {"character outside Shift_JIS", [](json& d) { d["items"][0]["name"] = "現金\xF0\x9F\x98\x80"; },
         nullptr, "items[0]", "Shift_JIS で書けない文字"},
        {"character outside Shift_JIS named in hex",
         [](json& d) { d["items"][0]["name"] = "現金\xF0\x9F\x98\x80"; }, nullptr, "items[0]", "U+1F600"},
        {"date of a company column", [](json& d) { d["company"]["KANSA_DATE"] = "2024-02-30"; }, nullptr,
         "company.KANSA_DATE", "日付として読めません"},
    };
    // The data list before any refused case, compared after each one.
    const auto before = Rows(systemDb, "SELECT REC, ENTTEXT FROM DATALIST ORDER BY REC");
    for (const TBadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A case with a change starts from a fresh base description; the others use their text as
        // it stands.
        std::string text = c.text ? c.text : "";
        if (c.change) {
            json d = BaseDescription();
            c.change(d);
            text = d.dump(2);
        }
        // Every case writes the same file name, so the expected place always starts with the same
        // path.
        const std::string file = tree.Write("bad.json", text);
        const TRun run = RunRendo(tree.Path(), {"add-data", file}, env);
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.err.find(file + ": " + c.place), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A refused description prints nothing to standard output: the folder is printed only when
        // a data set is made.
        EXPECT_EQ(run.out, "");

        // Even the cases refused after a slot has been taken must leave only the first data set's
        // folder and the system database.
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(tree.Sub("inst/appdata/Quorvis/data")))
            names.insert(e.path().filename());
        EXPECT_EQ(names, (std::set<std::string>{"0001", "qvaccdef.fdb"}));
        // The data list must match the snapshot row for row, so a slot taken and then given up
        // leaves no text behind.
        EXPECT_EQ(Rows(systemDb, "SELECT REC, ENTTEXT FROM DATALIST ORDER BY REC"), before);
    }
    // The slot refused data was offered to is taken by the next good data set.
    const TRun good = RunRendo(tree.Path(), {"add-data", tree.Sub("good.json")}, env);
    // Slot 0002 shows that no refused case kept a slot.
    EXPECT_EQ(good.out, tree.Sub("inst/appdata/Quorvis/data/0002") + "\n") << good.err;
}

TEST(RendoAddDataEnvironmentTest, WithoutAnInstallationSaysHowToMakeOne) {
    test::TempTree tree;
    // The tree stands in for the environment with no installation made in it.
    tree.UseAsEnvironment();
    tree.Write("d.json", BaseDescription().dump());
    const TRun run = RunRendo(tree.Path(), {"add-data", tree.Sub("d.json")});
    EXPECT_EQ(run.code, 1);
    // The message names the settings file that was looked for and not found.
    EXPECT_NE(run.err.find(tree.Sub("appdata/Quorvis/QvAcc.ini") + ": インストールが見つかりません"),
              std::string::npos)
        << run.err;
}

// The data places of a server installation named by "rendo place", and data sets added to them: only a
// named place has slots, a place is named once, and the refusals touch nothing.
TEST(RendoPlaceTest, NamesAPlaceOnceAndAddsDataSetsOnlyToNamedPlaces) {
    test::TempTree tree;
    // --server makes a server installation, whose system data sit under server/data/sys.
    ASSERT_EQ(RunRendo(tree.Path(), {"init", tree.Sub("inst"), "--server"}).code, 0);
    const std::string env = tree.Sub("inst/env.sh");
    // A place's folder is the system folder's path with two digits added, such as "sys03", beside
    // sys and not inside it.
    const std::string sys = tree.Sub("inst/server/data/sys");
    const std::string systemDb = JoinPath(sys, "qvaccdef.fdb");
    const std::string file = tree.Write("d.json", BaseDescription().dump());
    // The commands work through the installation's server; the checks below read the system database
    // with the embedded engine, which the running server would keep out.
    const auto served = [&](const std::vector<std::string>& args) {
        const TRun start = RunRendo(tree.Path(), {"server", "start", tree.Sub("inst")});
        EXPECT_EQ(start.code, 0) << start.err;
        const TRun run = RunRendo(tree.Path(), args, env);
        const TRun stop = RunRendo(tree.Path(), {"server", "stop", tree.Sub("inst")});
        EXPECT_EQ(stop.code, 0) << stop.err;
        return run;
    };

    // Each refusal with its expected exit code and the text its error must contain.
    struct Refusal {
        std::vector<std::string> args;
        int code;
        const char* message;
    } refusals[] = {
        {{"add-data", file, "--place", "3"}, 1, "データの場所 3 のデータリストに空き領域がありません"},
        {{"add-data", file, "--place"}, 2, "--place N"},
        {{"place", "0", "本社"}, 1, "1 から 99 の番号"},
        {{"place", "100", "本社"}, 1, "1 から 99 の番号"},
        {{"place", "3", "　 "}, 1, "名称が入力されていません。"},
        {{"place", "3", "あいうえおかきくけこさしすせそたちつてとな"}, 1, "20 文字まで"},
    };
    // The refusals run in turn, and after all of them nothing must have been made.
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.args[0] + " " + r.args[1]);
        const TRun run = served(r.args);
        EXPECT_EQ(run.code, r.code);
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
        // A refused command prints nothing to standard output.
        EXPECT_EQ(run.out, "");
    }
    // No refusal has left rows in DATALIST_EX or a folder for place 3.
    EXPECT_EQ(One(systemDb, "SELECT COUNT(*) FROM DATALIST_EX"), "0");
    EXPECT_FALSE(fs::exists(sys + "03"));

    // The name carries a full-width space before and a space after; it is stored trimmed as "第三",
    // as the check of NAME below shows.
    const TRun named = served({"place", "3", "　第三 "});
    ASSERT_EQ(named.code, 0) << named.err;
    // The command prints the new place's folder as its only line.
    EXPECT_EQ(named.out, sys + "03\n");
    EXPECT_TRUE(DirectoryExists(sys + "03"));
    // DATAPLACEMAN holds 100 rows after the first place is named.
    EXPECT_EQ(One(systemDb, "SELECT COUNT(*) FROM DATAPLACEMAN"), "100");
    EXPECT_EQ(One(systemDb, "SELECT NAME FROM DATAPLACEMAN WHERE REC=3"), "第三");
    // Naming the place makes its 120 slots for group 10000; the last one, 120, has the folder
    // "sys03/0120".
    EXPECT_EQ(One(systemDb, "SELECT COUNT(*) FROM DATALIST_EX WHERE DATAPLACEREC=3 AND GROUPID=10000"),
              "120");
    EXPECT_EQ(One(systemDb, "SELECT PASNAME FROM DATALIST_EX WHERE DATAPLACEREC=3 AND REC=120"),
              sys + "03/0120");
    // A place already named keeps its name; the refusal names the name it has.
    const TRun again = served({"place", "3", "別の名前"});
    EXPECT_EQ(again.code, 1);
    EXPECT_NE(again.err.find("既に「第三」の名前で使われています"), std::string::npos) << again.err;

    // The data set goes into the place's first slot; the standard place's list stays as it was.
    const TRun added = served({"add-data", file, "--place", "3"});
    // add-data with --place 3 takes the place's first slot and prints that slot's folder.
    ASSERT_EQ(added.code, 0) << added.err;
    EXPECT_EQ(added.out, sys + "03/0001\n");
    EXPECT_TRUE(FileExists(sys + "03/0001/qvacc.fdb"));
    EXPECT_NE(One(systemDb, "SELECT ENTTEXT FROM DATALIST_EX WHERE DATAPLACEREC=3 AND REC=1"), "");
    // The standard place's data list stays empty, as it was.
    EXPECT_EQ(One(systemDb, "SELECT COUNT(*) FROM DATALIST WHERE ENTTEXT<>''"), "0");
    std::set<std::string> names;
    // Only the slot's folder is in the place's folder after add-data.
    for (const auto& e : fs::directory_iterator(sys + "03"))
        names.insert(e.path().filename());
    EXPECT_EQ(names, (std::set<std::string>{"0001"})); // no working folder left beside the slot

    // A local installation has no data places.
    ASSERT_EQ(RunRendo(tree.Path(), {"init", tree.Sub("local")}).code, 0);
    // The place command is refused on a local installation made in the same tree.
    const TRun local = RunRendo(tree.Path(), {"place", "3", "第三"}, tree.Sub("local/env.sh"));
    EXPECT_EQ(local.code, 1);
    EXPECT_NE(local.err.find("サーバーのインストールにだけ"), std::string::npos) << local.err;
}

// What a description says beyond the user database's tables: the link settings of the whole-company
// row, an operator's settings in the system database, and the year-end adjustment of a shortened year.
TEST(RendoDescriptionTest, KeepsLinkSettingsOperatorSettingsAndTheShortenedYearsYearEnd) {
    // A shortened year from October to March, with one entry in November and a year-end adjustment
    // on the last day.
    test::TempTree tree;
    ASSERT_EQ(RunRendo(tree.Path(), {"init", tree.Sub("inst")}).code, 0);
    const std::string env = tree.Sub("inst/env.sh");
    json d = BaseDescription();
    d["company"]["KISHU"] = "2024-10-01";
    d["company"]["KIMATU"] = "2025-03-31";
    d["journal"] = json::parse(R"json([
      {"date": "2024-11-01", "debit": "111", "credit": "411", "amount": 1000},
      {"date": "2025-03-31", "period": 16, "text": "期末整理", "debit": "111", "credit": "411", "amount": 300}])json");
    d["linkSettings"] = json::parse(
        R"json({"HJ_株主資本等変動計算書": {"SakuseiKubun": 1, "HJ21_Kamoku_33401": "繰越利益剰余金"},
                                             "その他": {"キー": "値"}})json");
    d["operatorSettings"] = json::parse(
        R"json([{"operator": 10, "code": "決算書手形相殺区分", "type": "整数", "value": "1"}])json");
    tree.Write("short.json", d.dump());
    const TRun run = RunRendo(tree.Path(), {"add-data", tree.Sub("short.json")}, env);
    ASSERT_EQ(run.code, 0) << run.err;
    // The first output line is the new data set's folder; the database file is inside it.
    const std::string db = run.out.substr(0, run.out.find('\n')) + "/qvacc.fdb";

    // November is period 2 of a year that starts in October, and the adjustment entry keeps its
    // written period 16.
    EXPECT_EQ(One(db, "SELECT LIST(KIKAN, ',') FROM (SELECT DISTINCT KIKAN FROM SIWAKE ORDER BY KIKAN)"),
              "2,16");
    // XSTR7 is read as raw bytes so its CP932 encoding can be compared directly.
    TFbDatabase user;
    test::OpenAsDbUser(user, db);
    TFbTransaction tr(user);
    tr.StartTransaction();
    TFbQuery q(tr);
    // The whole-company row has the code of one space.
    q.SetSQL("SELECT XSTR7 FROM SISETUMST WHERE SCODE = ' '");
    q.Open();
    ASSERT_FALSE(q.Eof());
    // The link settings become an INI text with CRLF line ends, one section per key of
    // linkSettings, in the order of the description.
    EXPECT_EQ(q.FieldByName("XSTR7").AsBytes(),
              ToCp932("[HJ_株主資本等変動計算書]\r\nSakuseiKubun=1\r\nHJ21_Kamoku_33401=繰越利益剰余金\r\n"
                      "[その他]\r\nキー=値\r\n"));
    q.Close();
    tr.Commit();
    user.Close();
    // The operator setting goes into the system database's SYSREG under the operator's full code
    // 100000010.
    EXPECT_EQ(Rows(tree.Sub("inst/appdata/Quorvis/data/qvaccdef.fdb"),
                   "SELECT OPCODE, STYPE, STEXT FROM SYSREG WHERE SCODE = '決算書手形相殺区分'"),
              (std::vector<TRow>{{{"OPCODE", "100000010"}, {"STYPE", "整数"}, {"STEXT", "1"}}}));

    // Period 16 belongs to the year's last month only.
    d["journal"][1]["date"] = "2025-02-28";
    // Moving the period 16 entry to February makes the description invalid.
    tree.Write("early.json", d.dump());
    const TRun early = RunRendo(tree.Path(), {"add-data", tree.Sub("early.json")}, env);
    EXPECT_EQ(early.code, 1);
    // Counting periods from October (October 1, November 2, December 3, 4 that quarter's
    // adjustment, January 5), February 28 may only be period 6 or period 8, the adjustment of its
    // quarter.
    EXPECT_NE(early.err.find("journal[1]: 日付 2025-02-28 の期間は 6 か、その四半期の決算整理期間 8 です (16 "
                             "になっています)。"),
              std::string::npos)
        << early.err;
}

// Without "template", the data type chooses the standard chart: the corporation chart by default
// and the medical chart for DATATYPE 3.
TEST(RendoTemplateTest, TheDataTypeChoosesTheStandardChartAndTheDescriptionReplacesItsEntries) {
    test::TempTree tree;
    ASSERT_EQ(RunRendo(tree.Path(), {"init", tree.Sub("inst")}).code, 0);
    const std::string env = tree.Sub("inst/env.sh");
    // The company object appears twice in this first file, so the tool must refuse it even though
    // both copies agree.
    tree.Write("corp.json", R"json({
      "company": {"SHOUGOU": "雛形商事", "KISHU": "2024-01-01"},
      "accounts": [{"code": "111", "name": "小口現金", "item": 101, "side": 1},
                   {"code": "115", "name": "別段預金", "item": 101, "side": 1}],
      "company": {"SHOUGOU": "雛形商事", "KISHU": "2024-01-01"}
    })json");
    // (a key written twice is refused even when both values agree)
    EXPECT_EQ(RunRendo(tree.Path(), {"add-data", tree.Sub("corp.json")}, env).code, 1);
    // The same description with company written once, and with closing day 20.
    tree.Write("corp.json", R"json({
      "company": {"SHOUGOU": "雛形商事", "KISHU": "2024-01-01", "SIME": 20},
      "accounts": [{"code": "111", "name": "小口現金", "item": 101, "side": 1},
                   {"code": "115", "name": "別段預金", "item": 101, "side": 1}]
    })json");
    // DATATYPE 3 picks the medical chart; the description adds no accounts of its own.
    tree.Write("clinic.json",
               R"json({"company": {"SHOUGOU": "雛形クリニック", "KISHU": "2024-04-01", "DATATYPE": 3}})json");
    // The corporation takes slot 0001 and the clinic slot 0002, in the order they are added.
    ASSERT_EQ(RunRendo(tree.Path(), {"add-data", tree.Sub("corp.json")}, env).code, 0);
    const TRun clinicRun = RunRendo(tree.Path(), {"add-data", tree.Sub("clinic.json")}, env);
    ASSERT_EQ(clinicRun.code, 0) << clinicRun.err;
    const std::string corp = tree.Sub("inst/appdata/Quorvis/data/0001/qvacc.fdb");
    const std::string clinic = tree.Sub("inst/appdata/Quorvis/data/0002/qvacc.fdb");

    // The corporation chart, with the description's account replacing the template's one and a new one added.
    EXPECT_EQ(One(corp, "SELECT LIST(KCODE || ':' || KNAME || ':' || KANA, ' ') FROM "
                        "(SELECT * FROM KAMOKUMST WHERE EXT1_KS = 101 ORDER BY KCODE)"),
              "111:小口現金: 112:当座預金:ﾄｳｻﾞﾖｷﾝ 113:普通預金:ﾌﾂｳﾖｷﾝ 114:定期預金:ﾃｲｷﾖｷﾝ 115:別段預金:");
    // In the corporation chart, 3340 sits at row 46 and 8400 at row 45, both with MB_JIGYOU 0;
    // 5688 gives no row here.
    EXPECT_EQ(Rows(corp, "SELECT ARRAYNUM, MB_JIGYOU FROM ACCTOTALNAME WHERE KGROUP IN ('3340', '5688', "
                         "'8400') ORDER BY KGROUP"),
              (std::vector<TRow>{{{"ARRAYNUM", "46"}, {"MB_JIGYOU", "0"}},
                                 {{"ARRAYNUM", "45"}, {"MB_JIGYOU", "0"}}}));
    // The corporation chart's brought-forward profit account is 334.
    EXPECT_EQ(One(corp, "SELECT KCODE FROM ACCDEF2 WHERE KNAME = '繰越利益剰余金'"), "334");
    // The template's company settings lie under the description's, and the year follows the closing day.
    EXPECT_EQ(
        One(corp, "SELECT DATATYPE || ':' || SIME || ':' || KIMATU || ':' || GENKA_HWORD3 FROM ACCDEF1"),
        "1:20:2024-12-20:材料費");

    // The medical chart: totals for the whole corporation at their rows, the brought-forward profit account.
    EXPECT_EQ(Rows(clinic, "SELECT KGROUP, PLUSNAME, MB_JIGYOU FROM ACCTOTALNAME WHERE ARRAYNUM IN (19, 49) "
                           "ORDER BY ARRAYNUM"),
              (std::vector<TRow>{{{"KGROUP", "3470"}, {"PLUSNAME", "当期未処分利益"}, {"MB_JIGYOU", "31"}},
                                 {{"KGROUP", "9280"}, {"PLUSNAME", "当期純利益"}, {"MB_JIGYOU", "31"}}}));
    // The medical chart's brought-forward profit account is 931, under group 9300.
    EXPECT_EQ(One(clinic,
                  "SELECT K.KCODE || ':' || E.KGROUP FROM ACCDEF2 A JOIN KAMOKUMST K ON K.KCODE = A.KCODE "
                  "JOIN EXTERKS E ON E.REC = K.EXT1_KS WHERE A.KNAME = '前期繰越利益'"),
              "931:9300");
    // The medical chart has no account under the corporation's brought-forward name.
    EXPECT_EQ(One(clinic, "SELECT COUNT(*) FROM ACCDEF2 WHERE KNAME = '繰越利益剰余金'"), "0");
    // The medical template writes "無" for the report setting "基金", where the small data set's
    // description wrote "有".
    EXPECT_EQ(One(clinic, "SELECT MDTEXT1 FROM MSD_HOUKOKU WHERE MDGROUP = '法人概要' AND MDCODE = '基金'"),
              "無");
    // The template gives the clinic one facility level and "理事長" as the first officer title.
    EXPECT_EQ(One(clinic, "SELECT DATATYPE || ':' || SITEN || ':' || YAKUMEI1 FROM ACCDEF1"), "3:1:理事長");
}

// ---------------------------------------------------------------------------------------------------

TEST(RendoIncludedTaxTest, RoundsTheTaxContainedInAnAmountByTheCompanysRule) {
    // Each case gives the tax-included amount, the rate, the rounding mode and the expected tax in
    // whole yen.
    struct {
        const char* amount; // including tax
        const char* rate;
        // 1005 at 10% contains 1005 * 10 / 110 = 91.36, which gives 91 in modes 0 and 1 and 92 in
        // mode 2; a negative amount rounds the same way in size, so -115.5 gives -11 in mode 1.
        int mode; // 0 toward zero, 1 half away from zero, 2 away from zero when a fraction is left
        int64_t tax;
    } cases[] = {
        {"1100", "10", 0, 100},   {"1100", "10", 2, 100}, // exact: no rounding in any mode
        {"1005", "10", 0, 91},    {"1005", "10", 1, 91},
        {"1005", "10", 2, 92},                            // 91.36
        {"1106", "10", 0, 100},   {"1106", "10", 1, 101}, // 100.54
        {"115.5", "10", 0, 10},   {"115.5", "10", 1, 11},
        {"115.5", "10", 2, 11}, // exactly 10.5
        {"-115.5", "10", 0, -10}, {"-115.5", "10", 1, -11},
        {"-1005", "10", 2, -92}, // away from zero below 0 too
        {"108", "8", 1, 8},       {"100", "8", 1, 7},
        {"100", "8", 2, 8},                                               // 7.41 at the reduced rate
        {"1000", "0", 2, 0},      {"999999999999", "10", 0, 90909090909}, // no overflow on large amounts
    };
    // Each amount and rate is parsed from its text, and the expected tax is compared as a
    // whole-yen amount.
    for (const auto& c : cases) {
        EXPECT_EQ(rendo::IncludedTax(Currency::Parse(c.amount), Currency::Parse(c.rate), c.mode),
                  Currency::FromYen(c.tax))
            << c.amount << " at " << c.rate << "% mode " << c.mode;
    }
}

// ---------------------------------------------------------------------------------------------------

TEST(RendoDemoTest, MakesTheInstallationWithAManufacturerAndAMedicalCorporationOverAFullYear) {
    // The demo command makes the installation and two data sets in one run.
    test::TempTree tree;
    const std::string dir = tree.Sub("demo");
    const TRun run = RunRendo(tree.Path(), {"demo", dir});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string data = dir + "/appdata/Quorvis/data";
    // The output lists the installation folder, then the two data sets' folders in slot order.
    EXPECT_EQ(run.out, dir + "\n" + data + "/0001\n" + data + "/0002\n");
    EXPECT_TRUE(FileExists(dir + "/env.sh"));

    // The manufacturer is slot 0001 and the medical corporation slot 0002.
    const std::string maker = data + "/0001/qvacc.fdb", clinic = data + "/0002/qvacc.fdb";
    EXPECT_EQ(Rows(maker, "SELECT DATATYPE, CODETYPE, SHOUGOU, NENDO, KISHU, KIMATU FROM ACCDEF1"),
              (std::vector<TRow>{{{"DATATYPE", "1"},
                                  {"CODETYPE", "1"},
                                  {"SHOUGOU", "株式会社ミナト精工"},
                                  {"NENDO", "15"},
                                  {"KISHU", "2024/04/01"},
                                  {"KIMATU", "2025/03/31"}}}));
    EXPECT_EQ(Rows(clinic, "SELECT DATATYPE, CODETYPE, SHOUGOU, NENDO, SITEN FROM ACCDEF1"),
              (std::vector<TRow>{{{"DATATYPE", "3"},
                                  {"CODETYPE", "1"},
                                  {"SHOUGOU", "医療法人社団翠光会"},
                                  {"NENDO", "20"},
                                  {"SITEN", "1"}}}));
    // Each DATALIST entry's text joins the short name and the fiscal term, such as "第15期" for
    // NENDO 15.
    EXPECT_EQ(One(data + "/qvaccdef.fdb", "SELECT LIST(REC || ':' || ENTTEXT, ' ') FROM (SELECT * FROM "
                                          "DATALIST WHERE ENTTEXT <> '' ORDER BY REC)"),
              "1:ミナト精工 第15期 2:翠光会 第20期");

    // The same sixteen-period difference as in the tax settlement test.
    const std::string year =
        "(KAR01+KAR02+KAR03+KAR04+KAR05+KAR06+KAR07+KAR08+KAR09+KAR10+KAR11+KAR12+KAR13+KAR14+KAR15+KAR16)"
        " - "
        "(KAS01+KAS02+KAS03+KAS04+KAS05+KAS06+KAS07+KAS08+KAS09+KAS10+KAS11+KAS12+KAS13+KAS14+KAS15+KAS16)";
    // Both data sets must pass the same checks.
    for (const std::string& db : {maker, clinic}) {
        SCOPED_TRACE(db);
        // Every month of the year has entries, and so do the adjustment periods.
        EXPECT_EQ(One(db, "SELECT LIST(KIKAN, ',') FROM (SELECT DISTINCT KIKAN FROM SIWAKE WHERE DELFLG = 0 "
                          "ORDER BY KIKAN)"),
                  "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16");
        // Each journal entry balances, in both tax treatments.
        for (const char* procedure : {"SP_SISANHYO_KESSAN(0, 0)", "SP_SISANHYO_KESSAN(1, 0)",
                                      "SP_SISETUHIKAKU_SISANHYO('', '', 0, 0, 0)"})
            EXPECT_EQ(One(db, "SELECT CAST(SUM(" + year + ") AS INTEGER) FROM " + std::string(procedure)),
                      "0")
                << procedure;
        // Opening balances balance by side.
        EXPECT_EQ(One(db, "SELECT CAST(SUM(IIF(K.TAISHAKU IN (1, 4), Z.KAISIZAN, -Z.KAISIZAN)) AS INTEGER) "
                          "FROM KAMOKUZAN Z "
                          "JOIN KAMOKUMST K ON K.KCODE = Z.KCODE"),
                  "0");
    }
    // The manufacturer keeps its books without tax: the settlement empties both temporary tax accounts.
    EXPECT_EQ(One(maker, "SELECT LIST(CAST(" + year +
                             " AS INTEGER)) FROM SP_SISANHYO_KESSAN(1, 0) S "
                             "JOIN ACCDEF2 A ON A.KNAME IN ('仮受消費税', '仮払消費税') JOIN KAMOKUMST K ON "
                             "K.KCODE = A.KCODE AND K.EXT1_KS = S.MSTREC"),
              "0,0");
    // What the statements read: cost report accounts, net-assets changes, notes for the link, facilities and
    // officers.
    EXPECT_EQ(One(maker,
                  "SELECT COUNT(DISTINCT E.KGROUP) FROM SIWAKE S JOIN KAMOKUMST K ON K.KCODE = S.KCODE "
                  "JOIN EXTERKS E ON E.REC = K.EXT1_KS WHERE E.KGROUP BETWEEN '5500' AND '5820'"),
              "8");
    // The manufacturer keeps eight rows of net-assets changes.
    EXPECT_EQ(One(maker, "SELECT COUNT(*) FROM KES_HENDOUKAMOKU"), "8");
    // The notes template setting tells which notes template the statements take.
    EXPECT_EQ(
        One(maker,
            "SELECT ATEXT FROM ACCREG WHERE AGROUP = '法人決算書' AND ACODE = '個別注記表テンプレート'"),
        "匠星連動");
    // The clinic's facilities 00, 01 and 02 with their MB_JIGYOU values; the whole-company row is
    // excluded by the condition on SCODE.
    EXPECT_EQ(One(clinic, "SELECT LIST(TRIM(SCODE) || ':' || MB_JIGYOU, ' ') FROM (SELECT * FROM SISETUMST "
                          "WHERE SCODE <> '' ORDER BY SCODE)"),
              "00:0 01:8 02:4");
    // The clinic's first officer is stored in the settings rows that the statements read.
    EXPECT_EQ(One(clinic, "SELECT ATEXT FROM ACCREG WHERE AGROUP = '決算書' AND ACODE = '理事１'"),
              "翠川 光一");
    // Like the clinic template above, the demo clinic keeps 931 as its brought-forward profit
    // account.
    EXPECT_EQ(One(clinic, "SELECT KCODE FROM ACCDEF2 WHERE KNAME = '前期繰越利益'"), "931");
}

// ---------------------------------------------------------------------------------------------------
// rendo export on the demo installation: the data set's status checked and refused as the wizard does
// it, the in-use mark while an export runs, exports stopped by a signal, and exports running at once.

class RendoExportTest : public ::testing::Test {
protected:
    // The suite shares one demo installation and one temporary folder, made before any test runs.
    static void SetUpTestSuite() {
        tree = new test::TempTree;
        ForceDirectories(tree->Sub("temp"));
        // The classic engine root is made before the demo and is later passed to every export
        // through the FIREBIRD variable.
        classicRoot = new std::string(test::MakeClassicEngineRoot(tree->Path()));
        const TRun demo = RunRendo(tree->Path(), {"demo", tree->Sub("demo")});
        ASSERT_EQ(demo.code, 0) << demo.err;
    }
    // The suite-wide objects are deleted in TearDownTestSuite.
    static void TearDownTestSuite() {
        delete classicRoot;
        delete tree;
    }

    // Data set folders by slot name, such as "0001" for the manufacturer.
    static std::string Data(const char* slot) { return tree->Sub("demo/appdata/Quorvis/data/") + slot; }
    static std::string Env() { return tree->Sub("demo/env.sh"); }
    // The information file the data selection reads the status from.
    static int Status(const std::string& folder) {
        // -1 stands for a missing STATUS key, which no test expects.
        return TIniFile(folder + "/qvacc.ini").ReadInteger("DATASTS", "STATUS", -1);
    }
    // Status 1 clears the operator (code 0, empty name); any other status names operator
    // 100000011, "経理 花子", whose name the refusal texts must show.
    static void SetStatus(const std::string& folder, int status) {
        TIniFile ini(folder + "/qvacc.ini");
        ini.WriteInteger("DATASTS", "STATUS", status);
        ini.WriteInteger("DATASTS", "OPCODE", status == 1 ? 0 : 100000011);
        ini.WriteString("DATASTS", "OPERATOR", status == 1 ? "" : "経理 花子");
        ini.Save();
    }
    // The command line runs through the installation's env.sh, so the export finds the
    // installation as a user's shell would.
    static std::vector<std::string> ExportArgs(const std::string& folder, const std::string& out) {
        std::vector<std::string> argv{test::RendoPath(), "export", folder, "--out", out, "--operator", "10"};
        return test::ThroughEnvFile(Env(), argv);
    }
    // The environment of every export: the operator's password, a private temporary folder, and the
    // embedded engine in the mode that lets exports run at once.
    static std::vector<std::pair<std::string, std::string>> ExportEnv() {
        // Each run of the export gets the operator's password, the suite's temporary folder and
        // the engine root from SetUpTestSuite.
        return {{"SHOSEI_PASSWORD", "demo"}, {"TEMP", tree->Sub("temp")}, {"FIREBIRD", *classicRoot}};
    }
    // The counter gives every run its own name for RunProcess.
    static TRun Export(const std::string& folder, const std::string& out) {
        static int serial = 0;
        return test::RunProcess(tree->Path(), "export" + std::to_string(++serial), ExportArgs(folder, out),
                                ExportEnv());
    }
    // The working files of the link settings left in the temporary folder.
    static std::vector<std::string> WorkingFilesLeft() {
        // Lists the files in the temporary folder whose names start with "SsRendo".
        std::vector<std::string> left;
        for (const auto& e : fs::directory_iterator(tree->Sub("temp")))
            if (e.path().filename().string().starts_with("SsRendo")) left.push_back(e.path().filename());
        return left;
    }

    // The link settings kept in the data set's whole-company row, as text.
    static std::string StoredLinkSettings(const std::string& folder) {
        // Opens the data set's database only for this read and closes it before returning, so no
        // connection stays open while the next export runs.
        TFbDatabase db;
        test::OpenAsDbUser(db, folder + "/qvacc.fdb");
        TFbTransaction tr(db);
        tr.StartTransaction();
        TFbQuery q(tr);
        q.SetSQL("SELECT XSTR7 FROM SISETUMST WHERE SCODE = ' '");
        q.Open();
        // With no whole-company row the settings read as an empty text.
        const std::string bytes = q.Eof() ? std::string() : q.FieldByName("XSTR7").AsBytes();
        q.Close();
        tr.Commit();
        db.Close();
        // The stored bytes are CP932 and are turned back into text for the checks.
        return FromCp932(bytes);
    }

    // Suite-wide objects, made in SetUpTestSuite and deleted in TearDownTestSuite.
    static test::TempTree* tree;
    static std::string* classicRoot;
};
test::TempTree* RendoExportTest::tree = nullptr;
std::string* RendoExportTest::classicRoot = nullptr;

// The export marks the data set in use while it runs; afterwards the status must be 1 again and
// the operator name empty.
TEST_F(RendoExportTest, FreesTheDataSetAndItsWorkingFileAfterwards) {
    const std::string maker = Data("0001");
    // The demo leaves the data set free, with status 1.
    ASSERT_EQ(Status(maker), 1);
    const TRun run = Export(maker, tree->Sub("maker.xml"));
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(Status(maker), 1);
    EXPECT_EQ(TIniFile(maker + "/qvacc.ini").ReadString("DATASTS", "OPERATOR"), "");
    // No link-settings working file is left in the temporary folder.
    EXPECT_EQ(WorkingFilesLeft(), std::vector<std::string>{});
}

// Damaged, locked or in use elsewhere: refused with the data selection's texts, no file, and the mark
// left as it was.
TEST_F(RendoExportTest, RefusesADataSetTheDataSelectionWouldRefuse) {
    // Each status is written into the information file before the export is run.
    const std::string maker = Data("0001");
    const struct {
        int status;
        const char* text;
    } cases[] = {
        {10, "このデータは、破損のため処理が行えません。"},
        {3, "このデータは、データロック中のため処理が行えません。"},
        {2, "このデータは、使用中のため処理が行えません。\n"
            "前回、異常終了した場合は情報ボタンを押してデータの状態をクリアして下さい。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        // Writes the status together with the operator whose name the refusal must show.
        SetStatus(maker, c.status);
        const std::string out = tree->Sub("refused.xml");
        const TRun run = Export(maker, out);
        EXPECT_EQ(run.code, 2);
        // The refusal begins like the data selection's status dialog: a title, the folder heading
        // and the folder indented by a full-width space.
        EXPECT_NE(run.err.find("選択データの状態\n【データフォルダ】\n　" + maker), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("【オペレータ名】\n　経理 花子"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.text), std::string::npos) << run.err;
        // A refused export writes no output file.
        EXPECT_FALSE(FileExists(out));
        // The refusal leaves the status as the test wrote it.
        EXPECT_EQ(Status(maker), c.status);
    }
    // The data set is freed again, so the export works and the later tests find status 1.
    SetStatus(maker, 1);
    EXPECT_EQ(Export(maker, tree->Sub("again.xml")).code, 0);
}

// Two exports at once, each with its own working file of the link settings: both files are made, and
// each data set keeps its own settings.
TEST_F(RendoExportTest, ExportsRunningAtOnceShareNoWorkingFile) {
    // The two exports read two different data sets.
    const std::string maker = Data("0001"), clinic = Data("0002");
    // Both processes are started before either is waited for, so the two exports run at the same
    // time.
    const test::TStartedProcess a =
        test::StartProcess(tree->Path(), "together-a", ExportArgs(maker, tree->Sub("a.xml")), ExportEnv());
    const test::TStartedProcess b =
        test::StartProcess(tree->Path(), "together-b", ExportArgs(clinic, tree->Sub("b.xml")), ExportEnv());
    // Both runs must end with exit 0.
    const TRun ra = a.Wait(), rb = b.Wait();
    ASSERT_EQ(ra.code, 0) << ra.err;
    ASSERT_EQ(rb.code, 0) << rb.err;
    EXPECT_EQ(WorkingFilesLeft(), std::vector<std::string>{});
    // The manufacturer's statement takes the default assignments; the medical corporation has none.
    const std::string makerSettings = StoredLinkSettings(maker);
    // The manufacturer's settings hold SakuseiKubun 1 and the assignment to 資本金 among their lines.
    EXPECT_NE(makerSettings.find("SakuseiKubun=1\r\nHJ21_Kamoku_31001=資本金\r\n"), std::string::npos)
        << makerSettings;
    // The medical corporation's stored settings are only SakuseiKubun 0 under the one section.
    EXPECT_EQ(StoredLinkSettings(clinic), "[HJ_株主資本等変動計算書]\r\nSakuseiKubun=0\r\n");
    for (const std::string& folder : {maker, clinic})
        EXPECT_EQ(Status(folder), 1) << folder;
}

// SIGTERM or SIGINT while the export runs: the work stops, the connections close, the in-use mark is
// reset and the exit code is 2; the next export runs as usual.
TEST_F(RendoExportTest, AStopSignalEndsTheExportInOrder) {
    // The manufacturer's export takes a moment after the data set is marked in use: long enough for the
    // signal to arrive while it works.
    const std::string folder = Data("0001");
    // The same run is repeated once for SIGTERM and once for SIGINT.
    for (const auto& [signal, name] : {std::pair{SIGTERM, "SIGTERM"}, std::pair{SIGINT, "SIGINT"}}) {
        SCOPED_TRACE(name);
        const std::string out = tree->Sub(std::string("stopped-") + name + ".xml");
        // The export is started and not waited for, so the signal can reach it while it runs.
        const test::TStartedProcess p = test::StartProcess(tree->Path(), std::string("stopped-") + name,
                                                           ExportArgs(folder, out), ExportEnv());
        // The signal comes once the export has marked the data set in use.
        while (Status(folder) != 2 && ::waitpid(p.pid, nullptr, WNOHANG) == 0)
            ::usleep(1000);
        ::kill(p.pid, signal);
        // Wait gives the exit code and error text of the stopped export.
        const TRun run = p.Wait();
        // A stopped export ends with exit 2 and names the signal in its message.
        EXPECT_EQ(run.code, 2) << run.err;
        EXPECT_NE(run.err.find(std::string(name) + " を受けたため、処理を中断しました。"), std::string::npos)
            << run.err;
        // The in-use mark is reset to 1 by the stopped process itself.
        EXPECT_EQ(Status(folder), 1);
        EXPECT_EQ(WorkingFilesLeft(), std::vector<std::string>{});
        // Nobody stays attached: the next export opens the data set and makes its file.
        const TRun next = Export(folder, tree->Sub("after-stop.xml"));
        // A later export opens the same data set and finishes with exit 0.
        EXPECT_EQ(next.code, 0) << next.err;
    }
}

// A database whose records fail the engine's consistency check: the fatal failure is told and the
// export ends in order (exit 2, the in-use mark reset, nothing left behind), never by a signal the
// process sends itself. Repeated, as the crash it replaces came only now and then.
TEST_F(RendoExportTest, ADamagedDatabaseEndsTheExportInOrder) {
    // A copy under slot 0099 is damaged, so the manufacturer's data set in 0001 stays whole for
    // the other tests.
    const std::string folder = tree->Sub("demo/appdata/Quorvis/data/0099");
    fs::copy(Data("0001"), folder, fs::copy_options::recursive);
    DamageUserRecords(folder + "/qvacc.fdb");
    // The same damaged database is exported three times, and each run must end the same way.
    for (int run = 0; run < 3; ++run) {
        const TRun done = Export(folder, tree->Sub("damaged.xml"));
        EXPECT_EQ(done.code, 2) << done.err;
        // The error names the engine's consistency check and then the tool's message of a failure
        // it cannot continue from.
        EXPECT_NE(done.err.find("一貫性チェック"), std::string::npos) << done.err;
        EXPECT_NE(done.err.find("rendo export: 続行できないエラーのため、処理を中断しました。"),
                  std::string::npos)
            << done.err;
        // Each run resets the mark, leaves no working file and writes no output file.
        EXPECT_EQ(Status(folder), 1);
        EXPECT_EQ(WorkingFilesLeft(), std::vector<std::string>{});
        EXPECT_FALSE(fs::exists(tree->Sub("damaged.xml")));
    }
}

} // namespace
} // namespace shosei
