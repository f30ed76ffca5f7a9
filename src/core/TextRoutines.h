#pragma once
// Text routines shared across the program. Texts are UTF-8; where a width is counted in bytes it is the
// width the text takes in CP932 (Shift_JIS), the encoding of every field the accounting data stores:
// one byte for ASCII and half-width katakana, two for every other character. Cutting a text to a byte
// width never leaves half of a double-byte character behind. Routines that measure in CP932 throw
// ECp932Error for a character CP932 cannot hold.
#include "core/Currency.h"
#include "core/Date.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shosei {

// The full-width space "　".
inline constexpr std::string_view kWideSpace = "\xE3\x80\x80";

// The text without half-width and full-width spaces at either end.
std::string TrimWide(std::string_view text);
// The text with every half-width and full-width space removed.
std::string RemoveAllSpaces(std::string_view text);
// n half-width spaces; an empty text for n above 510 (or below 1).
std::string Spaces(int n);

// Width of the text in CP932 bytes.
int Cp932Length(std::string_view text);
// Number of characters (code points) of a UTF-8 text.
int CharacterCount(std::string_view text);
// The text padded with spaces to n CP932 bytes, or cut to its first n bytes; a double-byte character
// cut in half becomes a space.
std::string PadCutBytes(std::string_view text, int n);
// The last n CP932 bytes of the text; a shorter text is left-padded with spaces. A double-byte character
// cut in half becomes a space.
std::string RightBytes(std::string_view text, int n);
// The text left-padded with "0" to n CP932 bytes; a longer text keeps its last n bytes as RightBytes.
std::string ZeroPadLeft(std::string_view text, int n);

// Repairs CP932 bytes (not UTF-8) that may end in, or hold, half a double-byte character: a lead byte
// (0x81..0x9F, 0xE0..0xFC) that is the last byte becomes a space; a lead byte followed by a byte that
// cannot be a trail byte (0x40..0x7E, 0x80..0xFC) becomes a space, and that following byte is kept when
// it is a character of its own (ASCII) or becomes a space too (0xFD..0xFF).
std::string FixSplitChar(std::string_view cp932);

// The parts of the text between separators, at most 51; everything from the first "//" on is dropped
// first (a comment). n separators give n + 1 parts; a text that is empty after the comment is dropped
// gives none.
std::vector<std::string> SplitText(std::string_view text, std::string_view separator);
// The n-th part (1-based) of the text split at the separator; empty when there is none.
std::string GetField(std::string_view text, std::string_view separator, int n);
// The text with the first `what` replaced by `with`; unchanged when `what` is empty or does not occur.
std::string ReplaceFirst(std::string text, std::string_view what, std::string_view with);
// The text with every `what` replaced by `with`, from left to right; a replacement is never searched
// again. Unchanged when `what` is empty.
std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with);
// As ReplaceAll, with ASCII letters compared regardless of case (for UTF-8 text).
std::string ReplaceAllIgnoringCase(std::string_view text, std::string_view what, std::string_view with);
// The text without TAB, CR and LF characters.
std::string RemoveControlChars(std::string_view text);
// The text with its ASCII letters upper-cased (lower-cased) and every other byte left as it is: names,
// keys and words of settings files compare this way. For UTF-8 text; in CP932 bytes the second byte of
// a double-byte character may look like a letter.
// The whole text as a decimal integer (optional "-", no blanks); nothing for any other text or a number
// outside the 64-bit range.
std::optional<int64_t> ParseDecimal(std::string_view text);
// As ParseDecimal, within the range of T.
template <typename T> std::optional<T> ParseDecimalAs(std::string_view text) {
    const auto value = ParseDecimal(text);
    if (!value || *value < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        *value > static_cast<int64_t>(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(*value);
}

std::string AsciiUpper(std::string text);
std::string AsciiLower(std::string text);
// The integer with thousands separators ("#,##0").
std::string FormatThousands(int64_t value);
// The text (spaces around it allowed) read as an amount, or 0 when it is not one.
Currency TextToCurrencyOr0(std::string_view text);
// The text read as a date in the short date format "yyyy/mm/dd" (month and day may have one digit;
// spaces around it allowed), or the null date when it is not one.
TDate TextToDateOr0(std::string_view text);

// Bit n counted from 1 (1..32) of the value; false for any other n.
bool TestBit(uint32_t value, int n);
// The flags with bit n (1..24) set; other n leave the flags unchanged.
uint32_t SetBit(uint32_t flags, int n);

// A size laid out for `designDpi` pixels per inch, scaled to `dpi` (0: the screen's, see
// SetScreenPixelsPerInch) and truncated toward zero; equal resolutions return the value unchanged.
int ScaleToDpi(int value, int designDpi, int dpi);
// The screen resolution used by ScaleToDpi for dpi 0; the user interface sets it from its main
// window's screen (96 until then).
void SetScreenPixelsPerInch(int dpi);
int ScreenPixelsPerInch();

// The items of one text split at a delimiter. An item in double quotes is taken whole (a doubled quote
// inside stands for one quote); an unquoted item ends at the delimiter or at a blank or control
// character, so blanks separate items too; blanks between items are skipped; two delimiters in a row
// give an empty item and a delimiter at the end a final empty item. A text without items leaves one
// empty item.
class TMojiBunkatu {
public:
    explicit TMojiBunkatu(char delimiter = ',') : delimiter_(delimiter) {}

    char Delimiter() const { return delimiter_; }
    void SetDelimiter(char delimiter) { delimiter_ = delimiter; }
    // Empties the list and splits the text into it.
    void Split(std::string_view text);
    int Count() const { return static_cast<int>(items_.size()); }
    // Item i (0-based); empty unless 0 <= i < Count().
    std::string Item(int i) const;
    const std::vector<std::string>& Items() const { return items_; }

private:
    char delimiter_;
    std::vector<std::string> items_;
};

} // namespace shosei
