#pragma once
// Where the server's file procedures may act: the data roots named in "shosei_udr.conf", the file beside
// the module that the server installation writes. One root a line:
//
//   # comment
//   DataRoot = /srv/shosei/data
//
// A root must be an absolute folder name without "..".
#include <string>
#include <vector>

namespace shosei::udr {

constexpr const char* kConfigFileName = "shosei_udr.conf";

struct TDataRoots {
    std::string configFile;
    std::vector<std::string> roots;
    std::string problem; // empty when the roots can be used; otherwise why not (Japanese)
};

// Reads the configuration beside the loaded module.
TDataRoots LoadDataRoots();
// Reads the configuration from the given file.
TDataRoots LoadDataRootsFrom(const std::string& configFile);

} // namespace shosei::udr
