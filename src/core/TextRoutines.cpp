/*
 * Text helpers for UTF-8 strings whose widths are counted in CP932 bytes, as fixed-width fields
 * and screens count them, plus splitting, replacing, parsing, bit flags and pixel scaling. The
 * byte-width functions convert to CP932, pad or cut there, and convert back; LastBytes and
 * FixSplitChar make sure that no half of a double-byte character survives a cut. SplitText and
 * GetField share SplitAll, and both replacement functions share ReplaceEach. ScaleToDpi reads the
 * screen resolution that SetScreenPixelsPerInch stores. A TMojiBunkatu holds only the items of its
 * latest Split call.
 */
#include "core/TextRoutines.h"

#include <charconv>

#include "core/Cp932.h"

#include <stdexcept>

namespace shosei {
namespace {

// A byte in these ranges opens a two-byte CP932 character; any other byte is a character of its
// own.
bool IsLeadByte(unsigned char b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
bool IsTrailByte(unsigned char b) {
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

unsigned char Byte(std::string_view text, size_t i) {
    return static_cast<unsigned char>(text[i]);
}

// The last n bytes of CP932 text, with the trail byte of a character cut at the start replaced by a
// space. The text must be longer than n.
std::string LastBytes(const std::string& cp932, size_t n) {
    const size_t start = cp932.size() - n;
    // A trail byte can fall in the same range as a lead byte, so character boundaries are found by
    // stepping whole characters from the front.
    size_t pos = 0;
    while (pos < start)
        pos += IsLeadByte(Byte(cp932, pos)) && pos + 1 < cp932.size() ? 2 : 1;
    if (pos == start) return cp932.substr(start);
    // Here a character straddles the cut: for "あb" cut to 2 bytes, start is 1, the walk jumps from
    // 0 to 2, and the result is " b".
    return ' ' + cp932.substr(start + 1);
}

std::string_view TrimAscii(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::vector<std::string> SplitAll(std::string_view text, std::string_view separator, size_t limit) {
    std::vector<std::string> parts;
    if (separator.empty()) {
        parts.emplace_back(text);
        return parts;
    }
    // Once `limit` parts are collected, the rest of the text is dropped: "a,b,c" with limit 2
    // gives "a" and "b". Text without the separator, including empty text, gives one part.
    while (parts.size() < limit) {
        const size_t at = text.find(separator);
        parts.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) break;
        text.remove_prefix(at + separator.size());
    }
    return parts;
}

// The resolution shared by ScaleToDpi and its setter; 96 until a positive value is set.
int g_screenDpi = 96;

} // namespace

std::string TrimWide(std::string_view text) {
    // Strips one space at a time, leading ones first, until neither end holds an ASCII space or
    // kWideSpace.
    while (true) {
        if (text.starts_with(' '))
            text.remove_prefix(1);
        else if (text.starts_with(kWideSpace))
            text.remove_prefix(kWideSpace.size());
        else if (text.ends_with(' '))
            text.remove_suffix(1);
        else if (text.ends_with(kWideSpace))
            text.remove_suffix(kWideSpace.size());
        else
            return std::string(text);
    }
}

std::string RemoveAllSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Removes every ASCII space and every kWideSpace sequence, wherever it stands.
    for (size_t i = 0; i < text.size();) {
        if (text[i] == ' ')
            ++i;
        else if (text.substr(i).starts_with(kWideSpace))
            i += kWideSpace.size();
        else
            out += text[i++];
    }
    return out;
}

std::string Spaces(int n) {
    // Counts outside 1..510 give the empty text.
    if (n < 1 || n > 510) return {};
    return std::string(static_cast<size_t>(n), ' ');
}

int Cp932Length(std::string_view text) {
    return static_cast<int>(ToCp932(text).size());
}

int CharacterCount(std::string_view text) {
    int count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count; // a continuation byte starts no character
    return count;
}

std::string PadCutBytes(std::string_view text, int n) {
    if (n < 1) return {};
    std::string bytes = ToCp932(text);
    // Cuts or pads with spaces to exactly n CP932 bytes; a cut through a double-byte character
    // leaves a lone lead byte, which FixSplitChar turns into a space.
    bytes.resize(static_cast<size_t>(n), ' ');
    return FromCp932(FixSplitChar(bytes));
}

std::string RightBytes(std::string_view text, int n) {
    if (n < 1) return {};
    const std::string bytes = ToCp932(text);
    const size_t width = static_cast<size_t>(n);
    // The padding is counted in CP932 bytes but the text is returned in UTF-8: "あ" (2 bytes) at n
    // = 4 gets two spaces in front.
    if (bytes.size() <= width) return std::string(width - bytes.size(), ' ') + std::string(text);
    // Longer text keeps its last n bytes, so LastBytes' precondition holds here.
    return FromCp932(LastBytes(bytes, width));
}

std::string ZeroPadLeft(std::string_view text, int n) {
    if (n < 1) return {};
    const std::string bytes = ToCp932(text);
    const size_t width = static_cast<size_t>(n);
    // "12" at n = 4 gives "0012"; longer text keeps its last n bytes, as RightBytes does.
    if (bytes.size() <= width) return std::string(width - bytes.size(), '0') + std::string(text);
    return FromCp932(LastBytes(bytes, width));
}

std::string FixSplitChar(std::string_view cp932) {
    std::string out;
    out.reserve(cp932.size());
    size_t i = 0;
    // A lead byte at the end becomes a space; a lead byte followed by a byte of 0xFD or above
    // becomes two spaces and both bytes are dropped.
    while (i < cp932.size()) {
        if (!IsLeadByte(Byte(cp932, i))) {
            out += cp932[i++];
        } else if (i + 1 == cp932.size()) {
            out += ' ';
            ++i;
        } else if (IsTrailByte(Byte(cp932, i + 1))) {
            out.append(cp932.substr(i, 2));
            i += 2;
        } else if (Byte(cp932, i + 1) >= 0xFD) {
            out += "  ";
            i += 2;
        } else {
            // The following ASCII byte is a character of its own: keep it.
            out += ' ';
            ++i;
        }
    }
    return out;
}

std::vector<std::string> SplitText(std::string_view text, std::string_view separator) {
    // Everything from the first "//" is dropped; empty text then gives no fields at all rather
    // than one empty field.
    text = text.substr(0, text.find("//"));
    if (text.empty()) return {};
    // At most 51 fields; separators after the 51st field discard the rest.
    return SplitAll(text, separator, 51);
}

std::string GetField(std::string_view text, std::string_view separator, int n) {
    if (n < 1) return {};
    // Fields are numbered from 1: "a,b,c" with "," and n = 2 gives "b"; n = 4 gives the empty
    // text.
    const auto parts = SplitAll(text, separator, static_cast<size_t>(n));
    return static_cast<size_t>(n) <= parts.size() ? parts[static_cast<size_t>(n) - 1] : std::string();
}

std::string RemoveControlChars(std::string_view text) {
    std::string out;
    for (char ch : text)
        if (ch != '\t' && ch != '\r' && ch != '\n') out += ch;
    return out;
}

std::optional<int64_t> ParseDecimal(std::string_view text) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    // The whole text must be digits with an optional leading minus; a "+", spaces, an empty text
    // or a value outside int64 give nullopt.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::string ReplaceFirst(std::string text, std::string_view what, std::string_view with) {
    if (what.empty()) return text;
    const size_t at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), with);
    return text;
}

