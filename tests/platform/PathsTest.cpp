/*
 * Table tests for the path helpers. JoinPath collapses the slashes at the seam and ignores an
 * empty side, and ExtractFileDir and ExtractFileName split at the last slash. ForceDirectories
 * creates every missing parent and returns false when a file blocks the way or the path is root or
 * empty.
 */
#include "platform/Paths.h"

#include "platform/AtomicFile.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

namespace shosei {

TEST(Paths, JoinAndSplit) {
    enum Op { Join, Dir, Name };
    struct Case {
        Op op;
        const char* a;
        const char* b;
        const char* expected;
    };
    const Case cases[] = {
        {Join, "/data", "file.fdb", "/data/file.fdb"},
        {Join, "/data/", "file.fdb", "/data/file.fdb"},
        {Join, "/data//", "//sub/file.fdb", "/data/sub/file.fdb"},
        {Join, "/", "file.fdb", "/file.fdb"},
        {Join, "", "file.fdb", "file.fdb"},
        {Join, "/data", "", "/data"},
        {Join, "会計", "データ.fdb", "会計/データ.fdb"},
        {Dir, "/a/b/c.txt", "", "/a/b"},
        {Dir, "/a/b//c.txt", "", "/a/b"},
        {Dir, "/c.txt", "", "/"},
        {Dir, "c.txt", "", ""},
        {Name, "/a/b/c.txt", "", "c.txt"},
        {Name, "c.txt", "", "c.txt"},
        {Name, "/a/b/", "", ""},
    };
    for (auto& c : cases) {
        // Only Join uses b; the Dir and Name cases leave it empty.
        std::string got = c.op == Join  ? JoinPath(c.a, c.b)
                          : c.op == Dir ? ExtractFileDir(c.a)
                                        : ExtractFileName(c.a);
        EXPECT_EQ(got, c.expected) << c.op << " '" << c.a << "' '" << c.b << "'";
    }
}

TEST(Paths, ForceDirectoriesCreatesEveryMissingParent) {
    test::TempTree tree;
    tree.Write("file.txt", "x");
    const std::pair<std::string, bool> cases[] = {
        {tree.Sub("a/b/c"), true},
        {tree.Sub("a/b/c"), true}, // already there
        {tree.Sub("x/y/"), true},
        {tree.Sub("file.txt/sub"), false},
        {tree.Sub("file.txt"), false},
        {"/", false},
        {"", false},
    };
    for (auto& [path, result] : cases) {
        EXPECT_EQ(ForceDirectories(path), result) << "'" << path << "'";
        if (result) {
            EXPECT_TRUE(DirectoryExists(path)) << "'" << path << "'";
        }
    }
    // Confirms that the failed calls left the existing file in place.
    EXPECT_TRUE(FileExists(tree.Sub("file.txt")));
}

} // namespace shosei
