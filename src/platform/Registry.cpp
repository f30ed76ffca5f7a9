/*
 * Loads the ini-style registry file once and answers key lookups from the section names kept in
 * memory, comparing key paths without ASCII case. keys_ and sections_ run in parallel: index i
 * holds the trimmed path and the section name as written. ReadString matches on the trimmed form
 * and still asks the ini file for the exact section.
 */
#include "platform/Registry.h"

#include "core/Cp932.h"
#include "core/TextRoutines.h"
#include "platform/IniFile.h"
#include "platform/SpecialFolders.h"

#include <algorithm>
#include <cstdlib>

namespace shosei {
namespace {

std::string TrimSlashes(std::string path) {
    while (!path.empty() && path.back() == '\\')
        path.pop_back();
    while (!path.empty() && path.front() == '\\')
        path.erase(0, 1);
    return path;
}

} // namespace

TRegistry::TRegistry() : TRegistry(RegistryFile()) {}

// The file is read once; its key paths are kept without surrounding "\" beside the names as written.
TRegistry::TRegistry(std::string fileName) : ini_(std::move(fileName)) {
    for (const std::string& section : ini_.SectionNames()) {
        keys_.push_back(TrimSlashes(section));
        sections_.push_back(section);
    }
}

bool TRegistry::KeyExists(const std::string& keyPath) const {
    const std::string wanted = AsciiLower(TrimSlashes(keyPath));
    for (auto& key : keys_) {
        std::string lower = AsciiLower(key);
        // A key also counts as present when only deeper keys are registered. The added "\" stops
        // "Soft" from matching "Software".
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
        // Only the first part below the prefix counts. Example: for "A", the key "A\B\C" gives the
        // child "B".
        std::string child = rest.substr(0, rest.find('\\'));
        if (child.empty()) continue;
        bool seen = std::any_of(names.begin(), names.end(),
                                [&](const std::string& n) { return AsciiLower(n) == AsciiLower(child); });
        // Repeats are dropped without regard to case, and the first spelling met is kept.
        if (!seen) names.push_back(child);
    }
    // The system orders subkeys by their upper-cased names, so "_" sorts after the letters.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return AsciiUpper(a) < AsciiUpper(b); });
    return names;
}

std::string TRegistry::ReadString(const std::string& keyPath, const std::string& valueName) const {
    const std::string wanted = AsciiLower(TrimSlashes(keyPath));
    for (size_t i = 0; i < keys_.size(); ++i)
        if (AsciiLower(keys_[i]) == wanted) return ini_.ReadString(sections_[i], valueName);
    return {};
}

} // namespace shosei
