#pragma once
// Typed settings rows: per-company settings kept as (group, code, type name, text) rows of ACCREG, the
// medical report settings of MSD_HOUKOKU, and the encodings of the five type names shared with the
// operator settings of the system database.
#include "core/Currency.h"
#include "core/Date.h"

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace shosei {

class TFbQuery;
class TFbTransaction;

// "文字" text, "論理" boolean, "日付" date, "整数" integer, "金額" currency.
using TRegValue = std::variant<std::string, bool, TDate, int64_t, Currency>;

// The value as its type name stores it ("TRUE"/"FALSE", "yyyy/mm/dd" or "" for the null date, digits,
// the currency's decimal text). Nothing (std::nullopt-like empty optional) for an unknown type name.
bool EncodeRegValue(const std::string& typeName, const TRegValue& value, std::string& text);
// Reads a stored text by the type name; an unknown type name gives the text "Data Type Error".
// `upperCaseBool`: "論理" compares the upper-cased text with "TRUE" (settings rows of a company) or the
// text as it is (operator settings).
TRegValue DecodeRegValue(const std::string& typeName, const std::string& text, bool upperCaseBool = true);
// Dates as the settings store them: "yyyy/mm/dd" (also "yyyy/m/d" and "yyyy-mm-dd"); unreadable -> null.
TDate ParseRegDate(const std::string& text);

// One table of typed settings rows: the select that reads a row's text by its key, the insert that adds
// a row (its key, type name and text), and the type and text columns, which are also the insert's
// parameter names for them.
struct TRegTable {
    const char* selectSql;
    const char* insertSql;
    const char* typeColumn;
    const char* textColumn;
};

// The stored text of the row whose key `bindKey` sets (on either statement), or, when there is no such
// row, the default text after adding the row with it. Both statements run in `tr`, which must be active;
// how it ends is the caller's rule.
std::string ReadOrAddRegText(TFbTransaction& tr, const TRegTable& table,
                             const std::function<void(TFbQuery&)>& bindKey, const std::string& typeName,
                             const std::string& defaultText);

TRegValue GetAccReg(const std::string& group, const std::string& code, const std::string& typeName,
                    const std::string& defaultText);
void PutAccReg(const std::string& group, const std::string& code, const std::string& typeName,
               const TRegValue& value);
void DeleteAccReg(const std::string& group, const std::string& code);
std::string GetMsdHoukoku(const std::string& group, const std::string& code, const std::string& typeName,
                          const std::string& defaultText);

} // namespace shosei
