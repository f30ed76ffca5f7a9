/*
 * Reads JSON input files and gives typed, checked access to their values, with messages that name
 * the file and the value's path inside it. ReadJsonFile parses with a callback that keeps a stack
 * of open objects and arrays, so it can report the first duplicated key and say where parsing
 * stopped. TJsonPlace wraps one value together with its file and path. Each lookup or As...
 * conversion that meets the wrong kind, a missing key or an out-of-range number throws ERendoError
 * through Fail.
 */
#include "tools/JsonPlace.h"

#include "core/Cp932.h"
#include "platform/AtomicFile.h"

#include <charconv>
#include <cstdint>
#include <set>
#include <vector>

namespace shosei::rendo {
namespace {

// Names the JSON kind for the messages; integers, signed or unsigned, and any kind not listed read
// as a number.
const char* KindName(const json& value) {
    switch (value.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::object:
        return "オブジェクト";
    case json::value_t::array:
        return "配列";
    case json::value_t::string:
        return "文字列";
    case json::value_t::boolean:
        return "真偽値";
    case json::value_t::number_float:
        return "小数";
    default:
        return "数値";
    }
}

// Line and column (both from 1) of a byte offset; columns count characters, not bytes.
void LineColumn(const std::string& text, size_t offset, size_t& line, size_t& column) {
    // Columns count only bytes that are not UTF-8 continuation bytes (10xxxxxx), so a three-byte
    // character moves one column: in "あx", offset 3 gives column 2.
    line = 1;
    column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
}

// One open object or array: an array counts the index of the element being read, and an object
// keeps the current key and every key seen so far for the duplicate check.
struct Frame {
    bool array = false;
    size_t index = 0;
    std::string key;
    std::set<std::string> keys;
};

// Builds a path such as items[2].name from the first count frames: an array frame adds its index,
// and an object frame adds its current key after a dot.
std::string FramesPath(const std::vector<Frame>& frames, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i) {
        const Frame& f = frames[i];
        if (f.array)
            path += "[" + std::to_string(f.index) + "]";
        else
            path += (path.empty() ? "" : ".") + f.key;
    }
    return path;
}

} // namespace

// Accepts exactly YYYY-MM-DD or YYYY/MM/DD, with the same separator in both places. from_chars
// must consume each whole field, so a space or plus sign inside one fails, and IsValid then
// decides whether the date exists.
std::optional<TDate> ParseIsoDate(const std::string& text) {
    if (text.size() != 10 || (text[4] != '-' && text[4] != '/') || text[7] != text[4]) return std::nullopt;
    int y = 0, m = 0, d = 0;
    auto num = [&](size_t at, size_t len, int& out) {
        auto r = std::from_chars(text.data() + at, text.data() + at + len, out);
        return r.ec == std::errc() && r.ptr == text.data() + at + len;
    };
    if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d)) return std::nullopt;
    TDate date{y, m, d};
    if (!date.IsValid()) return std::nullopt;
    return date;
}

