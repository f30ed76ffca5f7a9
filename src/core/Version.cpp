/*
 * Turns dotted version texts into three numbers, writes such numbers back as text, and decides
 * whether an installed version meets a required one. VersionAccepted parses both texts through
 * VersionParts, and each part goes through ParseDecimalAs.
 */
#include "core/Version.h"
#include "core/TextRoutines.h"

#include <vector>

namespace shosei {
namespace {

long long PartOrZero(std::string_view part) {
    return ParseDecimalAs<long long>(part).value_or(0);
}

} // namespace

TVersionParts VersionParts(std::string_view version) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t dot = version.find('.', start);
        parts.push_back(
            version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    TVersionParts numbers{0, 0, 0};
    // Four or more parts give (0, 0, 0). An empty text is one empty part, so it gives (0, 0, 0)
    // too.
    if (parts.size() > numbers.size()) return numbers;
    for (size_t i = 0; i < parts.size(); ++i)
        numbers[i] = PartOrZero(parts[i]);
    return numbers;
}

std::string VersionText(int major, int minor1, int minor2) {
    return std::to_string(major) + "." + std::to_string(minor1) + "." + std::to_string(minor2);
}

bool VersionAccepted(std::string_view installed, std::string_view required) {
    const TVersionParts have = VersionParts(installed);
    // std::array compares element by element from the first, so "8.0.5" passes for "8.0.0" but
    // "7.9.9" does not. An installed version that reads as 0.0.0 is refused even when the required
    // one is also 0.0.0.
    return have != TVersionParts{0, 0, 0} && have >= VersionParts(required);
}

} // namespace shosei
