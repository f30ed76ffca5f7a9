#include "platform/Registry.h"

#include "core/Cp932.h"
#include "core/TextRoutines.h"
#include "platform/AtomicFile.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <cstdlib>

namespace shosei {
namespace {

std::string TrimSlashes(std::string path) {
    while (!path.empty() && path.back() == '\\') path.pop_back();
    while (!path.empty() && path.front() == '\\') path.erase(0, 1);
    return path;
}

std::vector<std::string> SectionNames(const std::string& fileName) {
    std::vector<std::string> names;
    std::string bytes;
    if (fileName.empty() || !ReadWholeFile(fileName, bytes)) return names;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        std::string line = bytes.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? bytes.size() : nl + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] != '[' || line.back() != ']') continue;
        names.push_back(TrimSlashes(FromCp932(line.substr(start + 1, line.size() - start - 2))));
    }
    return names;
}

} // namespace

TRegistry::TRegistry() : TRegistry(std::getenv("SHOSEI_REGISTRY") ? std::getenv("SHOSEI_REGISTRY") : "") {}

TRegistry::TRegistry(std::string fileName) : fileName_(std::move(fileName)), keys_(SectionNames(fileName_)) {}

bool TRegistry::KeyExists(const std::string& keyPath) const {
    const std::string wanted = AsciiLower(TrimSlashes(keyPath));
    for (auto& key : keys_) {
        std::string lower = AsciiLower(key);
        if (lower == wanted || lower.starts_with(wanted + "\\")) return true;
    }
    return false;
}

std::vector<std::string> TRegistry::SubKeyNames(const std::string& keyPath) const {
    const std::string prefix = AsciiLower(TrimSlashes(keyPath)) + "\\";
    std::vector<std::string> names;
    for (auto& key : keys_) {
        if (!AsciiLower(key).starts_with(prefix)) continue;
        std::string rest = key.substr(prefix.size());
        std::string child = rest.substr(0, rest.find('\\'));
        if (child.empty()) continue;
        bool seen = std::any_of(names.begin(), names.end(),
                                [&](const std::string& n) { return AsciiLower(n) == AsciiLower(child); });
        if (!seen) names.push_back(child);
    }
    // The system orders subkeys by their upper-cased names, so "_" sorts after the letters.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return AsciiUpper(a) < AsciiUpper(b); });
    return names;
}

std::string TRegistry::ReadString(const std::string& keyPath, const std::string& valueName) const {
    if (fileName_.empty()) return {};
    TIniFile ini(fileName_);
    const std::string wanted = AsciiLower(TrimSlashes(keyPath));
    for (auto& key : keys_)
        if (AsciiLower(key) == wanted) return ini.ReadString(key, valueName);
    return {};
}

} // namespace shosei
