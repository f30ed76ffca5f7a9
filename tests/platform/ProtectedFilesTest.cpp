// Which targets an output may not replace: judged by where the path leads once links and ".." are
// resolved, against the installation's folders and the data set in use.
#include "platform/ProtectedFiles.h"

#include "platform/AppSettings.h"
#include "platform/Paths.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace shosei {
namespace {

namespace fs = std::filesystem;

TEST(ProtectedFiles, TargetsInsideTheInstallationOrTheDataSetAreRefusedThroughLinksToo) {
    test::TempTree tree;
    TAppSettings& s = AppSettings();
    const TAppSettings saved = s;
    s.programFolder = tree.Sub("prog/bin");
    s.appDataFolder = tree.Sub("appdata/Quorvis");
    s.systemFolder = tree.Sub("appdata/Quorvis/data");
    const std::string dataSet = tree.Sub("elsewhere/0007");
    for (const char* file : {"prog/bin/AppInfo.ini", "appdata/Quorvis/QvAcc.ini",
                             "appdata/Quorvis/data/qvaccdef.fdb", "elsewhere/0007/qvacc.fdb", "out/old.xml"})
        tree.Write(file, "x");
    fs::create_directory_symlink(dataSet, tree.Sub("out/link-to-data"));
    fs::create_symlink(tree.Sub("appdata/Quorvis/QvAcc.ini"), tree.Sub("out/settings.xml"));
    fs::create_symlink(tree.Sub("out/loop"), tree.Sub("out/loop"));

    const struct {
        std::string target;
        bool refused;
    } cases[] = {
        {tree.Sub("elsewhere/0007/qvacc.fdb"), true},
        {tree.Sub("elsewhere/0007/new.xml"), true},
        {tree.Sub("out/link-to-data/qvacc.fdb"), true},
        {tree.Sub("out/../elsewhere/0007/qvacc.fdb"), true},
        {tree.Sub("out/settings.xml"), true},
        {tree.Sub("appdata/Quorvis/data/qvaccdef.fdb"), true},
        {tree.Sub("appdata/Quorvis/ini/Shosei.ini"), true},
        {tree.Sub("prog/bin/AppInfo.ini"), true},
        {tree.Sub("out/loop/x.xml"), true},
        {tree.Sub("out/old.xml"), false},
        {tree.Sub("out/new/company.xml"), false},
        {tree.Sub("elsewhere/00070/company.xml"), false}, // a folder whose name only begins alike
        {tree.Sub("appdata/Quorvis2.xml"), false},
    };
    for (const auto& c : cases) {
        const std::string reason = ProtectedTargetReason(c.target, dataSet);
        EXPECT_EQ(!reason.empty(), c.refused) << c.target << ": " << reason;
    }
    // Without a data set in use only the installation's folders count.
    EXPECT_EQ(ProtectedTargetReason(tree.Sub("elsewhere/0007/qvacc.fdb"), ""), "");
    s = saved;
}

} // namespace
} // namespace shosei
