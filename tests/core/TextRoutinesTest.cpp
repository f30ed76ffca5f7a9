/*
 * Tests the text helpers: trimming of half- and full-width spaces, byte-width cuts counted in
 * CP932 that never leave half a character, and splitting, field lookup and replacement. It also
 * tests number and date parsing, 1-based bit tests, DPI scaling and the TMojiBunkatu splitter.
 * ScaleToDpi reads a process-wide screen resolution that SetScreenPixelsPerInch changes, so that
 * test restores 96.
 */
#include "core/TextRoutines.h"

#include "core/Cp932.h"

#include <gtest/gtest.h>
#include <limits>

namespace shosei {

// Both the ASCII space and the full-width space are trimmed from the ends, but tabs are not, and
// inner spaces stay. Spaces gives n blanks only for 1 to 510.
TEST(TextRoutines, WideSpacesAreTrimmedAndRemovedLikeHalfWidthOnes) {
    const std::pair<const char*, const char*> trims[] = {
        {"　 abc　", "abc"}, {" 　 a b　c 　 ", "a b　c"}, {"　", ""}, {"", ""},
        {"abc", "abc"},      {"\tabc", "\tabc"},
    };
    for (auto& [text, expected] : trims)
        EXPECT_EQ(TrimWide(text), expected) << text;
    EXPECT_EQ(RemoveAllSpaces(" A B　C 　あ "), "ABCあ");

    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(Spaces(510).size(), 510u);
    for (int n : {511, 0, -1})
        EXPECT_EQ(Spaces(n), "") << n;
}

// Widths are CP932 bytes: a is 1, あ is 2 and half-width ｱ is 1, giving 4. When a cut would split a
// double-byte character, the lone half becomes a space. ZeroPadLeft pads with 0 only where there
// is no half character.
TEST(TextRoutines, ByteWidthsCountCp932BytesAndNeverSplitACharacter) {
    EXPECT_EQ(Cp932Length("aあｱ"), 4);

    struct Case {
        const char* text;
        int n;
        const char* padCut;
        const char* right;
        const char* zeroPad;
    } cases[] = {
        {"abcあいう", 4, "abc ", "いう", "いう"},    // the 4th byte is the first half of あ
        {"abcあいう", 5, "abcあ", " いう", " いう"}, // the 5th byte from the end is the second half of あ
        {"ab", 4, "ab  ", "  ab", "00ab"},
        {"abcdef", 3, "abc", "def", "def"},
        {"あいう", 4, "あい", "いう", "いう"},
        {"あいう", 3, "あ ", " う", " う"}, // a trail byte left alone becomes a space
        {"ｱｲｳｴ", 2, "ｱｲ", "ｳｴ", "ｳｴ"},      // half-width katakana take one byte
        {"12", 5, "12   ", "   12", "00012"},
        {"123456", 3, "123", "456", "456"},
        {"あ", 0, "", "", ""},
    };
    for (auto& c : cases) {
        EXPECT_EQ(PadCutBytes(c.text, c.n), c.padCut) << c.text << " " << c.n;
        EXPECT_EQ(RightBytes(c.text, c.n), c.right) << c.text << " " << c.n;
        EXPECT_EQ(ZeroPadLeft(c.text, c.n), c.zeroPad) << c.text << " " << c.n;
    }
    // A character with no CP932 encoding throws instead of getting a guessed width.
    EXPECT_THROW(PadCutBytes("a\U0001F600", 4), ECp932Error) << "no CP932 width for a character CP932 lacks";
}

// A lead byte without a valid trail byte becomes a space. The byte that follows is kept when it
// stands as a character on its own, and dropped when it is no character at all.
TEST(TextRoutines, FixSplitCharRepairsHalfCharactersInCp932Bytes) {
    const std::pair<std::string, std::string> cases[] = {
        {"ab\x82", "ab "},             // cut after a lead byte
        {"\x82\xa0", "\x82\xa0"},      // あ stays
        {"\x81\x97\x82", "\x81\x97 "}, // ＠ has a trail byte in the lead range
        {std::string("\x82"
                     "0a"),
         " 0a"}, // the digit after a stray lead byte is kept
        {"\x82\xfd"
         "a",
         "  a"}, // a byte that is no character at all goes too
        {"abc", "abc"},
    };
    for (auto& [bytes, expected] : cases)
        EXPECT_EQ(FixSplitChar(bytes), expected);
}

// Everything from // on is dropped, and empty fields are kept. The result is capped at 51 parts,
// so 0 to 59 yields 0 to 50.
TEST(TextRoutines, SplitTextDropsTheCommentAndKeepsAtMost51Parts) {
    EXPECT_EQ(SplitText("a,b//c", ","), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(SplitText("a,,b,", ","), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(SplitText("a::b", "::"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(SplitText("// only a comment", ",").empty());
    std::string many = "0";
    for (int i = 1; i < 60; ++i)
        many += "," + std::to_string(i);
    const auto parts = SplitText(many, ",");
    ASSERT_EQ(parts.size(), 51u);
    EXPECT_EQ(parts.back(), "50");

    // GetField is 1-based and gives empty text out of range. Unlike SplitText it does not cut at
    // //, so splitting a//b on / gives a, an empty field and b.
    EXPECT_EQ(GetField("a,b,c", ",", 2), "b");
    EXPECT_EQ(GetField("a,b,c", ",", 4), "");
    EXPECT_EQ(GetField("a,b,c", ",", 0), "");
    EXPECT_EQ(GetField("a//b", "/", 3), "b") << "fields keep what follows //";
    // Tab, CR and LF are removed, but a plain space is kept.
    EXPECT_EQ(RemoveControlChars("a\tb\r\nc d"), "abc d");
}

// ReplaceAll resumes after the inserted text, so replacing a with aa in aaa ends with six a's
// instead of looping. An empty pattern or a pattern longer than the text leaves the text
// unchanged.
TEST(TextRoutines, ReplacingNeverSearchesAReplacementAndLeavesAnEmptyPatternAlone) {
    struct Case {
        const char *text, *what, *with, *first, *all, *allIgnoringCase;
    };
    const Case cases[] = {
        {"医業収益と医業費用", "医業", "事業", "事業収益と医業費用", "事業収益と事業費用",
         "事業収益と事業費用"},
        {"aaa", "a", "aa", "aaaa", "aaaaaa", "aaaaaa"},
        {"/home/Hanako/data", "/HOME/hanako", "~", "/home/Hanako/data", "/home/Hanako/data", "~/data"},
        {"%s を終了します。%s", "%s", "連動", "連動 を終了します。%s", "連動 を終了します。連動",
         "連動 を終了します。連動"},
        {"abc", "", "x", "abc", "abc", "abc"},
        {"", "a", "x", "", "", ""},
        {"abc", "abcd", "x", "abc", "abc", "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceFirst(c.text, c.what, c.with), c.first) << c.text << " / " << c.what;
        EXPECT_EQ(ReplaceAll(c.text, c.what, c.with), c.all) << c.text << " / " << c.what;
        EXPECT_EQ(ReplaceAllIgnoringCase(c.text, c.what, c.with), c.allIgnoringCase)
            << c.text << " / " << c.what;
    }
}

TEST(TextRoutines, NumbersAndDatesFromAndToText) {
    // int64 min is formatted without negating it into overflow.
    const std::pair<int64_t, const char*> thousands[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {-1234567, "-1,234,567"},
        {std::numeric_limits<int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (auto& [value, text] : thousands)
        EXPECT_EQ(FormatThousands(value), text);

    // Surrounding spaces and thousands commas are accepted. Empty, malformed or overflowing text
    // gives a zero Currency instead of throwing.
    EXPECT_EQ(TextToCurrencyOr0(" 12.5 "), Currency::Parse("12.5"));
    EXPECT_EQ(TextToCurrencyOr0("1,234"), Currency::FromYen(1234));
    for (const char* bad : {"", "abc", "1.2.3", "99999999999999999999"})
        EXPECT_EQ(TextToCurrencyOr0(bad), Currency()) << bad;

    EXPECT_EQ(TextToDateOr0("2004/04/01"), (TDate{2004, 4, 1}));
    EXPECT_EQ(TextToDateOr0(" 2004/4/1 "), (TDate{2004, 4, 1}));
    // Only year/month/day with slashes, a four-digit year and one- or two-digit parts is read,
    // with surrounding spaces allowed. Anything else, or an impossible date, gives TDate{}.
    for (const char* bad : {"", "2004/02/30", "04/4/1", "2004-04-01", "2004/4/1/", "2004/4", "2004/004/1"})
        EXPECT_EQ(TextToDateOr0(bad), TDate{}) << bad;
}

// Bit n has the value 1 << (n - 1), so bit 10 of 512 is set. Positions outside 1 to 32 test false,
// and SetBit ignores positions above 24.
TEST(TextRoutines, BitsAreCountedFromOne) {
    EXPECT_TRUE(TestBit(512, 10));
    EXPECT_FALSE(TestBit(512, 9));
    EXPECT_TRUE(TestBit(0x80000000u, 32));
    EXPECT_FALSE(TestBit(0xFFFFFFFFu, 0));
    EXPECT_FALSE(TestBit(0xFFFFFFFFu, 33));
    EXPECT_EQ(SetBit(0, 1), 1u);
    EXPECT_EQ(SetBit(0, 24), 1u << 23);
    EXPECT_EQ(SetBit(4, 25), 4u) << "only bits 1..24 can be set";
    EXPECT_EQ(SetBit(5, 3), 5u);
}

// The result is value * target / design, truncated toward zero: 10 * 120 / 96 = 12.5, giving 12. A
// design resolution of 0 leaves the value unchanged, and a target of 0 takes the screen
// resolution.
TEST(TextRoutines, ScaleToDpiScalesFromTheDesignResolution) {
    EXPECT_EQ(ScaleToDpi(100, 96, 144), 150);
    EXPECT_EQ(ScaleToDpi(10, 96, 120), 12) << "12.5 truncated";
    EXPECT_EQ(ScaleToDpi(-10, 96, 120), -12);
    EXPECT_EQ(ScaleToDpi(77, 120, 120), 77);
    EXPECT_EQ(ScaleToDpi(77, 0, 120), 77) << "no design resolution: unchanged";
    SetScreenPixelsPerInch(192);
    EXPECT_EQ(ScaleToDpi(10, 96, 0), 20) << "0 takes the screen's resolution";
    SetScreenPixelsPerInch(96);
    EXPECT_EQ(ScaleToDpi(10, 96, 0), 10);
}

// Items are trimmed, and blanks also split unquoted text, so My Data gives two items. Quotes keep
// the delimiter, and a doubled quote becomes one. An unclosed quote takes the rest of the text,
// and empty or blank text gives one empty item.
TEST(TextRoutines, MojiBunkatuSplitsDelimitedText) {
    struct Case {
        char delimiter;
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {'\\', "C:\\My Data\\DATA\\12", {"C:", "My", "Data", "DATA", "12"}},
        {'\\', "", {""}},
        {'\\', "   ", {""}},
        {',', "a,,b,", {"a", "", "b", ""}},
        {',', " a , b ", {"a", "b"}},
        {',', "\"x, \"\"y\"\"\",z", {"x, \"y\"", "z"}},
        {',', "\"open", {"open"}},
        {',', "表,あ い", {"表", "あ", "い"}},
    };
    // The default delimiter is a comma. Each Split replaces the previous items, so after the loop
    // the list holds the last case.
    TMojiBunkatu list;
    EXPECT_EQ(list.Delimiter(), ',');
    for (auto& c : cases) {
        list.SetDelimiter(c.delimiter);
        list.Split(c.text);
        EXPECT_EQ(list.Items(), c.items) << c.text;
        EXPECT_EQ(list.Count(), static_cast<int>(c.items.size()));
    }
    EXPECT_EQ(list.Item(0), "表");
    // Out-of-range indexes give empty text.
    EXPECT_EQ(list.Item(-1), "");
    EXPECT_EQ(list.Item(list.Count()), "");
}

} // namespace shosei
