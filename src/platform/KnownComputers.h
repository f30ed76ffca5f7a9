#pragma once
// The computers this one knows by name, for the data server dialog's "参照": the stand-in for the
// Windows browse list of the network's computers is the hosts file (SHOSEI_HOSTS_FILE names another
// file; by default /etc/hosts).
#include <string>
#include <vector>

namespace shosei {

// The host names of the hosts file in the file's order, each once; the names of this computer's own
// loopback ("localhost", "ip6-…") are left out. An unreadable or missing file gives none.
std::vector<std::string> KnownComputerNames();

} // namespace shosei
