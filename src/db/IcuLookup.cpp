#include "db/IcuLookup.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace shosei::fbapi {
namespace {

constexpr const char kCommonPrefix[] = "libicuuc.so.";
constexpr const char kI18nPrefix[] = "libicui18n.so.";

bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

int NoteIcuFolder(dl_phdr_info* info, size_t, void* folder) {
    const char* path = info->dlpi_name;
    const char* slash = path ? std::strrchr(path, '/') : nullptr;
    if (slash == nullptr || !StartsWith(slash + 1, kCommonPrefix)) return 0;
    static_cast<std::string*>(folder)->assign(path, static_cast<size_t>(slash - path));
    return 1;
}

using DlopenFunction = void* (*)(const char*, int);

DlopenFunction LoadersDlopen() {
    static const DlopenFunction loaders = reinterpret_cast<DlopenFunction>(::dlsym(RTLD_NEXT, "dlopen"));
    return loaders;
}

} // namespace

const std::string& IcuLibraryFolder() {
    static const std::string folder = [] {
        std::string found;
        ::dl_iterate_phdr(NoteIcuFolder, &found);
        return found;
    }();
    return folder;
}

bool IsIcuLibraryName(const char* name) {
    return name != nullptr && (StartsWith(name, kCommonPrefix) || StartsWith(name, kI18nPrefix));
}

} // namespace shosei::fbapi

// Takes the place of the loader's dlopen for the whole process (programs linked with this library export
// it). ICU library names asked for without a folder are looked up in the folder of the loaded ICU only;
// everything else goes to the loader unchanged.
extern "C" void* dlopen(const char* file, int mode) {
    using namespace shosei::fbapi;
    DlopenFunction loaders = LoadersDlopen();
    if (loaders == nullptr) return nullptr;
    if (IsIcuLibraryName(file) && !IcuLibraryFolder().empty()) {
        const std::string path = IcuLibraryFolder() + "/" + file;
        return loaders(path.c_str(), mode);
    }
    return loaders(file, mode);
}
