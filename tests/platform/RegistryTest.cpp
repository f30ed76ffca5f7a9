/*
 * Tests TRegistry, which reads an INI-like file whose bracketed section names are
 * backslash-separated key paths holding name=value lines. Key lookups ignore case and a trailing
 * backslash, and a key exists when any section lies at or below it. SubKeyNames lists each direct
 * child once, sorted by upper-cased name. ReadString returns empty for a missing key, value or
 * file. The default constructor reads the file named by SHOSEI_REGISTRY.
 */
#include "platform/Registry.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>

namespace shosei {
namespace {

using test::TempTree;
using Names = std::vector<std::string>;

// The sections mix letter case and use CRLF line ends. QvAcc08A appears only through a deeper
// section, and the non-ASCII keys check that multibyte names split correctly.
const char* const kRegistry = "[SOFTWARE\\Quorvis\\QvAcc08]\r\n"
                              "Product=Quorvis財務\r\n"
                              "Version=8.1.0\r\n"
                              "[software\\quorvis\\qvacc07]\r\n"
                              "Version=7.0.0\r\n"
                              "[SOFTWARE\\Quorvis\\QvAcc08\\Setup]\r\n"
                              "[SOFTWARE\\Quorvis\\QvAcc08_Server]\r\n"
                              "[SOFTWARE\\Quorvis\\QvAcc08A\\Deep]\r\n"
                              "[SOFTWARE\\Quorvis\\qvPay01]\r\n"
                              "[SOFTWARE\\QuorvisTools]\r\n"
                              "[SOFTWARE\\ソフト\\設定]\r\n"
                              "値=ソポ\r\n";

} // namespace

TEST(Registry, KeysCompareWithoutCaseAndCountWhenOnlyAKeyBelowIsRegistered) {
    TempTree tree;
    TRegistry registry(tree.Write("reg.ini", kRegistry, true));
    EXPECT_TRUE(registry.KeyExists("SOFTWARE\\QUORVIS\\QVACC08"));
    EXPECT_TRUE(registry.KeyExists("software\\quorvis\\QvAcc07\\"));
    EXPECT_TRUE(registry.KeyExists("SOFTWARE\\Quorvis\\QvAcc08A")) << "only a subkey is registered";
    EXPECT_TRUE(registry.KeyExists("SOFTWARE\\ソフト"));
    // A key whose name is only the start of a registered name does not count.
    EXPECT_FALSE(registry.KeyExists("SOFTWARE\\Quorvi")) << "a name prefix is not a parent key";
    EXPECT_FALSE(registry.KeyExists("SOFTWARE\\Quorvis\\QvAcc09"));
}

TEST(Registry, SubKeysAreListedOnceInCaseInsensitiveAscendingOrder) {
    TempTree tree;
    TRegistry registry(tree.Write("reg.ini", kRegistry, true));
    // The system compares upper-cased names, so "_" (after "Z") sorts behind the letters.
    EXPECT_EQ(registry.SubKeyNames("software\\QUORVIS"),
              (Names{"qvacc07", "QvAcc08", "QvAcc08A", "QvAcc08_Server", "qvPay01"}));
    // Only the first component below the key is listed, and a child reached through several
    // sections appears once.
    EXPECT_EQ(registry.SubKeyNames("SOFTWARE"), (Names{"Quorvis", "QuorvisTools", "ソフト"}));
    EXPECT_EQ(registry.SubKeyNames("SOFTWARE\\ソフト"), (Names{"設定"})) << "ソ ends in byte 5C";
    // A key with no sections below it has no subkeys.
    EXPECT_TRUE(registry.SubKeyNames("SOFTWARE\\Quorvis\\qvPay01").empty());
}

TEST(Registry, ReadStringGivesTheValueOrEmpty) {
    TempTree tree;
    TRegistry registry(tree.Write("reg.ini", kRegistry, true));
    // Value names also compare without case.
    EXPECT_EQ(registry.ReadString("Software\\Quorvis\\QvAcc08", "version"), "8.1.0");
    EXPECT_EQ(registry.ReadString("SOFTWARE\\Quorvis\\QvAcc08", "Product"), "Quorvis財務");
    EXPECT_EQ(registry.ReadString("SOFTWARE\\Quorvis\\QvAcc07", "Version"), "7.0.0");
    EXPECT_EQ(registry.ReadString("SOFTWARE\\ソフト\\設定", "値"), "ソポ");
    EXPECT_EQ(registry.ReadString("SOFTWARE\\Quorvis\\QvAcc08", "Missing"), "");
    // A key that exists only through a subkey has no values of its own.
    EXPECT_EQ(registry.ReadString("SOFTWARE\\Quorvis\\QvAcc08A", "Version"), "") << "key without a section";
    EXPECT_EQ(registry.ReadString("SOFTWARE\\Nobody", "Version"), "");
}

TEST(Registry, WithoutAFileTheRegistryIsEmpty) {
    TempTree tree;
    tree.UseAsEnvironment(); // SHOSEI_REGISTRY names a file that does not exist yet
    // All three forms — default with the named file still absent, an explicit missing path, and an
    // empty path — behave as an empty registry.
    for (const TRegistry& registry : {TRegistry(), TRegistry(tree.Sub("none.ini")), TRegistry("")}) {
        EXPECT_FALSE(registry.KeyExists("SOFTWARE"));
        EXPECT_TRUE(registry.SubKeyNames("SOFTWARE").empty());
        EXPECT_EQ(registry.ReadString("SOFTWARE\\Quorvis\\QvAcc08", "Version"), "");
    }

    // A new default TRegistry created after the file is written finds its values.
    tree.Write("registry.ini", kRegistry, true);
    EXPECT_EQ(TRegistry().ReadString("SOFTWARE\\Quorvis\\QvAcc08", "Version"), "8.1.0")
        << "the default registry is the file SHOSEI_REGISTRY names";
}

} // namespace shosei
