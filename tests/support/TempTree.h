#pragma once
// A temporary folder for one test, removed afterwards, with helpers to point the program's special
// folders and registry at it.
#include <string>
#include <vector>

namespace shosei::test {

class TempTree {
public:
    TempTree();
    // Below the given folder instead of the system's temporary folder.
    explicit TempTree(const std::string& parent);
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Path() const { return path_; }
    std::string Sub(const std::string& relative) const;
    // Writes a file below the tree (parents created); `text` is UTF-8 and stored as CP932 when cp932 is set.
    std::string Write(const std::string& relative, const std::string& text, bool cp932 = false) const;
    std::string Read(const std::string& relative) const;

    // Points SHOSEI_COMMON_APPDATA, SHOSEI_DOCUMENTS, SHOSEI_RUNTIME_DIR, SHOSEI_REGISTRY and TEMP into
    // the tree; the previous values come back when the tree goes away.
    void UseAsEnvironment();

private:
    std::string path_;
    std::vector<std::pair<std::string, std::string>> savedEnv_;
    std::vector<std::string> setEnv_;
};

// A registry file registering the source application with the given version (empty: not registered).
std::string RegistryText(const std::string& version);

} // namespace shosei::test
