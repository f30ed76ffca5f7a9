#include "core/Cp932.h"

#include <gtest/gtest.h>

namespace shosei {

TEST(Cp932, WindowsCharactersRoundTripByteExact) {
    // ㈱ ① ～ － ＼ and an NEC/IBM extension kanji are where Shift_JIS variants differ.
    const std::pair<const char*, std::string> cases[] = {
        {"㈱", "\x87\x8a"}, {"①", "\x87\x40"},  {"～", "\x81\x60"},
        {"－", "\x81\x7c"}, {"髙", "\xfb\xfc"}, {"\\", "\\"},
        {"~", "~"},         {"ｱ", "\xb1"},      {"財務", "\x8d\xe0\x96\xb1"},
    };
    for (auto& [utf8, bytes] : cases) {
        EXPECT_EQ(ToCp932(utf8), bytes) << utf8;
        EXPECT_EQ(FromCp932(bytes), utf8) << utf8;
    }
}

TEST(Cp932, ControlBytesReadAsTheSameCodePointsBesideDoubleByteCharacters) {
    // Found by fuzzing: 1A, 1C and 7F read differently when the text also held a double-byte character.
    for (const char* control : {"\x1a", "\x1c", "\x7f"}) {
        EXPECT_EQ(FromCp932(std::string(control) + "\x82\xa0"), std::string(control) + "あ") << int(*control);
        EXPECT_EQ(ToCp932(std::string(control) + "あ"), std::string(control) + "\x82\xa0") << int(*control);
    }
}

TEST(Cp932, CharactersWithoutCp932FormAreErrorsTheCallerDecidesAbout) {
    EXPECT_THROW(ToCp932("A\u00a5B"), ECp932Error); // yen sign: no silent best fit
    EXPECT_THROW(ToCp932("😀"), ECp932Error);
    EXPECT_FALSE(FitsCp932("税\u2212"));
    EXPECT_TRUE(FitsCp932("税込み"));
    std::string replaced = ToCp932("a😀b", [](char32_t cp) { return "[" + std::to_string(cp) + "]"; });
    EXPECT_EQ(replaced, "a[128512]b");
}

TEST(Cp932, InvalidBytesAreRefused) {
    EXPECT_THROW(FromCp932("\x81"), ECp932Error);     // lead byte without trail byte
    EXPECT_THROW(FromCp932("\x81\x20"), ECp932Error); // trail byte out of range
    EXPECT_THROW(ToCp932("\xff\xfe"), ECp932Error);   // not UTF-8
}

} // namespace shosei
