// The intermediate file end to end: small data sets made with `rendo add-data`, exported with
// `rendo export` as separate processes against real embedded databases, and compared byte for byte
// with files whose figures were worked out by hand from the journals (see README.md and the
// *.figures.md files beside the descriptions).
#include "core/Cp932.h"
#include "db/FbDatabase.h"
#include "db/FbQuery.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "support/ProcessRun.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace shosei {
namespace {

const std::string kFixtures = SHOSEI_E2E_DIR;

using TRun = test::TProcessRun;

// Runs rendo the way a script does: ". env.sh" first, then the program with the operator's password
// and an answer file for the message boxes in its environment.
TRun RunRendo(const std::string& work, const std::string& envFile, const std::vector<std::string>& args,
              const std::string& boxFile) {
    static int serial = 0;
    std::vector<std::string> argv{SHOSEI_RENDO_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    if (!envFile.empty()) argv = test::ThroughEnvFile(envFile, argv);
    return test::RunProcess(work, "run" + std::to_string(++serial), argv,
                            {{"SHOSEI_PASSWORD", "demo"}, {"SHOSEI_UNATTENDED", boxFile}});
}

std::string FixtureText(const std::string& name) {
    std::string text;
    if (!ReadWholeFile(JoinPath(kFixtures, name), text)) ADD_FAILURE() << "fixture missing: " << name;
    return text;
}

// Runs one statement on a database of the installation.
void Execute(const std::string& database, const std::string& sql,
             const std::function<void(TFbQuery&)>& bind = {}) {
    TFbDatabase db;
    db.DatabaseName = database;
    db.Params = {"user_name=ORVEN", "password=tulvim", "lc_ctype=SJIS_0208"};
    db.Open();
    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL(sql);
    if (bind) bind(q);
    q.ExecSQL();
    tr.Commit();
    db.Close();
}

// One installation for the whole run: `rendo init` with the demo operator, whose settings offset the
// discounted and endorsed notes against the notes receivable. Data sets are made on first use.
class TInstallation {
public:
    static TInstallation& Get() {
        static TInstallation installation;
        return installation;
    }

    const std::string& Work() const { return work_; }
    const std::string& EnvFile() const { return envFile_; }
    std::string BoxFile() const { return JoinPath(work_, "boxes.txt"); }

    TRun Rendo(const std::vector<std::string>& args) { return RunRendo(work_, envFile_, args, BoxFile()); }

    // The data folder made from tests/e2e/<name>.json.
    std::string DataFolder(const std::string& name) {
        auto found = folders_.find(name);
        if (found != folders_.end()) return found->second;
        const TRun run = Rendo({"add-data", JoinPath(kFixtures, name + ".json")});
        EXPECT_EQ(run.code, 0) << run.err;
        std::string folder = run.out.substr(0, run.out.find('\n'));
        folders_[name] = folder;
        return folder;
    }

    // Keeps the link settings tests/e2e/<ini> in the data set, as the wizard stores them: the whole
    // "SsRendo.ini" in CP932 with CR LF line ends.
    void StoreLinkSettings(const std::string& folder, const std::string& ini) {
        std::string text;
        for (char c : FixtureText(ini)) {
            if (c == '\n') text += '\r';
            text += c;
        }
        const std::string bytes = ToCp932(text);
        Execute(JoinPath(folder, "qvacc.fdb"), "UPDATE SISETUMST SET XSTR7=:XSTR7 WHERE SCODE=' '",
                [&](TFbQuery& q) { q.ParamByName("XSTR7").SetBytes(bytes); });
    }

private:
    TInstallation() {
        work_ = tree_.Sub("work");
        ForceDirectories(work_);
        const std::string dir = tree_.Sub("inst");
        const TRun init = RunRendo(work_, "", {"init", dir}, BoxFile());
        EXPECT_EQ(init.code, 0) << init.err;
        envFile_ = JoinPath(dir, "env.sh");
        // The operator setting of the closing statements: notes offset (決算書手形相殺区分 = 1) for
        // the demo operator (group 10000, login 10).
        Execute(
            JoinPath(dir, "appdata/Quorvis/data/qvaccdef.fdb"),
            "INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(100000010,'決算書手形相殺区分','整数','1')");
    }

    test::TempTree tree_;
    std::string work_, envFile_;
    std::map<std::string, std::string> folders_;
};

// ---------------------------------------------------------------------------------------------------
// Expected files: UTF-8, one element per line with any indentation. The first line is the XML
// declaration, which the file ends with CR LF; every other line is taken without its leading spaces
// and joined to the next without a separator, except a line that ends with "&#13;" (a CR written as a
// character reference), which keeps its LF. The file has no line break at its end.

std::string JoinExpected(const std::string& text) {
    std::istringstream in(text);
    std::string line, joined;
    bool first = true;
    while (std::getline(in, line)) {
        if (first) {
            joined = line + "\r\n";
            first = false;
            continue;
        }
        const size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        joined += line.substr(start);
        if (line.size() >= 5 && line.compare(line.size() - 5, 5, "&#13;") == 0) joined += '\n';
    }
    return joined;
}

// The same layout made from a file, for messages: elements holding only text stay on one line.
std::string Pretty(const std::string& utf8) {
    const size_t body = utf8.find("\r\n");
    if (body == std::string::npos) return utf8;
    std::string out = utf8.substr(0, body) + "\n";
    int depth = 0;
    size_t i = body + 2;
    auto indent = [&] { return std::string(static_cast<size_t>(2 * std::max(depth, 0)), ' '); };
    while (i < utf8.size()) {
        const size_t close = utf8.find('>', i);
        if (utf8[i] != '<' || close == std::string::npos) { // stray text
            out += utf8.substr(i) + "\n";
            break;
        }
        const std::string tag = utf8.substr(i, close - i + 1);
        i = close + 1;
        if (tag.compare(0, 2, "</") == 0) {
            --depth;
            out += indent() + tag + "\n";
        } else if (tag.size() >= 2 && tag[tag.size() - 2] == '/') {
            out += indent() + tag + "\n";
        } else {
            const size_t next = utf8.find('<', i);
            const std::string name = tag.substr(1, tag.find_first_of(" >") - 1);
            const std::string end = "</" + name + ">";
            if (next != std::string::npos && utf8.compare(next, end.size(), end) == 0) {
                out += indent() + tag + utf8.substr(i, next - i) + end + "\n";
                i = next + end.size();
            } else {
                out += indent() + tag + "\n";
                ++depth;
            }
        }
    }
    return out;
}

// Compares the file with tests/e2e/expected/<name>; on a difference the message shows the first
// differing lines and where the whole file was kept.
void ExpectSameFile(const std::string& expectedName, const std::string& actualPath) {
    std::string actual;
    ASSERT_TRUE(ReadWholeFile(actualPath, actual)) << actualPath;
    const std::string expected = ToCp932(JoinExpected(FixtureText(JoinPath("expected", expectedName))));
    if (actual == expected) return;

    std::string actualText;
    try {
        actualText = FromCp932(actual);
    } catch (const std::exception& e) {
        FAIL() << expectedName << ": the file is not CP932 text (" << e.what() << ")";
    }
    const std::string kept = JoinPath(::testing::TempDir(), "shosei-e2e-" + expectedName + ".actual");
    WriteFileAtomic(kept, Pretty(actualText), 0644);
    std::istringstream a(Pretty(actualText)), e(Pretty(FromCp932(expected)));
    std::string la, le, report;
    int lineNo = 0, shown = 0;
    while (shown < 12) {
        const bool moreA = static_cast<bool>(std::getline(a, la));
        const bool moreE = static_cast<bool>(std::getline(e, le));
        if (!moreA && !moreE) break;
        ++lineNo;
        if (moreA && moreE && la == le) continue;
        report += "line " + std::to_string(lineNo) + "\n  expected: " + (moreE ? le : "<end>") +
                  "\n  actual:   " + (moreA ? la : "<end>") + "\n";
        ++shown;
    }
    ADD_FAILURE() << expectedName << " differs from the file made (kept as " << kept << "):\n" << report;
}

struct TExport {
    TRun run;
    std::string file;
};

TExport Export(const std::string& dataSet, const std::string& linkSettings, const std::string& outName,
               const std::vector<std::string>& options = {}) {
    TInstallation& inst = TInstallation::Get();
    const std::string folder = inst.DataFolder(dataSet);
    TExport e;
    if (folder.empty()) {
        e.run.err = "no data set " + dataSet;
        return e;
    }
    if (!linkSettings.empty()) inst.StoreLinkSettings(folder, linkSettings);
    e.file = JoinPath(inst.Work(), outName);
    std::vector<std::string> args = {"export", folder, "--out", e.file, "--operator", "10"};
    args.insert(args.end(), options.begin(), options.end());
    e.run = inst.Rendo(args);
    return e;
}

// ---------------------------------------------------------------------------------------------------
// A manufacturer: cost report, statement of changes in net assets with assigned reasons, the notes
// table of the link, and discounted and endorsed notes offset against the notes receivable.

TEST(ExportE2eTest, ManufacturerWholeYearWithTaxIncluded) {
    const TExport e = Export("manufacturing", "manufacturing.ini", "manufacturing-full.xml", {"--tax", "0"});
    ASSERT_EQ(e.run.code, 0) << e.run.err;
    EXPECT_EQ(e.run.out, e.file + "\n");
    ExpectSameFile("manufacturing-full.xml", e.file);
}

TEST(ExportE2eTest, ManufacturerWholeYearWithTaxExcluded) {
    const TExport e =
        Export("manufacturing", "manufacturing.ini", "manufacturing-tax-excluded.xml", {"--tax", "1"});
    ASSERT_EQ(e.run.code, 0) << e.run.err;
    ExpectSameFile("manufacturing-tax-excluded.xml", e.file);
}

// A partial range that ends before the year end becomes the first half-year, cells 0 to 7, whatever
// its first cell: cells 4 to 9 give months 1 to 6 with both adjustment cells.
TEST(ExportE2eTest, ManufacturerPartialRangeBecomesTheFirstHalfYear) {
    const TExport e = Export("manufacturing", "manufacturing.ini", "manufacturing-half-year.xml",
                             {"--from", "4", "--to", "9", "--tax", "0"});
    ASSERT_EQ(e.run.code, 0) << e.run.err;
    ExpectSameFile("manufacturing-half-year.xml", e.file);
}

// 繰越利益剰余金 assigned to 資本金: 資本金 can't take 剰余金の配当, so the export stops with the notice
// and no file is written.
TEST(ExportE2eTest, AssignmentTheFormDoesNotAllowStopsWithoutAFile) {
    TInstallation& inst = TInstallation::Get();
    ::unlink(inst.BoxFile().c_str());
    const TExport e =
        Export("manufacturing", "manufacturing-not-allowed.ini", "not-allowed.xml", {"--tax", "0"});
    EXPECT_EQ(e.run.code, 1) << e.run.err;
    EXPECT_FALSE(FileExists(e.file));
    std::string boxes;
    ReadWholeFile(inst.BoxFile(), boxes);
    EXPECT_NE(
        boxes.find(
            "勘定科目: 繰越利益剰余金 → 資本金\\n変動事由: 剰余金の配当 → 剰余金の配当\\n金額: -440000 円"),
        std::string::npos)
        << boxes;
    EXPECT_NE(boxes.find("株主資本等変動計算書に項目の不整合がありました。"), std::string::npos) << boxes;
}

// `rendo check` builds the statements as the export does and writes nothing. With every account
// assigned it finds nothing. Leaving 繰越利益剰余金 out of the assignments (do not assign) leaves the
// statement of changes short of the balance sheet by its whole closing balance (8,697,000, as in
// manufacturing.figures.md): check reports it with exit code 1, export still writes the file and
// tells the finding, and export --strict writes no file.
TEST(ExportE2eTest, CheckFindsRetainedEarningsLeftOutOfTheStatement) {
    TInstallation& inst = TInstallation::Get();
    const std::string folder = inst.DataFolder("manufacturing");
    const std::string notWritten = JoinPath(inst.Work(), "check.xml");
    auto check = [&](const std::string& ini) {
        inst.StoreLinkSettings(folder, ini);
        return inst.Rendo({"check", folder, "--out", notWritten, "--operator", "10", "--tax", "0"});
    };
    const TRun clean = check("manufacturing.ini");
    EXPECT_EQ(clean.code, 0) << clean.out << clean.err;
    EXPECT_NE(clean.out.find("総資産        : 18,507,000 円\n純資産        : 15,187,000 円\n"
                             "売上高        : 26,290,000 円\n当期純利益    : 5,827,000 円\n"
                             "確認結果      : 問題はありません。\n"),
              std::string::npos)
        << clean.out;

    const std::string finding =
        "繰越利益剰余金が貸借対照表と一致しません: 株主資本等変動計算書の当期末残高 0 円 / "
        "貸借対照表 8,697,000 円";
    const TRun found = check("manufacturing-retained-left-out.ini");
    EXPECT_EQ(found.code, 1) << found.out << found.err;
    EXPECT_NE(found.out.find("確認結果      : 次の 1 点を確認してください。\n  " + finding + "\n"),
              std::string::npos)
        << found.out;
    EXPECT_FALSE(FileExists(notWritten));

    ::unlink(inst.BoxFile().c_str());
    const TExport strict = Export("manufacturing", "manufacturing-retained-left-out.ini", "strict.xml",
                                  {"--tax", "0", "--strict"});
    EXPECT_EQ(strict.run.code, 1) << strict.run.err;
    EXPECT_FALSE(FileExists(strict.file));
    std::string boxes;
    ReadWholeFile(inst.BoxFile(), boxes);
    EXPECT_NE(boxes.find(finding + "\\n\\n中間ファイルは作成しませんでした。"), std::string::npos) << boxes;

    ::unlink(inst.BoxFile().c_str());
    const TExport lenient =
        Export("manufacturing", "manufacturing-retained-left-out.ini", "lenient.xml", {"--tax", "0"});
    EXPECT_EQ(lenient.run.code, 0) << lenient.run.err;
    EXPECT_TRUE(FileExists(lenient.file));
    boxes.clear();
    ReadWholeFile(inst.BoxFile(), boxes);
    EXPECT_NE(boxes.find("中間ファイルが作成されました。\\n\\n[決算書の確認] 次の点を確認してください。\\n" +
                         finding),
              std::string::npos)
        << boxes;
}

// A loss year with deferred taxes credited; the statement of changes in net assets switched off and no
// notes template: DATA holds the three statements only.
TEST(ExportE2eTest, LossYearWithoutNetAssetsStatementOrNotes) {
    const TExport e = Export("loss-year", "loss-year.ini", "loss-year.xml");
    ASSERT_EQ(e.run.code, 0) << e.run.err;
    ExpectSameFile("loss-year.xml", e.file);
}

// Data that begins in the fourth month: the period runs from the first cell of the year, so the
// profit and loss carried in the openings count; the statement of changes starts from the fiscal-year
// openings. Started by a caller with parameter 12.
TEST(ExportE2eTest, DataBegunMidYear) {
    const TExport e = Export("mid-year", "mid-year.ini", "mid-year.xml", {"--param", "12"});
    ASSERT_EQ(e.run.code, 0) << e.run.err;
    ExpectSameFile("mid-year.xml", e.file);
}

TEST(ExportE2eTest, MedicalCorporationWithProfit) {
    const TExport e = Export("medical-profit", "", "medical-profit.xml");
    ASSERT_EQ(e.run.code, 0) << e.run.err;
    ExpectSameFile("medical-profit.xml", e.file);
}

// A meeting date that is blank or no date at all is left empty; the rest of the file is written.
TEST(ExportE2eTest, BlankOrInvalidMeetingDatesStayEmpty) {
    TInstallation& inst = TInstallation::Get();
    const TRun made = inst.Rendo({"add-data", JoinPath(kFixtures, "medical-profit.json")});
    ASSERT_EQ(made.code, 0) << made.err;
    const std::string folder = made.out.substr(0, made.out.find('\n'));
    const std::string db = JoinPath(folder, "qvacc.fdb");
    Execute(db, "UPDATE ACCREG SET ATEXT=' ' WHERE AGROUP='決算書' AND ACODE='総会年'");
    Execute(db, "UPDATE ACCREG SET ATEXT='13' WHERE AGROUP='決算書' AND ACODE='監査月'");
    const std::string out = JoinPath(inst.Work(), "medical-blank-dates.xml");
    const TRun run = inst.Rendo({"export", folder, "--out", out, "--operator", "10"});
    ASSERT_EQ(run.code, 0) << run.err;
    std::string bytes;
    ASSERT_TRUE(ReadWholeFile(out, bytes));
    const std::string text = FromCp932(bytes);
    EXPECT_NE(text.find("<DirectorsReportingDate/>"), std::string::npos);
    EXPECT_NE(text.find("<AuditorsReportingDate/>"), std::string::npos);
    EXPECT_EQ(text.find("1899-12-30"), std::string::npos);
}

// When the change reasons of the net-assets statement can't be read, no file with a partial statement
// is written: the export fails.
TEST(ExportE2eTest, UnreadableChangeReasonsFailTheExport) {
    TInstallation& inst = TInstallation::Get();
    const TRun made = inst.Rendo({"add-data", JoinPath(kFixtures, "manufacturing.json")});
    ASSERT_EQ(made.code, 0) << made.err;
    const std::string folder = made.out.substr(0, made.out.find('\n'));
    inst.StoreLinkSettings(folder, "manufacturing.ini");
    const std::string db = JoinPath(folder, "qvacc.fdb");
    Execute(db, "ALTER TABLE KES_HENDOUKAMOKU DROP CONSTRAINT FK_KES_HENDOUKAMOKU_REC");
    Execute(db, "DROP TABLE KES_HENDOUKEISAN");
    ::unlink(inst.BoxFile().c_str());
    const std::string out = JoinPath(inst.Work(), "unreadable-reasons.xml");
    const TRun run = inst.Rendo({"export", folder, "--out", out, "--operator", "10", "--tax", "0"});
    EXPECT_EQ(run.code, 2) << run.err;
    EXPECT_FALSE(FileExists(out));
    std::string boxes;
    ReadWholeFile(inst.BoxFile(), boxes);
    EXPECT_NE(boxes.find("決算書の集計処理に失敗しました。"), std::string::npos) << boxes;
}

TEST(ExportE2eTest, MedicalCorporationWithLoss) {
    const TExport e = Export("medical-loss", "", "medical-loss.xml");
    ASSERT_EQ(e.run.code, 0) << e.run.err;
    ExpectSameFile("medical-loss.xml", e.file);
}

// An individual's data: the three statements are written empty, and neither the notes nor the
// statement of changes appear although the data keeps both.
TEST(ExportE2eTest, IndividualGivesEmptyStatements) {
    const TExport e = Export("individual", "individual.ini", "individual.xml");
    ASSERT_EQ(e.run.code, 0) << e.run.err;
    ExpectSameFile("individual.xml", e.file);
}

// ---------------------------------------------------------------------------------------------------
// The demo companies: the files parse, and each balance sheet balances.

using TXmlDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

const xmlChar* X(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

std::vector<xmlNode*> Children(xmlNode* node, const char* name = nullptr) {
    std::vector<xmlNode*> out;
    for (xmlNode* c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && (!name || xmlStrcmp(c->name, X(name)) == 0)) out.push_back(c);
    return out;
}

xmlNode* Child(xmlNode* node, const char* name) {
    const auto list = Children(node, name);
    return list.empty() ? nullptr : list.front();
}

std::string Attr(xmlNode* node, const char* name) {
    xmlChar* v = node ? xmlGetProp(node, X(name)) : nullptr;
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

std::string Text(xmlNode* node) {
    xmlChar* v = node ? xmlNodeGetContent(node) : nullptr;
    std::string s = v ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

// Amounts are whole yen, "-" before negative ones, empty for zero.
long long Yen(const std::string& text) {
    if (text.empty()) return 0;
    size_t used = 0;
    const long long v = std::stoll(text, &used);
    EXPECT_EQ(used, text.size()) << "not an amount: " << text;
    return v;
}

// Checks a section: its Amount is the sum of its items and inner sections; returns the Amount.
long long CheckedSection(xmlNode* section) {
    long long sum = 0;
    for (xmlNode* c : Children(section))
        sum += xmlStrcmp(c->name, X("Item")) == 0 ? Yen(Text(c)) : CheckedSection(c);
    EXPECT_EQ(Yen(Attr(section, "Amount")), sum)
        << "section " << section->name << " " << Attr(section, "Label");
    return sum;
}

TXmlDoc ParseCp932(const std::string& path) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path, bytes)) << path;
    const std::string decl = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";
    EXPECT_EQ(bytes.compare(0, decl.size(), decl), 0) << "declaration of " << path;
    std::string text = FromCp932(bytes); // throws on bytes that are no CP932
    text.replace(0, decl.size(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    return TXmlDoc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), path.c_str(), nullptr, XML_PARSE_NONET),
        &xmlFreeDoc);
}

// Total assets = total liabilities + net assets. The net-assets items include the subtotals of the
// chart (given by their names); the net assets are the other items, plus for medical corporations the
// unappropriated profit, which the balance sheet carries only inside 利益剰余金合計.
void ExpectBalanced(const std::string& path, const std::set<std::string>& subtotals, bool medical) {
    const TXmlDoc doc = ParseCp932(path);
    ASSERT_TRUE(doc) << path << " is not well-formed XML";
    xmlNode* data = Child(xmlDocGetRootElement(doc.get()), "DATA");
    xmlNode* bs = Child(data, "BalanceSheet");
    ASSERT_TRUE(bs);
    long long assets = 0, liabilities = 0;
    for (xmlNode* s : Children(Child(bs, "Assets")))
        assets += CheckedSection(s);
    for (xmlNode* s : Children(Child(bs, "Liabilities")))
        liabilities += CheckedSection(s);
    long long netAssets = 0;
    std::map<std::string, long long> subtotalAmounts;
    for (xmlNode* item : Children(Child(bs, "NetAssets"), "Item")) {
        const std::string label = Attr(item, "Label");
        if (subtotals.count(label))
            subtotalAmounts[label] = Yen(Text(item));
        else
            netAssets += Yen(Text(item));
    }
    if (medical) {
        xmlNode* u = Child(Child(Child(data, "StatementAppropriationRetainedEarnings"),
                                 "AppropriationUnappropriatedRetainedEarningsEndYearAbstract"),
                           "UnappropriatedRetainedEarningsEndYear");
        ASSERT_TRUE(u) << path;
        const long long unappropriated = Yen(Attr(u, "Amount"));
        netAssets += unappropriated;
        EXPECT_EQ(subtotalAmounts["利益剰余金合計"], subtotalAmounts["積立金合計"] + unappropriated) << path;
    } else {
        EXPECT_EQ(subtotalAmounts["株主資本"] + subtotalAmounts["評価・換算差額等"], netAssets) << path;
    }
    EXPECT_GT(assets, 0) << path;
    EXPECT_EQ(assets, liabilities + netAssets) << path;
}

TEST(ExportE2eTest, DemoCompaniesParseAndBalance) {
    test::TempTree tree;
    const std::string work = tree.Sub("work");
    ForceDirectories(work);
    const std::string box = JoinPath(work, "boxes.txt");
    const TRun demo = RunRendo(work, "", {"demo", tree.Sub("demo")}, box);
    ASSERT_EQ(demo.code, 0) << demo.err;
    std::istringstream lines(demo.out);
    std::string installation, manufacturer, medical;
    std::getline(lines, installation);
    std::getline(lines, manufacturer);
    std::getline(lines, medical);
    const std::string env = JoinPath(installation, "env.sh");
    for (const auto& [folder, name] :
         {std::pair{manufacturer, "manufacturer.xml"}, std::pair{medical, "medical.xml"}}) {
        const TRun run =
            RunRendo(work, env, {"export", folder, "--out", JoinPath(work, name), "--operator", "10"}, box);
        ASSERT_EQ(run.code, 0) << name << ": " << run.err;
    }
    ExpectBalanced(JoinPath(work, "manufacturer.xml"),
                   {"資本剰余金合計", "利益剰余金合計", "株主資本", "評価・換算差額等"}, false);
    ExpectBalanced(JoinPath(work, "medical.xml"),
                   {"資本剰余金合計", "代替基金合計", "積立金合計", "利益剰余金合計", "評価・換算差額等合計"},
                   true);
}

} // namespace
} // namespace shosei
