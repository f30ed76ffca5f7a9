/*
 * Tests how TComDataExport, through a subclass that adds only an empty DATA node, reads and writes
 * its settings and builds its header. The fixture points the program's settings at a temporary
 * tree, sets the product's registry key and home folder, and registers version 8.1.2. Constructing
 * an export reads the last file name, data name and company from the RENKETUNOUZEI section of
 * Shosei.ini, and the registry gives the program name and version. Destruction stores changed
 * values back. SetSystemNode and SetBasicNode then write the fixed SYSTEM and BASIC nodes.
 */
#include "export/ComDataExport.h"

#include "core/Cp932.h"
#include "platform/AppInfo.h"
#include "platform/AppSettings.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

namespace shosei {
namespace {

// The base leaves the DATA node to subclasses, so this minimal one lets the shared header code be
// tested alone.
class TTestExport : public TComDataExport {
public:
    using TComDataExport::TComDataExport;
    void SetDataNode(TXmlSaveDoc& doc) override { doc.AddNode(doc.Root(), "DATA"); }
};

class ComDataExportTest : public ::testing::Test {
protected:
    // ProductInfo is shared global state. It is copied here and restored in TearDown so later
    // tests see their own values.
    void SetUp() override {
        tree.UseAsEnvironment();
        savedInfo = ProductInfo();
        ProductInfo().regKey = "SOFTWARE\\Quorvis";
        ProductInfo().zaimuRegKey = "QvAcc";
        ProductInfo().homeDir = "Quorvis";
        AppSettings().iniFolder.clear();
        tree.Write("registry.ini", test::RegistryText("8.1.2"), true);
    }
    void TearDown() override { ProductInfo() = savedInfo; }

    std::string ShoseiIni() const { return "appdata/Quorvis/ini/Shosei.ini"; }

