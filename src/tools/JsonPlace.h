#pragma once
// Reading the JSON files of the rendo tool with the place of every value, so that a message about bad
// input can say where the value stands ("demo.json: journal[3].debit.account").
#include "core/Currency.h"
#include "core/Date.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>

namespace shosei::rendo {

using json = nlohmann::ordered_json;

// A failure of a rendo command; the text is the complete Japanese message for the user.
class ERendoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads and parses a JSON file. A syntax error names the line and column; a key that appears twice in
// one object is refused (the parser would silently keep the last one).
json ReadJsonFile(const std::string& path);

// One value of a JSON file and where it stands. The file name is the one shown in messages.
class TJsonPlace {
public:
    TJsonPlace(std::string file, const json& value, std::string path = {});

    const json& Value() const { return *value_; }
    const std::string& Path() const { return path_; }
    // "file: path", or the file alone for the whole document.
    std::string Where() const;
    [[noreturn]] void Fail(const std::string& message) const;

    bool IsNull() const { return value_->is_null(); }
    bool IsObject() const { return value_->is_object(); }
    bool IsArray() const { return value_->is_array(); }
    bool IsString() const { return value_->is_string(); }

    // An object whose keys are all among `allowed`; anything else fails naming the key.
    void ExpectObject(std::initializer_list<const char*> allowed) const;
    void ExpectObject() const;
    void ExpectArray() const;
    // The member (which must exist) or the element.
    TJsonPlace operator[](const std::string& key) const;
    TJsonPlace At(size_t index) const;
    bool Has(const std::string& key) const;
    size_t Size() const { return value_->size(); }

    // A one-line text: control characters (line breaks, NUL, ...) are refused, because names and codes
    // end up in lines of ini files, in list rows and in single-line fields.
    std::string AsText() const;
    // A text that may run over several lines: line breaks and tabs are allowed, other control
    // characters are refused.
    std::string AsMultilineText() const;
    // A whole number within [min, max].
    int64_t AsInteger(int64_t min, int64_t max) const;
    int AsInt(int min, int max) const { return static_cast<int>(AsInteger(min, max)); }
    // An amount: a whole number of yen, or a text with up to four decimals ("1234.5").
    Currency AsAmount() const;
    // A date "yyyy-mm-dd" (also "yyyy/mm/dd").
    TDate AsDate() const;
    bool AsBool() const;

    // Optional members: the default when the key is missing (null counts as given).
    std::string Text(const std::string& key, const std::string& def = {}) const;
    int Int(const std::string& key, int def, int min, int max) const;
    std::optional<int> OptionalInt(const std::string& key, int min, int max) const;
    Currency Amount(const std::string& key, Currency def = {}) const;
    std::optional<Currency> OptionalAmount(const std::string& key) const;

private:
    std::string file_;
    const json* value_;
    std::string path_;
};

// Parses "yyyy-mm-dd" or "yyyy/mm/dd" into a valid date; nullopt for anything else.
std::optional<TDate> ParseIsoDate(const std::string& text);

} // namespace shosei::rendo
