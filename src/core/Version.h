#pragma once
#include <array>
#include <string>
#include <string_view>

namespace shosei {

// A dotted version "a.b.c" as its three numbers. One or two parts fill the rest with 0; any other number
// of parts gives (0, 0, 0), so "8.0.0.1" is unknown. A part that is not a decimal number counts as 0.
using TVersionParts = std::array<long long, 3>;
TVersionParts VersionParts(std::string_view version);

// The version "a.b.c" of its three numbers, as the data list and the data information file show it.
std::string VersionText(int major, int minor1, int minor2);

// True when the installed version is known (not 0.0.0) and not older than the required one. Versions
// are compared part by part as numbers, so "7.100.0" is older than "8.0.0" and "8.10.0" newer than
// "8.9.0".
bool VersionAccepted(std::string_view installed, std::string_view required);

} // namespace shosei
