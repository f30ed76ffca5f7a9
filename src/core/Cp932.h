#pragma once
// Conversion between the program's UTF-8 strings and the CP932 (Windows Shift_JIS) bytes that every
// file, database text and intermediate file of the accounting world uses. The codec is strict: a byte
// sequence that is not valid CP932, or a character CP932 cannot hold, is an error, never a silent '?'.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace shosei {

class ECp932Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// UTF-8 -> CP932. Throws ECp932Error when a character has no CP932 form or the input is not UTF-8.
std::string ToCp932(std::string_view utf8);

// UTF-8 -> CP932, letting the caller decide about characters CP932 cannot hold: `replace` receives the
// code point and returns the bytes (already CP932/ASCII) to write in its place.
std::string ToCp932(std::string_view utf8, const std::function<std::string(char32_t)>& replace);

// CP932 -> UTF-8. Throws ECp932Error on bytes that are not valid CP932.
std::string FromCp932(std::string_view cp932);

// True when every character of the UTF-8 text has a CP932 form.
bool FitsCp932(std::string_view utf8);

// The Unicode name of a code point as people write it: "U+1F600", at least four hex digits.
std::string CodePointName(char32_t cp);

// Decodes UTF-8 into code points; throws ECp932Error on malformed input.
std::u32string Utf8ToCodePoints(std::string_view utf8);
std::string CodePointsToUtf8(std::u32string_view cps);

} // namespace shosei