namespace {

// Every occurrence of `what` in `text` replaced by `with`; `find` searches `what` from a position and
// gives npos when there is none.
template <typename Find>
std::string ReplaceEach(std::string_view text, std::string_view what, std::string_view with, Find find) {
    if (what.empty()) return std::string(text);
    std::string out;
    size_t from = 0;
    // Matches are replaced left to right without overlapping, and the search resumes after each
    // replaced match: "aaa" with "aa" → "b" gives "ba".
    for (size_t at = find(from); at != std::string::npos; at = find(from)) {
        out.append(text, from, at - from);
        out += with;
        from = at + what.size();
    }
    out.append(text, from);
    return out;
}

} // namespace

std::string ReplaceAll(std::string_view text, std::string_view what, std::string_view with) {
    return ReplaceEach(text, what, with, [&](size_t from) { return text.find(what, from); });
}

std::string ReplaceAllIgnoringCase(std::string_view text, std::string_view what, std::string_view with) {
    const std::string upperText = AsciiUpper(std::string(text));
    const std::string upperWhat = AsciiUpper(std::string(what));
    // Upper-casing ASCII letters keeps every byte at its place, so positions found in the
    // upper-cased copies index the original text, whose non-matching parts keep their case.
    return ReplaceEach(text, what, with, [&](size_t from) { return upperText.find(upperWhat, from); });
}