json ReadJsonFile(const std::string& path) {
    std::string text;
    if (!ReadWholeFile(path, text)) throw ERendoError(path + ": ファイルを読み込めませんでした。");

    std::vector<Frame> frames;
    std::string duplicate;
    // Each finished value, scalar or nested, advances the index of the enclosing array, so paths
    // name the element being read.
    auto valueDone = [&]() {
        if (!frames.empty() && frames.back().array) ++frames.back().index;
    };
    // The callback keeps every value (it returns true) and only maintains the frames. object_end
    // and array_end first pop their own frame, then count as one value of the parent.
    json::parser_callback_t callback = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
        case json::parse_event_t::object_start:
            frames.push_back(Frame{});
            break;
        case json::parse_event_t::array_start: {
            Frame f;
            f.array = true;
            frames.push_back(f);
            break;
        }
        case json::parse_event_t::key: {
            Frame& f = frames.back();
            f.key = parsed.get<std::string>();
            // Only the first duplicate is remembered; parsing goes on, and the file is refused
            // once the parse has succeeded.
            if (!f.keys.insert(f.key).second && duplicate.empty())
                duplicate = FramesPath(frames, frames.size());
            break;
        }
        case json::parse_event_t::object_end:
        case json::parse_event_t::array_end:
            frames.pop_back();
            valueDone();
            break;
        case json::parse_event_t::value:
            valueDone();
            break;
        }
        return true;
    };
    json document;
    try {
        // Exceptions are on (true) and comments are not ignored (false), so comments in the file
        // are syntax errors.
        document = json::parse(text, callback, true, false);
    } catch (const json::parse_error& e) {
        size_t line = 0, column = 0;
        // e.byte counts from 1; subtracting one gives the offset LineColumn takes, and 0 stays 0.
        LineColumn(text, e.byte == 0 ? 0 : e.byte - 1, line, column);
        // The parser's detail ends with the bytes it read last, which may be anything (bytes that are
        // not UTF-8 included); the line and column already say where.
        std::string detail = e.what();
        detail = detail.substr(0, detail.find("; last read:"));
        throw ERendoError(path + ": " + std::to_string(line) + "行目 " + std::to_string(column) +
                          "文字目: JSONの書き方が正しくありません。(" + detail + ")");
    } catch (const json::out_of_range&) {
        // A number beyond what a double holds (1e400): the parser stops at the value of the key read last.
        const std::string where = FramesPath(frames, frames.size());
        throw ERendoError(path + ": " + (where.empty() ? std::string() : where + ": ") +
                          "数値が大きすぎて読めません。");
    }
    // Checked after a successful parse, so syntax errors are reported before duplicates.
    if (!duplicate.empty())
        throw ERendoError(path + ": " + duplicate + ": 同じキーが一つのオブジェクトに2回書かれています。");
    return document;
}

TJsonPlace::TJsonPlace(std::string file, const json& value, std::string path)
    : file_(std::move(file)), value_(&value), path_(std::move(path)) {}

// The file alone for the root value, else the file and the path after a colon.
std::string TJsonPlace::Where() const {
    return path_.empty() ? file_ : file_ + ": " + path_;
}

void TJsonPlace::Fail(const std::string& message) const {
    throw ERendoError(Where() + ": " + message);
}

void TJsonPlace::ExpectObject() const {
    if (!value_->is_object())
        Fail(std::string("オブジェクト { } を書いて下さい (") + KindName(*value_) + "が書かれています)。");
}

// Every key must be among the allowed names; the first unknown key fails at its own path, with the
// allowed names listed.
void TJsonPlace::ExpectObject(std::initializer_list<const char*> allowed) const {
    ExpectObject();
    for (auto it = value_->begin(); it != value_->end(); ++it) {
        bool known = false;
        for (const char* name : allowed)
            known = known || it.key() == name;
        if (!known) {
            std::string list;
            for (const char* name : allowed)
                list += (list.empty() ? "" : ", ") + std::string(name);
            (*this)[it.key()].Fail("知らない項目です。使える項目: " + list);
        }
    }
}

void TJsonPlace::ExpectArray() const {
    if (!value_->is_array())
        Fail(std::string("配列 [ ] を書いて下さい (") + KindName(*value_) + "が書かれています)。");
}

TJsonPlace TJsonPlace::operator[](const std::string& key) const {
    ExpectObject();
    const std::string path = path_.empty() ? key : path_ + "." + key;
    auto it = value_->find(key);
    // A missing key fails at the path it would have, e.g. file: settings.name, not at the
    // enclosing object.
    if (it == value_->end()) TJsonPlace(file_, *value_, path).Fail("この項目は省略できません。");
    return TJsonPlace(file_, *it, path);
}

TJsonPlace TJsonPlace::At(size_t index) const {
    // at checks the index and throws the library's out_of_range rather than a message from Fail.
    return TJsonPlace(file_, value_->at(index), path_ + "[" + std::to_string(index) + "]");
}

bool TJsonPlace::Has(const std::string& key) const {
    // Unlike operator[], this gives false for a value that is not an object instead of failing, so
    // the optional readers below treat it as absent.
    return value_->is_object() && value_->contains(key);
}

std::string TJsonPlace::AsText() const {
    // On top of AsMultilineText's checks, this refuses CR, LF and tab, which that method allows.
    const std::string text = AsMultilineText();
    if (text.find_first_of("\r\n\t") != std::string::npos)
        Fail("改行やタブは書けません。一行の文字列を書いて下さい。");
    return text;
}

