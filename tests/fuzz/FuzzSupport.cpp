/*
 * Shared helpers of the fuzz targets: rule checks that throw EFuzzBroken, a test that an error
 * message is UTF-8 holding Japanese text, splitting input at 0xFF bytes, and one scratch folder
 * per process, made on first call and removed at exit.
 */
#include "FuzzTargets.h"

#include "core/Cp932.h"

#include <cstdlib>
#include <filesystem>

namespace shosei::fuzz {

void Require(bool condition, const std::string& what) {
    if (!condition) throw EFuzzBroken(what);
}

void RequireJapaneseMessage(const std::exception& e) {
    std::u32string text;
    try {
        text = Utf8ToCodePoints(e.what());
    } catch (const ECp932Error&) {
        throw EFuzzBroken(std::string("message is not UTF-8: ") + e.what());
    }
    bool japanese = false;
    // Japanese means any code point in U+3000..U+9FFF or U+FF00..U+FFEF, and one such character is
    // enough.
    for (char32_t c : text)
        japanese = japanese || (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
    Require(japanese, std::string("message without Japanese text: ") + e.what());
}

std::vector<std::string> SplitFields(std::string_view input) {
    // Starting with one empty field means an empty input gives one empty field, and "a\xFFb\xFF"
    // gives a, b and an empty field.
    std::vector<std::string> fields(1);
    for (char c : input) {
        if (static_cast<unsigned char>(c) == 0xFF)
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

namespace {

struct TScratch {
    std::string path;
    TScratch() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/shosei-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
        path = pattern;
    }
    ~TScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

} // namespace

const std::string& ScratchFolder() {
    static const TScratch scratch;
    return scratch.path;
}

} // namespace shosei::fuzz