std::string AsciiUpper(std::string text) {
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

std::string AsciiLower(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

std::string FormatThousands(int64_t value) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also handles the most negative int64, whose magnitude does
    // not fit in int64.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: 1234567
        // gives "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? '-' + out : out;
}

Currency TextToCurrencyOr0(std::string_view text) {
    try {
        // Unreadable or overflowing text gives a default-constructed Currency; any other exception
        // passes to the caller.
        return Currency::Parse(std::string(TrimAscii(text)));
    } catch (const std::invalid_argument&) {
        return {};
    } catch (const std::overflow_error&) {
        return {};
    }
}

TDate TextToDateOr0(std::string_view text) {
    text = TrimAscii(text);
    int fields[3] = {0, 0, 0};
    size_t digits[3] = {0, 0, 0};
    size_t field = 0;
    // Accepts only digits and two slashes; a stray character, a third slash or a fifth digit in a
    // field rejects the text at once.
    for (char ch : text) {
        if (ch == '/' && field < 2) {
            ++field;
        } else if (ch >= '0' && ch <= '9' && digits[field] < 4) {
            fields[field] = fields[field] * 10 + (ch - '0');
            ++digits[field];
        } else {
            return {};
        }
    }
    // The year needs exactly four digits, month and day one or two: "2024/3/5" passes, "24/3/5"
    // gives the default date.
    if (field != 2 || digits[0] != 4 || digits[1] == 0 || digits[1] > 2 || digits[2] == 0 || digits[2] > 2)
        return {};
    const TDate date{fields[0], fields[1], fields[2]};
    // A well-formed but impossible date such as "2024/2/30" also gives the default-constructed
    // date.
    return date.IsValid() ? date : TDate{};
}

bool TestBit(uint32_t value, int n) {
    if (n < 1 || n > 32) return false;
    // Bits are numbered from 1, the lowest bit being 1; n outside 1..32 reads as clear.
    return ((value >> (n - 1)) & 1u) != 0;
}

uint32_t SetBit(uint32_t flags, int n) {
    // Only bits 1..24 can be set; any other n returns the flags unchanged. SetBit(0, 3) gives 4.
    if (n < 1 || n > 24) return flags;
    return flags | (1u << (n - 1));
}

int ScaleToDpi(int value, int designDpi, int dpi) {
    // dpi 0 means the stored screen resolution; a non-positive design resolution or negative dpi
    // leaves the value unscaled.
    if (dpi == 0) dpi = ScreenPixelsPerInch();
    if (dpi == designDpi || designDpi <= 0 || dpi < 0) return value;
    // The product is taken in 64 bits and the quotient truncated: 100 designed at 96 shown at 144
    // gives 150.
    return static_cast<int>(static_cast<int64_t>(value) * dpi / designDpi);
}

void SetScreenPixelsPerInch(int dpi) {
    if (dpi > 0) g_screenDpi = dpi;
}

int ScreenPixelsPerInch() {
    return g_screenDpi;
}

void TMojiBunkatu::Split(std::string_view text) {
    items_.clear();
    // The text ends at its first NUL byte; a blank is any byte up to the ASCII space, including
    // control characters.
    text = text.substr(0, text.find('\0'));
    auto blank = [&](size_t i) { return i < text.size() && Byte(text, i) <= ' '; };
    size_t p = 0;
    while (blank(p))
        ++p;
    while (p < text.size()) {
        std::string item;
        // A quoted item runs to the closing quote, with "" standing for one quote; an unclosed
        // quote takes the rest of the text.
        if (text[p] == '"') {
            ++p;
            while (p < text.size()) {
                if (text[p] == '"') {
                    if (p + 1 < text.size() && text[p + 1] == '"') {
                        item += '"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
        } else {
            const size_t start = p;
            // An unquoted item ends at a blank or the delimiter, so "a b,c" gives the three items
            // a, b and c; bytes above 0x7F stay inside items.
            while (p < text.size() && Byte(text, p) > ' ' && text[p] != delimiter_)
                ++p;
            item = std::string(text.substr(start, p - start));
        }
        items_.push_back(std::move(item));
        while (blank(p))
            ++p;
        // Two delimiters in a row give an empty item between them, because the next item stops at
        // once on the second delimiter.
        if (p < text.size() && text[p] == delimiter_) {
            // Only a delimiter that is the very last byte adds a trailing empty item; "a," gives
            // two items, but "a, " gives one.
            if (p + 1 == text.size()) items_.emplace_back();
            do
                ++p;
            while (blank(p));
        }
    }
    // Empty or all-blank text still gives one empty item.
    if (items_.empty()) items_.emplace_back();
}

std::string TMojiBunkatu::Item(int i) const {
    // An index outside 0..Count()-1 gives the empty text.
    if (i < 0 || i >= Count()) return {};
    return items_[static_cast<size_t>(i)];
}

} // namespace shosei