    test::TempTree tree;
    TAppInfoRec savedInfo;
};

// Sibling sections, a comment line and mixed CR LF and LF endings. A write-back must keep all of
// them byte for byte, changing only the values in its own section.
const char kSiblingSections[] =
    "[HOJINZEI]\r\nDATA=other\r\nEXPORTFILE=/x/hojin.xml\r\n\r\n"
    "[RENKETUNOUZEI]\r\nDATA=会社A\r\nKOMONSAKI=株式会社A\r\nEXPORTFILE=/x/last.xml\r\n"
    "; kept as it is\r\n[SYOUHIZEI]\nDATA=tax\n";

} // namespace

TEST_F(ComDataExportTest, StartedAloneUsesTheLastFileNameAndStoresItBack) {
    tree.Write(ShoseiIni(), kSiblingSections, true);
    {
        // The block ends before the file is read, so the export's destructor has stored its values
        // by then.
        TTestExport exp(0, "");
        EXPECT_EQ(exp.FunctionId, 3);
        EXPECT_EQ(exp.ExportFileName, "/x/last.xml");
        EXPECT_EQ(exp.LastDataName, "会社A");
        EXPECT_EQ(exp.CompanyName, "株式会社A");
        EXPECT_EQ(exp.ProgramName, "Quorvis財務");
        EXPECT_EQ(exp.ProgramVer, "8.1.2");
        exp.ExportFileName = "/y/new.xml";
        exp.CompanyName = "株式会社B";
    }
    std::string expected = kSiblingSections;
    // Only the two changed values are replaced in place; every other byte of the file stays as it
    // was.
    expected.replace(expected.find("KOMONSAKI=株式会社A"), std::string("KOMONSAKI=株式会社A").size(),
                     "KOMONSAKI=株式会社B");
    expected.replace(expected.find("EXPORTFILE=/x/last.xml"), std::string("EXPORTFILE=/x/last.xml").size(),
                     "EXPORTFILE=/y/new.xml");
    EXPECT_EQ(tree.Read(ShoseiIni()), ToCp932(expected));
}

TEST_F(ComDataExportTest, AFileNameFromTheCallerIsNeitherReplacedNorStored) {
    tree.Write(ShoseiIni(), kSiblingSections, true);
    // A FunctionId of 0 becomes 3, while 5 is kept. With either, a file name given by the caller
    // leaves the ini file untouched.
    for (int param : {5, 0}) {
        {
            TTestExport exp(param, "/caller/file,with comma.xml");
            EXPECT_EQ(exp.FunctionId, param == 0 ? 3 : param);
            EXPECT_EQ(exp.ExportFileName, "/caller/file,with comma.xml");
        }
        EXPECT_EQ(tree.Read(ShoseiIni()), ToCp932(kSiblingSections)) << param;
    }
}

TEST_F(ComDataExportTest, InstalledVersionComesFromTheLaterMatchingRegistryEntry) {
    tree.Write("registry.ini",
               "[SOFTWARE\\Quorvis\\QVACC08 R1]\r\nProduct=旧財務\r\nVersion=8.0.0\r\n"
               "[SOFTWARE\\Quorvis\\qvacc08 R2]\r\nProduct=Quorvis財務\r\nVersion=8.3.0\r\n"
               "[SOFTWARE\\Quorvis\\QvAcc07]\r\nProduct=古い財務\r\nVersion=7.0.0\r\n"
               "[SOFTWARE\\Quorvis\\ZZ]\r\nProduct=別製品\r\nVersion=9.0.0\r\n",
               true);
    // Of the four entries, the test expects the name and version of the second, whose key differs
    // in case from the first.
    TTestExport exp(0, "");
    EXPECT_EQ(exp.ProgramName, "Quorvis財務");
    EXPECT_EQ(exp.ProgramVer, "8.3.0");

    tree.Write("registry.ini", test::RegistryText(""), true); // only another product registered
    TTestExport none(0, "");
    EXPECT_EQ(none.ProgramName, "");
    EXPECT_EQ(none.ProgramVer, "");
}

TEST_F(ComDataExportTest, HeaderNodesAreWrittenInTheirFixedLayout) {
    TTestExport exp(7, "");
    exp.CompanyName = "A&B<\"C\">'D ㈱①";
    exp.periodFrom = {2024, 4, 1};
    exp.periodTo = {2025, 3, 31};
    TXmlSaveDoc doc;
    exp.SetSystemNode(doc);
    exp.SetBasicNode(doc);
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n"
        "<REPORT><SYSTEM><GYOUMUPREFIX>RI25</GYOUMUPREFIX><VERSION>1</VERSION><FUNCTIONID>7</FUNCTIONID>"
        "<CONNECTEDPROGRAMVER>8.0.0</CONNECTEDPROGRAMVER><PROGRAMNAME>Quorvis財務</PROGRAMNAME>"
        "<PROGRAMVER>8.1.2</PROGRAMVER></SYSTEM>"
        "<BASIC><KOMONSAKINAME>A&amp;B&lt;&quot;C&quot;&gt;&apos;D ㈱①</KOMONSAKINAME>"
        "<JIGYOUNENDOFROM>20240401</JIGYOUNENDOFROM><JIGYOUNENDOTO>20250331</JIGYOUNENDOTO>"
        "<PATTERN><BS><CA><Doubtful>A2</Doubtful></CA><PPE><DepImp>B6</DepImp></PPE>"
        "<IOA><Doubtful>C2</Doubtful><DepImp>D6</DepImp></IOA></BS>"
        "<PL><Sales>E3</Sales><Cos>F1</Cos><Sga>G1</Sga></PL></PATTERN></BASIC></REPORT>";
    // FUNCTIONID 7 comes from the constructor argument, the dates are written as yyyymmdd, and all
    // five special characters are escaped. The CP932 characters ㈱① stay as they are.
    EXPECT_EQ(doc.ToBytes(), ToCp932(expected));
    EXPECT_EQ(exp.ProductCaption, "連結納税の匠星（平成25年度版 以降） from Quorvis財務");
}

TEST_F(ComDataExportTest, UnknownPrefixStopsAfterTheCompanyName) {
    TTestExport exp(0, "");
    exp.GyoumuPrefix = "XX99";
    exp.CompanyName = "会社";
    TXmlSaveDoc doc;
    exp.SetSystemNode(doc);
    try {
        exp.SetBasicNode(doc);
        FAIL() << "no error for an unknown prefix";
    } catch (const EDataExportError& e) {
        EXPECT_EQ(e.Code(), 256);
        EXPECT_STREQ(e.what(), "業務Prefixが条件に加えられていません。");
        EXPECT_EQ(e.Place(), "SetBasicNode(BASICﾉｰﾄﾞを作成)");
    }
    // The throw comes after KOMONSAKINAME was added, so the BASIC node and that child stay in the
    // document.
    const auto& basic = doc.Root()->Children().back();
    ASSERT_EQ(basic->Name(), "BASIC");
    ASSERT_FALSE(basic->Children().empty());
    EXPECT_EQ(basic->Children().front()->Text(), "会社");
    EXPECT_EQ(basic->Children().back()->Name(), "KOMONSAKINAME");
}

TEST(ComDataExportText, RemoveSpacesAndIsTrueText) {
    // Both ASCII and ideographic spaces are removed anywhere in the text. IsTrueText accepts only
    // the word true, with no trimming.
    EXPECT_EQ(RemoveSpaces(" 資本 金\u3000等 "), "資本金等");
    EXPECT_EQ(RemoveSpaces("\u3000"), "");
    for (const char* yes : {"TRUE", "true", "True"})
        EXPECT_TRUE(IsTrueText(yes)) << yes;
    for (const char* no : {"", "1", "TRUE ", "yes"})
        EXPECT_FALSE(IsTrueText(no)) << no;
}

} // namespace shosei
