// The intermediate file end to end: small data sets made with `rendo add-data`, exported with
// `rendo export` as separate processes against real embedded databases, and compared byte for byte
// with files whose figures were worked out by hand from the journals (see README.md and the
// *.figures.md files beside the descriptions).
#include "core/Cp932.h"
#include "db/FbDatabase.h"
#include "db/FbQuery.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"
#include "support/AccountingDbFixture.h"
#include "support/ProcessRun.h"
#include "support/RendoRun.h"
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
#include <string_view>
#include <sys/wait.h>
#include <unistd.h>

namespace shosei {
namespace {

const std::string kFixtures = SHOSEI_E2E_DIR;

using TRun = test::TProcessRun;

// Runs rendo the way a script does: ". env.sh" first, then the program with the operator's password
// and an answer file for the message boxes in its environment.
TRun RunUnattended(const std::string& work, const std::string& envFile, const std::vector<std::string>& args,
                   const std::string& boxFile) {
    return test::RunRendo(work, args, envFile, {{"SHOSEI_PASSWORD", "demo"}, {"SHOSEI_UNATTENDED", boxFile}});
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
    test::OpenAsDbUser(db, database);
    TFbTransaction tr(db);
    tr.StartTransaction();
    TFbQuery q(tr);
    q.SetSQL(sql);
    if (bind) bind(q);
    q.ExecSQL();
    tr.Commit();
    db.Close();
}

// One installation for the whole run: `rendo init` with the demo operator; the manufacturer's description
// gives the operator the setting that offsets the discounted and endorsed notes against the notes
// receivable. Data sets are made on first use.
class TInstallation {
public:
    static TInstallation& Get() {
        static TInstallation installation;
        return installation;
    }

    const std::string& Work() const { return work_; }
    const std::string& EnvFile() const { return envFile_; }
    std::string BoxFile() const { return JoinPath(work_, "boxes.txt"); }

    TRun Rendo(const std::vector<std::string>& args) {
        return RunUnattended(work_, envFile_, args, BoxFile());
    }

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
        const TRun init = RunUnattended(work_, "", {"init", dir}, BoxFile());
        EXPECT_EQ(init.code, 0) << init.err;
        envFile_ = JoinPath(dir, "env.sh");
    }

