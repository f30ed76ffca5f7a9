/*
 * Tests dotted version text. VersionParts fills missing parts with 0, reads a non-number part as
 * 0, and gives all zeros for empty text or more than three parts. VersionText writes three numbers
 * that read back unchanged. VersionAccepted checks an installed version against a required one.
 */
#include "core/Version.h"

#include <gtest/gtest.h>

namespace shosei {

TEST(Version, PartsOfDottedText) {
    const std::pair<const char*, TVersionParts> cases[] = {
        {"8.0.0", {8, 0, 0}},     {"8.0", {8, 0, 0}},     {"8", {8, 0, 0}}, {"7.9.9", {7, 9, 9}},
        {"8.1.12", {8, 1, 12}},   {"8.0.0.1", {0, 0, 0}}, {"", {0, 0, 0}},  {"8.x.3", {8, 0, 3}},
        {"7.100.0", {7, 100, 0}}, {"10.0.0", {10, 0, 0}},
    };
    for (auto& [text, parts] : cases)
        EXPECT_EQ(VersionParts(text), parts) << text;
}

TEST(Version, TextOfThreeNumbersReadsBackAsTheSameParts) {
    const std::tuple<int, int, int, const char*> cases[] = {
        {8, 0, 0, "8.0.0"}, {8, 10, 2, "8.10.2"}, {0, 0, 0, "0.0.0"}, {12, 3, 456, "12.3.456"}};
    for (auto& [major, minor1, minor2, text] : cases) {
        EXPECT_EQ(VersionText(major, minor1, minor2), text);
        EXPECT_EQ(VersionParts(VersionText(major, minor1, minor2)), (TVersionParts{major, minor1, minor2}));
    }
}

// Parts compare as numbers, major first, so 8.10.0 beats 8.9.0 and 7.100.0 still loses to 8.0.0.
// Text that reads as 0.0.0 is refused, even against 0.0.0.
TEST(Version, InstalledVersionMustBeKnownAndNotOlderPartByPart) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"8.0.0", "8.0.0", true},    {"8.0", "8.0.0", true},      {"8.2.1", "8.0.0", true},
        {"10.0.0", "8.0.0", true},   {"8.10.0", "8.9.0", true},   {"8.0.100", "8.0.99", true},
        {"7.9.9", "8.0.0", false},   {"7.0.100", "8.0.0", false}, {"7.100.0", "8.0.0", false},
        {"7.99.99", "8.0.0", false}, {"8.9.0", "8.10.0", false},  {"8.0.0.1", "8.0.0", false},
        {"", "8.0.0", false},        {"0.0.0", "0.0.0", false},   {"abc", "8", false},
    };
    for (auto& [installed, required, accepted] : cases)
        EXPECT_EQ(VersionAccepted(installed, required), accepted) << installed << " against " << required;
}

} // namespace shosei
