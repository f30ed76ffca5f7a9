/*
 * Tests two helpers for application information files. ExpandNumberPlaceholder fills the one
 * integer conversion in a file name pattern. ReadAppInfo loads an INI-style CP932 file into a
 * TAppInfoRec and returns a status code.
 */
#include "platform/AppInfo.h"

#include "core/Cp932.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

namespace shosei {

TEST(AppInfo, ExpandNumberPlaceholderReplacesTheIntegerPlaceholderOnly) {
    struct Case {
        const char* pattern;
        int number;
        const char* expected;
    };
    // Integer conversions with flags, width or precision are filled, %% becomes one percent sign,
    // and any other conversion or a trailing lone percent is kept as written. For example, %.2d
    // with 5 gives 05, while 123 is not cut to two digits.
    const Case cases[] = {
        {"qvinit%.2d.fdb", 11, "qvinit11.fdb"},
        {"qvinit%.2d.fdb", 5, "qvinit05.fdb"},
        {"qvinit%.2d.fdb", 123, "qvinit123.fdb"},
        {"init%d.fdb", 7, "init7.fdb"},
        {"init%02d.fdb", 7, "init07.fdb"},
        {"init%3d.fdb", 7, "init  7.fdb"},
        {"100%%_%.2d.fdb", 21, "100%_21.fdb"},
        {"%d_100%%.fdb", 21, "21_100%.fdb"},
        {"init%%d.fdb", 21, "init%d.fdb"},
        {"qvacc.fdb", 11, "qvacc.fdb"},
        {"%s\\REruvu\\%s", 11, "%s\\REruvu\\%s"},
        {"%s%n%x", 11, "%s%n%x"},
        {"init%", 11, "init%"},
    };
    for (auto& c : cases)
        EXPECT_EQ(ExpandNumberPlaceholder(c.pattern, c.number), c.expected) << c.pattern;
}

TEST(AppInfo, ReadAppInfoTellsSuccessMissingFileEmptyOemAndUnreadableValues) {
    test::TempTree tree;
    const std::string good = ToCp932("[Application]\r\nOEM=Quorvis\r\nVerMajorDiff=2\r\n"
                                     "[Company]\r\nName=株式会社クオービス\r\n"
                                     "[Zaimu]\r\nAppTitle=Quorvis財務\r\nDataInitFile=qvinit%.2d.fdb\r\n");
    // Each case pairs file bytes with the status ReadAppInfo must return: 1 for a good file, 0 for
    // a missing one, -1 when OEM is empty or absent, and -10 when a value cannot be decoded as
    // CP932.
    const struct {
        const char* what;
        std::string bytes; // empty: no file
        int result;
    } cases[] = {
        {"good", good, 1},
        {"missing file", "", 0},
        {"empty OEM", "[Application]\r\nOEM=\r\nSince=2004\r\n", -1},
        {"no OEM", "[Application]\r\nSince=2004\r\n", -1},
        {"undecodable value", "[Application]\r\nOEM=Quorvis\r\n[Company]\r\nName=\x81\x20\r\n", -10},
    };
    for (auto& c : cases) {
        // An empty byte string marks the missing-file case, whose path under the tree is never
        // written.
        const std::string file =
            c.bytes.empty() ? tree.Sub("absent.ini") : tree.Write("AppInfo.ini", c.bytes);
        TAppInfoRec rec;
        EXPECT_EQ(ReadAppInfo(file, rec), c.result) << c.what;
    }

    TAppInfoRec rec;
    ASSERT_EQ(ReadAppInfo(tree.Write("AppInfo.ini", good), rec), 1);
    EXPECT_EQ(rec.oem, "Quorvis");
    EXPECT_EQ(rec.verMajorDiff, 2);
    EXPECT_EQ(rec.companyName, "株式会社クオービス");
    EXPECT_EQ(rec.appTitle, "Quorvis財務");
    EXPECT_EQ(rec.dataListCnt, 120) << "missing numbers take their defaults";
    // The expected names are the DataInitFile pattern expanded with 11, 21, 22, 23 and 31, numbers
    // the file itself does not give.
    EXPECT_EQ(rec.initFileNames, (std::vector<std::string>{"qvinit11.fdb", "qvinit21.fdb", "qvinit22.fdb",
                                                           "qvinit23.fdb", "qvinit31.fdb"}));
}

} // namespace shosei
