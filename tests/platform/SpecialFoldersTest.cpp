/*
 * Tests where the program's special folders resolve. UseAsEnvironment points the overrides at a
 * temporary tree, and trailing slashes in an override are trimmed. Without overrides, the shared
 * data folder is /var/lib and the registry file is /etc/shosei/registry.ini, whatever
 * XDG_DATA_HOME says. PrivateTempFolder uses TEMP only when nobody but the owner can write there.
 * Otherwise it falls back to a temp folder below the runtime folder, created with mode 0700, and
 * returns empty when that fallback is writable by others.
 */
#include "platform/SpecialFolders.h"

#include "platform/Paths.h"
#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace shosei {
namespace {

using test::TempTree;

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Masks off the file-type bits, keeping the permission, setuid, setgid and sticky bits, so a
    // mode like 01777 can be compared directly.
    return st.st_mode & 07777;
}

} // namespace

TEST(SpecialFolders, EnvironmentOverridesNameTheFolders) {
    TempTree tree;
    tree.UseAsEnvironment();
    EXPECT_EQ(CommonAppDataFolder(), tree.Sub("appdata"));
    EXPECT_EQ(DocumentsFolder(), tree.Sub("documents"));
    EXPECT_EQ(RuntimeFolder(), tree.Sub("run"));
    EXPECT_TRUE(DirectoryExists(tree.Sub("run"))) << "the runtime folder is created on demand";

    ::setenv("SHOSEI_DOCUMENTS", (tree.Sub("documents") + "//").c_str(), 1);
    ::setenv("SHOSEI_COMMON_APPDATA", (tree.Sub("appdata") + "/").c_str(), 1);
    // Both a double and a single trailing slash are stripped from the override.
    EXPECT_EQ(DocumentsFolder(), tree.Sub("documents"));
    EXPECT_EQ(CommonAppDataFolder(), tree.Sub("appdata"));
    EXPECT_EQ(RegistryFile(), tree.Sub("registry.ini"));
}

TEST(SpecialFolders, WithoutOverridesTheInstallationIsSystemWide) {
    TempTree tree;
    tree.UseAsEnvironment();
    ::setenv("XDG_DATA_HOME", tree.Sub("xdg").c_str(), 1); // one user's data: not the installation's
    ::unsetenv("SHOSEI_COMMON_APPDATA");
    ::unsetenv("SHOSEI_REGISTRY");
    // XDG_DATA_HOME is set at this point and is still not used.
    EXPECT_EQ(CommonAppDataFolder(), "/var/lib");
    EXPECT_EQ(RegistryFile(), "/etc/shosei/registry.ini");
    ::unsetenv("XDG_DATA_HOME");
}

TEST(SpecialFolders, PrivateTempFolderUsesTempOnlyWhenNobodyElseCanWriteThere) {
    struct Case {
        const char* what;
        int tempMode; // -1: TEMP names no folder
        bool usesTemp;
    };
    const Case cases[] = {
        {"private", 0700, true},         {"readable by others", 0755, true}, {"group-writable", 0770, false},
        {"world-writable", 0777, false}, {"like /tmp", 01777, false},        {"missing", -1, false},
    };
    for (auto& c : cases) {
        TempTree tree;
        tree.UseAsEnvironment();
        // The missing case points TEMP at a folder that does not exist; every other case changes
        // the mode of the tree's temp folder.
        if (c.tempMode < 0)
            ::setenv("TEMP", tree.Sub("no-such-folder").c_str(), 1);
        else
            ASSERT_EQ(::chmod(tree.Sub("temp").c_str(), static_cast<mode_t>(c.tempMode)), 0);

        const std::string folder = PrivateTempFolder();
        if (c.usesTemp) {
            EXPECT_EQ(folder, tree.Sub("temp")) << c.what;
        } else {
            EXPECT_EQ(folder, tree.Sub("run/temp")) << c.what;
            EXPECT_TRUE(DirectoryExists(folder)) << c.what;
            // The fallback folder is created for the owner only.
            EXPECT_EQ(ModeOf(folder), 0700u) << c.what;
        }
    }
}

TEST(SpecialFolders, APlantedSharedFolderIsNeverUsedForWorkingFiles) {
    TempTree tree;
    tree.UseAsEnvironment();
    ASSERT_EQ(::chmod(tree.Sub("temp").c_str(), 0777), 0);
    ASSERT_TRUE(ForceDirectories(tree.Sub("run/temp")));
    ASSERT_EQ(::chmod(tree.Sub("run/temp").c_str(), 0777), 0);
    // An existing fallback that others can write is not reused, so no working folder is returned.
    EXPECT_EQ(PrivateTempFolder(), "");
}

} // namespace shosei
