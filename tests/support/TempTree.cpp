/*
 * Creates a uniquely named folder with mkdtemp, hands out paths below it, and removes it
 * recursively on destruction. UseAsEnvironment records each variable's earlier value, or that it
 * had none, before setting it, and the destructor undoes those settings before the folder goes.
 */
#include "support/TempTree.h"

#include "core/Cp932.h"
#include "platform/AtomicFile.h"
#include "platform/Paths.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace shosei::test {

TempTree::TempTree() : TempTree(std::filesystem::temp_directory_path().string()) {}

TempTree::TempTree(const std::string& parent) {
    // mkdtemp replaces the six X's in place, so the template must be a writable string; a failure
    // throws.
    std::string tmpl = (std::filesystem::path(parent) / "shosei-test-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

TempTree::~TempTree() {
    // Variables that had no value before are unset and the others get their old values back;
    // removal errors land in the error_code, so the destructor never throws.
    for (auto& name : setEnv_)
        ::unsetenv(name.c_str());
    for (auto& [name, value] : savedEnv_)
        ::setenv(name.c_str(), value.c_str(), 1);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempTree::Sub(const std::string& relative) const {
    return JoinPath(path_, relative);
}

std::string TempTree::Write(const std::string& relative, const std::string& text, bool cp932) const {
    std::string path = Sub(relative);
    // Parent folders are made first, so a nested path such as "a/b/c.txt" can be written.
    ForceDirectories(ExtractFileDir(path));
    WriteFileAtomic(path, cp932 ? ToCp932(text) : text);
    return path;
}

std::string TempTree::Read(const std::string& relative) const {
    std::string bytes;
    ReadWholeFile(Sub(relative), bytes);
    return bytes;
}

void TempTree::UseAsEnvironment() {
    const std::pair<const char*, std::string> vars[] = {
        {"SHOSEI_COMMON_APPDATA", Sub("appdata")},
        {"SHOSEI_DOCUMENTS", Sub("documents")},
        {"SHOSEI_RUNTIME_DIR", Sub("run")},
        {"SHOSEI_REGISTRY", Sub("registry.ini")},
        {"TEMP", Sub("temp")},
    };
    ForceDirectories(Sub("temp"));
    // By default this replaces the folder's mode bits, leaving read, write and search for the
    // owner only.
    std::filesystem::permissions(Sub("temp"), std::filesystem::perms::owner_all);
    for (auto& [name, value] : vars) {
        if (const char* old = std::getenv(name))
            savedEnv_.emplace_back(name, old);
        else
            setEnv_.emplace_back(name);
        ::setenv(name, value.c_str(), 1);
    }
}

std::string RegistryText(const std::string& version) {
    // An empty version yields a section for QvPay01 rather than QvAcc08, so the accounting product
    // is not registered; lines end with CRLF.
    if (version.empty()) return "[SOFTWARE\\Quorvis\\QvPay01]\r\nProduct=Quorvis給与\r\nVersion=1.0.0\r\n";
    return "[SOFTWARE\\Quorvis\\QvAcc08]\r\nProduct=Quorvis財務\r\nVersion=" + version + "\r\n";
}

} // namespace shosei::test
