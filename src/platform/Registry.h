#pragma once
// Read-only stand-in for HKEY_LOCAL_MACHINE. The installed products register themselves in an
// ini-style file (named by SHOSEI_REGISTRY): each section is a key path with "\" separators, each
// entry a value "name=value".
#include "platform/IniFile.h"

#include <string>
#include <vector>

namespace shosei {

class TRegistry {
public:
    // Opens the registry file (RegistryFile(): SHOSEI_REGISTRY or the system-wide default; no file: an
    // empty registry).
    TRegistry();
    explicit TRegistry(std::string fileName);

    // True when the key, or any key below it, is registered. Key paths compare without ASCII case.
    bool KeyExists(const std::string& keyPath) const;
    // Names of the direct subkeys, ascending without regard to case, as the system lists them.
    std::vector<std::string> SubKeyNames(const std::string& keyPath) const;
    // The value as text; empty when the key or the value is missing.
    std::string ReadString(const std::string& keyPath, const std::string& valueName) const;

private:
    TIniFile ini_;
    std::vector<std::string> keys_;     // every key path of the file
    std::vector<std::string> sections_; // the same sections as written in the file
};

} // namespace shosei
