#include "core/Cp932.h"

#include <cstdio>
#include <memory>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace shosei {
namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// One strict converter per thread; ICU converters are not thread-safe and opening one is not free.
UConverter* Converter() {
    thread_local ConverterPtr conv = [] {
        UErrorCode err = U_ZERO_ERROR;
        ConverterPtr c(ucnv_open("windows-31j", &err));
        if (U_FAILURE(err) || !c) throw ECp932Error("CP932 converter is not available");
        ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &err);
        ucnv_setFallback(c.get(), false);
        if (U_FAILURE(err)) throw ECp932Error("CP932 converter could not be configured");
        return c;
    }();
    return conv.get();
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Encodes one code point; returns false when CP932 has no form for it.
bool EncodeOne(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
        return true;
    }
    UChar units[2];
    int32_t len = 0;
    if (cp < 0x10000) {
        units[len++] = static_cast<UChar>(cp);
    } else {
        units[len++] = static_cast<UChar>(0xD7C0 + (cp >> 10));
        units[len++] = static_cast<UChar>(0xDC00 | (cp & 0x3FF));
    }
    char buf[8];
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = Converter();
    ucnv_resetFromUnicode(c);
    int32_t n = ucnv_fromUChars(c, buf, sizeof buf, units, len, &err);
    if (U_FAILURE(err) || n <= 0) return false;
    out.append(buf, static_cast<size_t>(n));
    return true;
}

// ICU's table for windows-31j comes from IBM's code page 943, which swaps three control codes: bytes
// 1A, 1C and 7F read as U+001C, U+007F and U+001A. Windows reads every byte below 80 as the same code
// point, and so does the encoder here (and the decoder's path for all-ASCII text); no double-byte
// character decodes to these three, so they are turned back one to one.
char32_t IdentityControl(char32_t cp) {
    switch (cp) {
    case 0x1C:
        return 0x1A;
    case 0x7F:
        return 0x1C;
    case 0x1A:
        return 0x7F;
    default:
        return cp;
    }
}

} // namespace

std::string CodePointName(char32_t cp) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(cp));
    return text;
}

std::u32string Utf8ToCodePoints(std::string_view utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    int32_t i = 0;
    const auto length = static_cast<int32_t>(utf8.size());
    while (i < length) {
        UChar32 c;
        U8_NEXT(s, i, length, c);
        if (c < 0) throw ECp932Error("文字列がUTF-8として正しくありません。");
        out += static_cast<char32_t>(c);
    }
    return out;
}

std::string CodePointsToUtf8(std::u32string_view cps) {
    std::string out;
    out.reserve(cps.size());
    for (char32_t cp : cps)
        AppendUtf8(out, cp);
    return out;
}

std::string ToCp932(std::string_view utf8, const std::function<std::string(char32_t)>& replace) {
    std::string out;
    out.reserve(utf8.size());
    for (char32_t cp : Utf8ToCodePoints(utf8)) {
        if (!EncodeOne(cp, out)) {
            if (!replace)
                throw ECp932Error("文字 " + CodePointName(cp) + " はShift_JIS(CP932)で表せません。");
            out += replace(cp);
        }
    }
    return out;
}

std::string ToCp932(std::string_view utf8) {
    return ToCp932(utf8, nullptr);
}

bool FitsCp932(std::string_view utf8) {
    try {
        std::string scratch;
        for (char32_t cp : Utf8ToCodePoints(utf8))
            if (!EncodeOne(cp, scratch)) return false;
        return true;
    } catch (const ECp932Error&) {
        return false;
    }
}

std::string FromCp932(std::string_view cp932) {
    // Plain ASCII needs no converter: most ini lines and SQL identifiers are ASCII.
    bool ascii = true;
    for (char ch : cp932)
        if (static_cast<unsigned char>(ch) >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) return std::string(cp932);

    UConverter* c = Converter();
    ucnv_resetToUnicode(c);
    std::u16string units(cp932.size() + 1, u'\0');
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar*>(units.data()), static_cast<int32_t>(units.size()),
                              cp932.data(), static_cast<int32_t>(cp932.size()), &err);
    if (U_FAILURE(err)) throw ECp932Error("Shift_JIS(CP932)として読めないバイトがあります。");
    std::string out;
    out.reserve(static_cast<size_t>(n) * 3);
    for (int32_t i = 0; i < n;) {
        UChar32 cp;
        U16_NEXT(units.data(), i, n, cp);
        AppendUtf8(out, IdentityControl(static_cast<char32_t>(cp)));
    }
    return out;
}

} // namespace shosei
