#include "core/Version.h"
#include "core/TextRoutines.h"

#include <cstdio>
#include <string>
#include <vector>

namespace shosei {
namespace {

int PartOrZero(std::string_view part) { return ParseDecimalAs<int>(part).value_or(0); }

} // namespace

int VersionNumber(std::string_view version) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t dot = version.find('.', start);
        parts.push_back(version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    int a = 0, b = 0, c = 0;
    if (parts.size() >= 1 && parts.size() <= 3) {
        a = PartOrZero(parts[0]);
        if (parts.size() >= 2) b = PartOrZero(parts[1]);
        if (parts.size() == 3) c = PartOrZero(parts[2]);
    }
    char text[48];
    std::snprintf(text, sizeof text, "%.2d%.2d%.2d", a, b, c);
    // The joined digits are read as one integer; a text that does not fit reads as 0.
    return PartOrZero(text);
}

bool VersionAccepted(std::string_view installed, std::string_view required) {
    const int have = VersionNumber(installed);
    return have > 0 && have >= VersionNumber(required);
}

} // namespace shosei