    test::TempTree tree_;
    std::string work_, envFile_;
    std::map<std::string, std::string> folders_;
};

// ---------------------------------------------------------------------------------------------------
// Expected files: UTF-8, one element per line with any indentation. The first line is the XML
// declaration, which the file ends with CR LF; every other line is taken without its leading spaces
// and joined to the next without a separator, except a line that ends with "&#13;": that notation
// stands for a line break inside a value, written in the file as the raw bytes CR LF. The file has no
// line break at its end.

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
        const std::string_view kLineBreak = "&#13;";
        std::string_view content = std::string_view(line).substr(start);
        const bool breaks = content.ends_with(kLineBreak);
        if (breaks) content.remove_suffix(kLineBreak.size());
        joined += content;
        if (breaks) joined += "\r\n";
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

// The second text row of a notes key is a further Line of the same element; the second amount row can't
// be written and is named in the finish box, which still says the file was made.
TEST(ExportE2eTest, ManufacturerWholeYearWithTaxIncluded) {
    TInstallation& inst = TInstallation::Get();
    ::unlink(inst.BoxFile().c_str());
    const TExport e = Export("manufacturing", "manufacturing.ini", "manufacturing-full.xml", {"--tax", "0"});
    ASSERT_EQ(e.run.code, 0) << e.run.err;
    EXPECT_EQ(e.run.out, e.file + "\n");
    ExpectSameFile("manufacturing-full.xml", e.file);
    std::string boxes;
    ReadWholeFile(inst.BoxFile(), boxes);
    EXPECT_EQ(boxes,
              "warning\t中間ファイルが作成されました。\\n\\n個別注記表の項目 DepreciationTangibleAssets "
              "(行番号 12) の値「2200000」は、同じ項目の先の行の値「2100000」と一つの要素に書けないため、"
              "中間ファイルに含まれていません。\\n\n");
}

TEST(ExportE2eTest, ManufacturerWholeYearWithTaxExcluded) {
    const TExport e =
        Export("manufacturing", "manufacturing.ini", "manufacturing-tax-excluded.xml", {"--tax", "1"});
    ASSERT_EQ(e.run.code, 0) << e.run.err;
    ExpectSameFile("manufacturing-tax-excluded.xml", e.file);
}

// The period follows the conditions page: the start is always the first cell, an end up to cell 7 gives
// the first half-year (months 1 to 6 with both adjustment cells), a later one the whole year. A range
// other than the one asked for is told on standard error.
TEST(ExportE2eTest, ThePeriodSnapsAsTheConditionsPageSnapsIt) {
    const struct {
        std::vector<std::string> range;
        const char* expected;
        const char* notice; // empty: nothing is told
    } cases[] = {
        {{"--from", "4", "--to", "5"},
         "manufacturing-half-year.xml",
         "計算対象期間はセル 4～5 ではなく、セル 0～7（上期） で作成します。"},
        {{"--to", "7"}, "manufacturing-half-year.xml", ""},
        {{"--to", "8"},
         "manufacturing-full.xml",
         "計算対象期間はセル 0～8 ではなく、セル 0～15（通期） で作成します。"},
        {{"--to", "14"},
         "manufacturing-full.xml",
         "計算対象期間はセル 0～14 ではなく、セル 0～15（通期） で作成します。"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> options = c.range;
        options.insert(options.end(), {"--tax", "0"});
        SCOPED_TRACE(options[1]);
        const TExport e = Export("manufacturing", "manufacturing.ini", "manufacturing-range.xml", options);
        ASSERT_EQ(e.run.code, 0) << e.run.err;
        ExpectSameFile(c.expected, e.file);
        if (*c.notice)
            EXPECT_NE(e.run.err.find(c.notice), std::string::npos) << e.run.err;
        else
            EXPECT_EQ(e.run.err.find("計算対象期間"), std::string::npos) << e.run.err;
    }
}

// A data set without stored assignments takes the defaults the assignment page proposes (the form name
// equal to the item's own name): the same statement of changes as with the settings a person made, a
// notice, and the assignments kept in the data set as the wizard keeps them.
TEST(ExportE2eTest, WithoutStoredAssignmentsTheAssignmentPageDefaultsAreUsed) {
    TInstallation& inst = TInstallation::Get();
    const TRun made = inst.Rendo({"add-data", JoinPath(kFixtures, "manufacturing.json")});
    ASSERT_EQ(made.code, 0) << made.err;
    const std::string folder = made.out.substr(0, made.out.find('\n'));
    const std::string out = JoinPath(inst.Work(), "manufacturing-defaults.xml");
    const TRun run = inst.Rendo({"export", folder, "--out", out, "--operator", "10", "--tax", "0"});
    ASSERT_EQ(run.code, 0) << run.err;
    ExpectSameFile("manufacturing-full.xml", out);
    EXPECT_NE(
        run.err.find(
            "株主資本等変動計算書の割り当てが保存されていない 15 項目に、割り当て画面と同じ既定の割り当て"),
        std::string::npos)
        << run.err;
    // The second run finds them stored and tells nothing.
    const TRun again = inst.Rendo({"export", folder, "--out", out, "--operator", "10", "--tax", "0"});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.err.find("既定の割り当て"), std::string::npos) << again.err;
    ExpectSameFile("manufacturing-full.xml", out);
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

// A chart as companies keep it: the building shown net of its accumulated depreciation and sales net of
// their returns, each in one item (the deduction account with the smaller code), reserves beside the
// retained earnings at 3360 and 3370, and treasury stock in the statement of changes.
TEST(ExportE2eTest, RealChartWithContraAccountsReservesAndTreasuryStock) {
    const TExport e = Export("real-chart", "real-chart.ini", "real-chart.xml");
    ASSERT_EQ(e.run.code, 0) << e.run.err;
    ExpectSameFile("real-chart.xml", e.file);
}

// Data begun during the year asked for less than the whole year take the whole year, with the
// wizard's notice.
TEST(ExportE2eTest, DataBegunMidYearTakeTheWholeYearWithTheWizardsNotice) {
    TInstallation& inst = TInstallation::Get();
    ::unlink(inst.BoxFile().c_str());
    const TExport e =
        Export("mid-year", "mid-year.ini", "mid-year-asked-half.xml", {"--param", "12", "--to", "7"});
    ASSERT_EQ(e.run.code, 0) << e.run.err;
    ExpectSameFile("mid-year.xml", e.file);
    std::string boxes;
    ReadWholeFile(inst.BoxFile(), boxes);
    EXPECT_NE(boxes.find("期中開始のため、計算対象期間は通期に設定します。"), std::string::npos) << boxes;
    EXPECT_NE(e.run.err.find("計算対象期間はセル 4～7 ではなく、セル 4～15（通期） で作成します。"),
              std::string::npos)
        << e.run.err;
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
// is written: the export stops where the wizard's data page stops, with the database error shown.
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
    EXPECT_NE(boxes.find("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ"), std::string::npos) << boxes;
    EXPECT_NE(boxes.find("KES_HENDOUKEISAN"), std::string::npos) << boxes;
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

// A chart far larger than the 449 items of the old fixed table, with item numbers on both sides of
// 10000: every expense item is written, in the order of its item number, and the section adds up.
TEST(ExportE2eTest, LargeChartExportsEveryItemInOrder) {
    constexpr int kItems = 460;
    constexpr int kFirstRec = 9800; // the last ones are numbered 10000 and above
    std::string items, accounts, journal;
    for (int i = 0; i < kItems; ++i) {
        const std::string rec = std::to_string(kFirstRec + i);
        const std::string sep = i == 0 ? "" : ",\n";
        items += sep + R"(    {"rec": )" + rec + R"(, "group": "6100", "subrec": )" +
                 std::to_string(1000 + i) + "}";
        accounts += sep + R"(    {"code": "E)" + rec + R"(", "name": "経費)" + rec + R"(", "item": )" + rec +
                    R"(, "side": 1})";
        journal += sep + R"(    {"date": "2024-05-10", "text": "経費", "debit": "E)" + rec +
                   R"(", "credit": "113", "amount": )" + std::to_string(1000 + i) + "}";
    }
    TInstallation& inst = TInstallation::Get();
    const std::string description = JoinPath(inst.Work(), "large-chart.json");
    WriteFileAtomic(description,
                    "{\n  \"template\": \"corporation\",\n  \"company\": {\"ENTTEXT\": \"大口商事 第1期\", "
                    "\"SHOUGOU\": \"株式会社大口商事\", \"NENDO\": 1, \"KISHU\": \"2024-04-01\"},\n"
                    "  \"items\": [\n" +
                        items + "\n  ],\n  \"accounts\": [\n" + accounts + "\n  ],\n  \"journal\": [\n" +
                        journal + "\n  ]\n}\n",
                    0644);
    const TRun added = inst.Rendo({"add-data", description});
    ASSERT_EQ(added.code, 0) << added.err;
    const std::string folder = added.out.substr(0, added.out.find('\n'));
    const std::string file = JoinPath(inst.Work(), "large-chart.xml");
    const TRun run = inst.Rendo({"export", folder, "--out", file, "--operator", "10", "--tax", "0"});
    ASSERT_EQ(run.code, 0) << run.err;

