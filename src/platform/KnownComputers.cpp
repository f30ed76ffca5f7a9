/*
 * Reads the hosts file line by line, cuts off comments, skips each line's first field (the
 * address) and collects the names after it. Loopback names and repeats are left out, so each name
 * keeps the place of its first appearance.
 */
#include "platform/KnownComputers.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace shosei {
namespace {

std::string HostsFile() {
    const char* path = std::getenv("SHOSEI_HOSTS_FILE");
    // An unset or empty SHOSEI_HOSTS_FILE falls back to /etc/hosts.
    return path && *path ? path : "/etc/hosts";
}

bool IsLoopbackName(const std::string& name) {
    return name == "localhost" || name.rfind("localhost.", 0) == 0 || name.rfind("ip6-", 0) == 0;
}

} // namespace

std::vector<std::string> KnownComputerNames() {
    std::vector<std::string> names;
    std::ifstream in(HostsFile());
    std::string line;
    while (std::getline(in, line)) {
        // A line without '#' stays whole, because find gives npos and substr then keeps
        // everything.
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string address, name;
        if (!(fields >> address)) continue;
        while (fields >> name)
            if (!IsLoopbackName(name) && std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(name);
    }
    return names;
}

} // namespace shosei
