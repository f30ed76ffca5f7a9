// The engine's ICU look-ups: made in the folder of the ICU this program runs with, and nowhere else.
#include "db/IcuLookup.h"

#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>

namespace shosei {
namespace {

// The path of the ICU common library the dynamic loader loaded with this program.
std::string LoadedIcuCommonLibrary() {
    std::string path;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            const char* slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
            if (slash == nullptr || std::strncmp(slash + 1, "libicuuc.so.", 12) != 0) return 0;
            *static_cast<std::string*>(out) = info->dlpi_name;
            return 1;
        },
        &path);
    return path;
}

std::string LoaderError() {
    const char* error = ::dlerror();
    return error ? error : "";
}

::testing::AssertionResult BeginsWith(const std::string& text, const std::string& start) {
    if (text.rfind(start, 0) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << text << "\" does not begin with \"" << start << "\"";
}

TEST(IcuLookup, TheEnginesCallsReachTheLookUp) {
    // The engine is loaded at run time and binds dlopen by name: the program's own must be the one found.
    EXPECT_EQ(::dlsym(RTLD_DEFAULT, "dlopen"), reinterpret_cast<void*>(&::dlopen));
}

TEST(IcuLookup, IcuNamesAreLookedUpInTheLoadedIcusFolderOnly) {
    const std::string loaded = LoadedIcuCommonLibrary();
    ASSERT_FALSE(loaded.empty());
    const std::string folder = loaded.substr(0, loaded.rfind('/'));
    EXPECT_EQ(fbapi::IcuLibraryFolder(), folder);

    // Versions that are not installed fail with the loader's error for that folder.
    for (const char* missing : {"libicuuc.so.4_19", "libicuuc.so.419", "libicui18n.so.7_2"}) {
        ::dlerror();
        EXPECT_EQ(::dlopen(missing, RTLD_LAZY), nullptr) << missing;
        EXPECT_TRUE(BeginsWith(LoaderError(), folder + "/" + missing + ":"));
    }

    // The installed version is the library already loaded.
    const std::string name = loaded.substr(loaded.rfind('/') + 1);
    void* found = ::dlopen(name.c_str(), RTLD_LAZY);
    ASSERT_NE(found, nullptr) << LoaderError();
    link_map* map = nullptr;
    ASSERT_EQ(::dlinfo(found, RTLD_DI_LINKMAP, &map), 0);
    EXPECT_EQ(std::string(map->l_name), loaded);
    ::dlclose(found);
}

TEST(IcuLookup, OtherNamesTakeTheLoadersUsualPath) {
    EXPECT_FALSE(fbapi::IsIcuLibraryName("libicudata.so.72"));
    EXPECT_FALSE(fbapi::IsIcuLibraryName("/usr/lib/libicuuc.so.72"));
    ::dlerror();
    EXPECT_EQ(::dlopen("libshosei-not-installed.so.1", RTLD_LAZY), nullptr);
    EXPECT_TRUE(BeginsWith(LoaderError(), "libshosei-not-installed.so.1:"));
    void* math = ::dlopen("libm.so.6", RTLD_LAZY);
    EXPECT_NE(math, nullptr) << LoaderError();
    if (math) ::dlclose(math);
}

} // namespace
} // namespace shosei
