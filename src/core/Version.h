#pragma once
#include <string_view>

namespace shosei {

// A dotted version "a.b.c" as one comparable integer: each part printed with at least two digits and
// the three joined ("8.0.0" -> 80000, "8.1.12" -> 80112). One or two parts fill the rest with 0; any
// other number of parts, or an unreadable part (which counts as 0), follows the same rule, so "8.0.0.1"
// gives 0.
int VersionNumber(std::string_view version);

// True when the installed version is known (its number is above 0) and not older than the required one.
bool VersionAccepted(std::string_view installed, std::string_view required);

} // namespace shosei
