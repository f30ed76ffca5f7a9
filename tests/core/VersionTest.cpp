#include "core/Version.h"

#include <gtest/gtest.h>

namespace shosei {

TEST(Version, NumberOfDottedText) {
    const std::pair<const char*, int> cases[] = {
        {"8.0.0", 80000}, {"8.0", 80000},   {"8", 80000}, {"7.9.9", 70909},
        {"8.1.12", 80112}, {"8.0.0.1", 0}, {"", 0},      {"8.x.3", 80003},
    };
    for (auto& [text, number] : cases) EXPECT_EQ(VersionNumber(text), number) << text;
}

TEST(Version, InstalledVersionMustBeKnownAndNotOlder) {
    EXPECT_TRUE(VersionAccepted("8.0.0", "8.0.0"));
    EXPECT_TRUE(VersionAccepted("8.0", "8.0.0"));
    EXPECT_TRUE(VersionAccepted("8.2.1", "8.0.0"));
    EXPECT_FALSE(VersionAccepted("7.9.9", "8.0.0"));
    EXPECT_FALSE(VersionAccepted("8.0.0.1", "8.0.0"));
    EXPECT_FALSE(VersionAccepted("", "8.0.0"));
}

} // namespace shosei