std::string TJsonPlace::AsMultilineText() const {
    if (!value_->is_string())
        Fail(std::string("文字列を書いて下さい (") + KindName(*value_) + "が書かれています)。");
    const std::string text = value_->get<std::string>();
    // Bytes below 0x20 other than CR, LF and tab are refused, and so is DEL; bytes from 0x80 up
    // pass, so multibyte characters are unaffected.
    for (unsigned char c : text)
        if ((c < 0x20 && c != '\r' && c != '\n' && c != '\t') || c == 0x7F)
            Fail("制御文字 (" + CodePointName(c) + ") は書けません。");
    return text;
}

int64_t TJsonPlace::AsInteger(int64_t min, int64_t max) const {
    int64_t v = 0;
    // The library holds some nonnegative integers as unsigned; a value above INT64_MAX, such as
    // 2^63, is refused before the cast, which would wrap it.
    if (value_->is_number_unsigned()) {
        const uint64_t u = value_->get<uint64_t>();
        if (u > static_cast<uint64_t>(INT64_MAX)) Fail("数値が大きすぎます。");
        v = static_cast<int64_t>(u);
    } else if (value_->is_number_integer()) {
        v = value_->get<int64_t>();
    } else {
        Fail(std::string("整数を書いて下さい (") + KindName(*value_) + "が書かれています)。");
    }
    if (v < min || v > max)
        Fail(std::to_string(v) + " は範囲外です。" + std::to_string(min) + "から" + std::to_string(max) +
             "までの整数を書いて下さい。");
    return v;
}

Currency TJsonPlace::AsAmount() const {
    // A JSON integer counts as whole yen, and a string goes to Currency::Parse. A number with a
    // fraction, such as 1.5 without quotes, matches neither branch and is refused.
    if (value_->is_number_integer()) {
        try {
            return Currency::FromYen(AsInteger(INT64_MIN, INT64_MAX));
        } catch (const ECurrencyOverflow&) {
            Fail("金額が大きすぎます。");
        }
    }
    if (value_->is_string()) {
        const std::string text = value_->get<std::string>();
        try {
            return Currency::Parse(text);
        } catch (const std::exception&) {
            Fail("「" + text +
                 "」は金額として読めません。整数か、小数4桁までの数字の文字列 (\"1234.5\") を書いて下さい。");
        }
    }
    // Fail always throws, so no value follows it here or in the catch handlers above.
    Fail(std::string("金額は整数か数字の文字列で書いて下さい (") + KindName(*value_) + "が書かれています)。");
}

TDate TJsonPlace::AsDate() const {
    // AsText comes first, so a non-string, or text with a line break, fails with that message
    // before any date check.
    const std::string text = AsText();
    if (auto date = ParseIsoDate(text)) return *date;
    Fail("「" + text + "」は日付として読めません。\"2024-04-01\" の形で書いて下さい。");
}

bool TJsonPlace::AsBool() const {
    if (!value_->is_boolean())
        Fail(std::string("true か false を書いて下さい (") + KindName(*value_) + "が書かれています)。");
    return value_->get<bool>();
}

std::string TJsonPlace::Text(const std::string& key, const std::string& def) const {
    // An absent key, or a place that is not an object, gives def; a key that is present must have
    // the right kind and range.
    return Has(key) ? (*this)[key].AsText() : def;
}

int TJsonPlace::Int(const std::string& key, int def, int min, int max) const {
    return Has(key) ? (*this)[key].AsInt(min, max) : def;
}

std::optional<int> TJsonPlace::OptionalInt(const std::string& key, int min, int max) const {
    if (!Has(key)) return std::nullopt;
    return (*this)[key].AsInt(min, max);
}

Currency TJsonPlace::Amount(const std::string& key, Currency def) const {
    return Has(key) ? (*this)[key].AsAmount() : def;
}

std::optional<Currency> TJsonPlace::OptionalAmount(const std::string& key) const {
    if (!Has(key)) return std::nullopt;
    return (*this)[key].AsAmount();
}

} // namespace shosei::rendo
