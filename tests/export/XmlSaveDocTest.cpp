#include "export/XmlSaveDoc.h"

#include "core/Cp932.h"
#include "platform/AtomicFile.h"
#include "support/TempTree.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <libxml/parser.h>

namespace shosei {
namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";

std::string Body(const TXmlSaveDoc& doc) {
    std::string bytes = doc.ToBytes();
    EXPECT_EQ(bytes.substr(0, kDeclaration.size()), kDeclaration);
    return bytes.substr(kDeclaration.size());
}

// Parses bytes with libxml2, which must accept them as a well-formed document.
bool WellFormed(const std::string& bytes) {
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "mem.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (!doc) return false;
    xmlFreeDoc(doc);
    return true;
}

} // namespace

TEST(XmlSaveDoc, TreeIsWrittenInCallOrderWithoutIndentation) {
    TXmlSaveDoc doc;
    TXmlNode root = doc.CreateRoot("REPORT");
    TXmlNode a = doc.AddNode(root, "A", "k", "v");
    doc.AddTextNode(a, "T", "1");
    doc.AddTextNode(a, "T", "2");
    doc.AddTextNode(a, "E", "");
    doc.AddNode(nullptr, "B"); // no parent: below the root
    doc.AddNode(root, "C", TXmlNodeAttrs{{"x", "1"}, {"", "skipped"}, {"y", "2"}});
    EXPECT_EQ(Body(doc), "<REPORT><A k=\"v\"><T>1</T><T>2</T><E/></A><B/><C x=\"1\" y=\"2\"/></REPORT>");
    EXPECT_TRUE(WellFormed(doc.ToBytes()));
}

TEST(XmlSaveDoc, SpecialCharactersAreEscapedExactlyOnce) {
    TXmlSaveDoc doc;
    TXmlNode root = doc.CreateRoot("R");
    doc.AddTextNode(root, "N", "A&B<\"C\">'D", "a", "x&amp;y'\"");
    EXPECT_EQ(Body(doc), "<R><N a=\"x&amp;amp;y&apos;&quot;\">A&amp;B&lt;&quot;C&quot;&gt;&apos;D</N></R>");
    EXPECT_TRUE(WellFormed(doc.ToBytes()));
}

// Line breaks are no special character: CR LF, a lone CR and a lone LF reach the file as their bytes.
TEST(XmlSaveDoc, LineBreaksAreWrittenAsRawBytes) {
    TXmlSaveDoc doc;
    TXmlNode root = doc.CreateRoot("R");
    doc.AddTextNode(root, "L", "5<6\r\nend");
    doc.AddTextNode(root, "L", "1500\r\n");
    doc.AddTextNode(root, "L", "a\rb\nc", "v", "x\r\ny");
    EXPECT_EQ(Body(doc), "<R><L>5&lt;6\r\nend</L><L>1500\r\n</L><L v=\"x\r\ny\">a\rb\nc</L></R>");
    EXPECT_TRUE(WellFormed(doc.ToBytes()));
}

TEST(XmlSaveDoc, JapaneseIsCp932AndUnmappableCharactersBecomeReferences) {
    TXmlSaveDoc doc;
    TXmlNode root = doc.CreateRoot("R");
    doc.AddTextNode(root, "会社", "㈱①～", "区分", "税込み");
    doc.AddTextNode(root, "X", "a\u00a5b😀");
    EXPECT_EQ(Body(doc), ToCp932("<R><会社 区分=\"税込み\">㈱①～</会社><X>a&#165;b&#128512;</X></R>"));
}

TEST(XmlSaveDoc, InvalidNamesAndTreeMisuseAreErrors) {
    TXmlSaveDoc doc;
    EXPECT_THROW(doc.AddNode(nullptr, "A"), EXmlError); // no root yet
    TXmlNode root = doc.CreateRoot("R");
    EXPECT_THROW(doc.CreateRoot("R2"), EXmlError);
    for (const char* bad : {"", "1A", "A B", "A&B", "<A>", "a\"b"})
        EXPECT_THROW(doc.AddNode(root, bad), EXmlError) << bad;
    EXPECT_THROW(doc.AddNode(root, "A", "bad name", "v"), EXmlError);
    EXPECT_THROW(doc.AddNode(root, "\u00a5"), EXmlError); // a name CP932 cannot write
    EXPECT_THROW(doc.AddTextNode(root, "T", std::string("a\x01", 2)), EXmlError);
    doc.AddTextNode(root, "T", "x");
    TXmlNode text = root->Children().back().get();
    EXPECT_THROW(doc.AddNode(text, "Child"), EXmlError);
    EXPECT_THROW(TXmlSaveDoc("1.0", "UTF-8"), EXmlError);
    EXPECT_EQ(TXmlSaveDoc("1.0", "Shift_JIS", "yes").ToBytes(),
              "<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?>\r\n");
}

// Found by fuzzing: an element refused for its text or attribute value stayed in the tree, and every
// later attempt to write the file failed on it.
TEST(XmlSaveDoc, ARefusedElementLeavesTheDocumentAsItWas) {
    TXmlSaveDoc doc;
    TXmlNode root = doc.CreateRoot("R");
    doc.AddTextNode(root, "A", "1");
    const std::string before = doc.ToBytes();
    EXPECT_THROW(doc.AddTextNode(root, "T", std::string("a\x01", 2)), EXmlError);
    EXPECT_THROW(doc.AddTextNode(root, "T", "x", "v", "\x02"), EXmlError);
    EXPECT_THROW(doc.AddNode(root, "N", "v", "\uffff"), EXmlError);
    EXPECT_EQ(doc.ToBytes(), before);
    // A name that is not UTF-8 is refused without quoting its bytes in the message.
    try {
        doc.AddNode(root, "\x89\xc8\x96\xda");
        ADD_FAILURE() << "accepted a name that is not UTF-8";
    } catch (const EXmlError& e) {
        EXPECT_EQ(std::string(e.what()), "XMLの名前がUTF-8として正しくありません。");
    }
}

TEST(XmlSaveDoc, SaveReplacesAtomicallyAndAFailedSaveKeepsTheOldFile) {
    test::TempTree tree;
    const std::string file = tree.Sub("out.xml");
    TXmlSaveDoc first;
    first.CreateRoot("FIRST");
    first.SaveToFile(file);
    TXmlSaveDoc second;
    second.CreateRoot("SECOND");
    second.SaveToFile(file);
    EXPECT_EQ(tree.Read("out.xml"), kDeclaration + "<SECOND/>");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.Path()), {}), 1);

    // A target that can't be replaced (a folder in the way): the save fails, leaving no temporary file.
    tree.Write("busy.xml/keep", "x");
    EXPECT_THROW(first.SaveToFile(tree.Sub("busy.xml")), EFileError);
    EXPECT_EQ(tree.Read("busy.xml/keep"), "x");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tree.Path()), {}), 2);
    EXPECT_THROW(first.SaveToFile(tree.Sub("missing/out.xml")), EFileError);
    EXPECT_FALSE(std::filesystem::exists(tree.Sub("missing")));
    TXmlSaveDoc empty;
    EXPECT_THROW(empty.SaveToFile(tree.Sub("empty.xml")), EXmlError);
}

} // namespace shosei
