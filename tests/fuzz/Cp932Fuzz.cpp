// The CP932 codec on any bytes, read once as CP932 and once as UTF-8.
#include "FuzzTargets.h"

#include "core/Cp932.h"

namespace shosei::fuzz {
namespace {

// Bytes read as CP932: decoding either fails with the codec's error or gives text that encodes back and
// decodes to the same text again. (The bytes themselves may come back different: CP932 gives some
// characters two codes, and the encoder writes the one the standard table prefers.)
void CheckDecoding(std::string_view bytes) {
    std::string utf8;
    try {
        utf8 = FromCp932(bytes);
    } catch (const ECp932Error& e) {
        RequireJapaneseMessage(e);
        return;
    }
    Require(FitsCp932(utf8), "decoded text does not fit CP932");
    const std::string again = ToCp932(utf8);
    Require(FromCp932(again) == utf8, "decoding is not stable over an encode");
    Require(ToCp932(FromCp932(again)) == again, "encoding of decoded text is not stable");
}

// Bytes read as UTF-8: either malformed (the codec's error from every function) or text whose code
// points, CP932 fit and encoding agree with each other.
void CheckEncoding(std::string_view utf8) {
    std::u32string cps;
    try {
        cps = Utf8ToCodePoints(utf8);
    } catch (const ECp932Error& e) {
        RequireJapaneseMessage(e);
        bool refused = false;
        try {
            ToCp932(utf8);
        } catch (const ECp932Error&) {
            refused = true;
        }
        Require(refused, "malformed UTF-8 was encoded");
        Require(!FitsCp932(utf8), "malformed UTF-8 said to fit");
        return;
    }
    Require(CodePointsToUtf8(cps) == utf8, "code points do not give the same UTF-8 back");
    for (char32_t c : cps) {
        const std::string name = CodePointName(c);
        Require(name.starts_with("U+") && name.size() >= 6, "code point name " + name);
        Require(std::stoul(name.substr(2), nullptr, 16) == c,
                "code point name is not the code point: " + name);
    }

    const bool fits = FitsCp932(utf8);
    std::string bytes;
    try {
        bytes = ToCp932(utf8);
        Require(fits, "encoded text said not to fit");
    } catch (const ECp932Error& e) {
        RequireJapaneseMessage(e);
        Require(!fits, "text that fits was refused");
    }
    if (fits) Require(FromCp932(bytes) == utf8, "encode then decode changed the text");

    // With a replacement every character is written: the replaced ones as their names.
    const std::string replaced = ToCp932(utf8, [](char32_t c) { return CodePointName(c); });
    const std::string back = FromCp932(replaced);
    if (fits) Require(replaced == bytes, "replacement used for text that fits");
    Require(back.size() >= (fits ? utf8.size() : 0), "replaced text lost characters");
}

} // namespace

void FuzzCp932(std::string_view input) {
    CheckDecoding(input);
    CheckEncoding(input);
}

} // namespace shosei::fuzz