    const TXmlDoc doc = ParseCp932(file);
    ASSERT_TRUE(doc);
    xmlNode* expenses = Child(Child(Child(xmlDocGetRootElement(doc.get()), "DATA"), "IncomeStatement"),
                              "SellingGeneralAndAdministrativeExpenses");
    ASSERT_TRUE(expenses);
    std::vector<std::string> written;
    for (xmlNode* item : Children(expenses, "Item")) {
        const std::string label = Attr(item, "Label");
        if (!label.starts_with("経費")) continue;
        written.push_back(label + "=" + Text(item));
    }
    std::vector<std::string> expected;
    for (int i = 0; i < kItems; ++i)
        expected.push_back("経費" + std::to_string(kFirstRec + i) + "=" + std::to_string(1000 + i));
    EXPECT_EQ(written, expected);
    CheckedSection(expenses);
}

TEST(ExportE2eTest, DemoCompaniesParseAndBalance) {
    test::TempTree tree;
    const std::string work = tree.Sub("work");
    ForceDirectories(work);
    const std::string box = JoinPath(work, "boxes.txt");
    const TRun demo = RunUnattended(work, "", {"demo", tree.Sub("demo")}, box);
    ASSERT_EQ(demo.code, 0) << demo.err;
    std::istringstream lines(demo.out);
    std::string installation, manufacturer, medical;
    std::getline(lines, installation);
    std::getline(lines, manufacturer);
    std::getline(lines, medical);
    const std::string env = JoinPath(installation, "env.sh");
    for (const auto& [folder, name] :
         {std::pair{manufacturer, "manufacturer.xml"}, std::pair{medical, "medical.xml"}}) {
        // The demo companies' books hold together: the self-check finds nothing.
        const TRun check = RunUnattended(work, env, {"check", folder, "--operator", "10"}, box);
        EXPECT_EQ(check.code, 0) << name << ": " << check.out << check.err;
        EXPECT_NE(check.out.find("問題はありません。"), std::string::npos) << check.out;
        const TRun run = RunUnattended(
            work, env, {"export", folder, "--out", JoinPath(work, name), "--operator", "10"}, box);
        ASSERT_EQ(run.code, 0) << name << ": " << run.err;
    }
    ExpectBalanced(JoinPath(work, "manufacturer.xml"),
                   {"資本剰余金合計", "利益剰余金合計", "株主資本", "評価・換算差額等"}, false);
    // The manufacturer keeps its books without tax, and its file by default too: the settled temporary
    // tax accounts are not shown negative. Its statement of changes takes the assignment page's defaults.
    const TXmlDoc maker = ParseCp932(JoinPath(work, "manufacturer.xml"));
    ASSERT_TRUE(maker);
    xmlNode* data = Child(xmlDocGetRootElement(maker.get()), "DATA");
    std::function<void(xmlNode*)> noNegativeTaxAccounts = [&](xmlNode* node) {
        for (xmlNode* c : Children(node)) {
            const std::string label = Attr(c, "Label");
            if (label == "仮払消費税" || label == "仮受消費税") {
                EXPECT_GE(Yen(Text(c)), 0) << label;
            }
            noNegativeTaxAccounts(c);
        }
    };
    noNegativeTaxAccounts(Child(data, "BalanceSheet"));
    EXPECT_GE(Children(Child(data, "StatementChangesNetAssets"), "ChangesNetAssetsItem").size(), 4u);
    ExpectBalanced(JoinPath(work, "medical.xml"),
                   {"資本剰余金合計", "代替基金合計", "積立金合計", "利益剰余金合計", "評価・換算差額等合計"},
                   true);
}

} // namespace
} // namespace shosei
