/*
 * Converts typed settings between variant values and stored text, and reads, writes and deletes
 * rows of ACCREG and MSD_HOUKOKU in the user-database transaction. ReadOrAddRegText is the shared
 * read path: it selects the row by key and, when none exists, inserts one holding the default and
 * returns that default. As a result, every read of an unknown key leaves a row behind. GetAccReg
 * decodes the text by its type name, while GetMsdHoukoku returns it as text. PutAccReg counts
 * first and then updates or inserts, and DeleteAccReg removes by key.
 */
#include "db/AccReg.h"

#include "core/TextRoutines.h"
#include "db/DM.h"

#include <cstdio>

namespace shosei {

TDate ParseRegDate(const std::string& text) {
    int y = 0, m = 0, d = 0;
    char s1 = 0, s2 = 0;
    // Exactly three numbers joined by two separators are needed; fewer than five scanned fields
    // means unreadable.
    if (std::sscanf(text.c_str(), "%d%c%d%c%d", &y, &s1, &m, &s2, &d) != 5) return {};
    // Both separators must be equal and either '/' or '-', so "yyyy/mm-dd" is rejected.
    if (s1 != s2 || (s1 != '/' && s1 != '-')) return {};
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return {};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // February gains a day only in leap years: day 29 of month 2 passes when y is divisible by 400
    // and fails when y is divisible by 100 but not by 400.
    if (d > days[m - 1] + (m == 2 && leap ? 1 : 0)) return {};
    return {y, m, d};
}

// Writes into text only on success, leaving it untouched on false. The variant must hold the
// alternative the type name expects; 文字 is lenient and also takes an integer.
bool EncodeRegValue(const std::string& typeName, const TRegValue& value, std::string& text) {
    if (typeName == "文字") {
        if (auto* s = std::get_if<std::string>(&value))
            text = *s;
        else if (auto* i = std::get_if<int64_t>(&value))
            text = std::to_string(*i);
        else
            return false;
    } else if (typeName == "論理") {
        auto* b = std::get_if<bool>(&value);
        if (!b) return false;
        text = *b ? "TRUE" : "FALSE";
    } else if (typeName == "日付") {
        auto* d = std::get_if<TDate>(&value);
        if (!d) return false;
        // The null date is stored as empty text, which ParseRegDate reads back as null.
        if (d->IsNull()) {
            text.clear();
        } else {
            char buf[16];
            // Zero-padded, so month 3 and day 7 are written as 03 and 07.
            std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", d->year, d->month, d->day);
            text = buf;
        }
    } else if (typeName == "整数") {
        auto* i = std::get_if<int64_t>(&value);
        if (!i) return false;
        text = std::to_string(*i);
    } else if (typeName == "金額") {
        auto* c = std::get_if<Currency>(&value);
        if (!c) return false;
        text = c->ToText();
    } else {
        return false;
    }
    return true;
}

// Never throws on bad text: an unreadable date becomes null, an integer 0 and a currency a default
// Currency.
TRegValue DecodeRegValue(const std::string& typeName, const std::string& text, bool upperCaseBool) {
    if (typeName == "文字") return text;
    // With upperCaseBool "true" and "True" read as true; without it only the exact text TRUE does,
    // and any other text is false.
    if (typeName == "論理") return (upperCaseBool ? AsciiUpper(text) : text) == "TRUE";
    if (typeName == "日付") return ParseRegDate(text);
    if (typeName == "整数") {
        return ParseDecimal(text).value_or(0);
    }
    if (typeName == "金額") {
        try {
            return Currency::Parse(text);
        } catch (const std::exception&) {
            return Currency();
        }
    }
    // An unknown type name comes back as a text alternative, not as an error.
    return std::string("Data Type Error");
}

std::string ReadOrAddRegText(TFbTransaction& tr, const TRegTable& table,
                             const std::function<void(TFbQuery&)>& bindKey, const std::string& typeName,
                             const std::string& defaultText) {
    TFbQuery q(tr);
    q.SetSQL(table.selectSql);
    bindKey(q);
    q.Open();
    // The first matching row's text is returned as stored.
    if (!q.Eof()) return q.FieldByName(table.textColumn).AsString();
    q.Close();
    // No row exists: the default is stored with its type name and then returned as if it had been
    // read.
    TFbQuery ins(tr);
    ins.SetSQL(table.insertSql);
    bindKey(ins);
    ins.ParamByName(table.typeColumn).SetString(typeName);
    ins.ParamByName(table.textColumn).SetString(defaultText);
    ins.ExecSQL();
    return defaultText;
}

TRegValue GetAccReg(const std::string& group, const std::string& code, const std::string& typeName,
                    const std::string& defaultText) {
    // The type and text column names double as the insert's parameter names, so ATYPE and ATEXT
    // serve both.
    static constexpr TRegTable kAccReg{
        "SELECT ATYPE,ATEXT FROM ACCREG WHERE AGROUP=:AGROUP AND ACODE=:ACODE ",
        "INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)", "ATYPE",
        "ATEXT"};
    TFbTransaction& tr = DM().IBTransactionDAT;
    std::string text = InTransaction(tr, [&] {
        return ReadOrAddRegText(
            tr, kAccReg,
            [&](TFbQuery& q) {
                q.ParamByName("AGROUP").SetString(group);
                q.ParamByName("ACODE").SetString(code);
            },
            typeName, defaultText);
    });
    // An empty stored or default text becomes one space before decoding, so a 文字 setting never
    // reads back as empty.
    if (text.empty()) text = " ";
    return DecodeRegValue(typeName, text);
}

void PutAccReg(const std::string& group, const std::string& code, const std::string& typeName,
               const TRegValue& value) {
    TFbTransaction& tr = DM().IBTransactionDAT;
    InTransaction(tr, [&] {
        TFbQuery count(tr);
        count.SetSQL("SELECT COUNT(AGROUP) AS RECCNT FROM ACCREG\nWHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
        count.ParamByName("AGROUP").SetString(group);
        count.ParamByName("ACODE").SetString(code);
        count.Open();
        // A count decides between update and insert; an existing row keeps its stored type, since
        // only the insert writes ATYPE.
        const bool exists = count.FieldByName("RECCNT").AsInteger() > 0;
        count.Close();
        TFbQuery q(tr);
        if (exists) {
            q.SetSQL("UPDATE ACCREG SET ATEXT=:ATEXT\nWHERE AGROUP=:AGROUP AND ACODE=:ACODE");
        } else {
            q.SetSQL("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT)\nVALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
            q.ParamByName("ATYPE").SetString(typeName);
        }
        q.ParamByName("AGROUP").SetString(group);
        q.ParamByName("ACODE").SetString(code);
        std::string text;
        // The encoded text is written only when the value matches the type name.
        if (EncodeRegValue(typeName, value, text))
            q.ParamByName("ATEXT").SetString(text);
        else
            q.ParamByName("ATEXT").SetNull(); // an unknown type writes no value
        q.ExecSQL();
    });
}

void DeleteAccReg(const std::string& group, const std::string& code) {
    TFbTransaction& tr = DM().IBTransactionDAT;
    InTransaction(tr, [&] {
        TFbQuery q(tr);
        // A key with no row affects nothing.
        q.SetSQL("DELETE FROM ACCREG\nWHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
        q.ParamByName("AGROUP").SetString(group);
        q.ParamByName("ACODE").SetString(code);
        q.ExecSQL();
    });
}

std::string GetMsdHoukoku(const std::string& group, const std::string& code, const std::string& typeName,
                          const std::string& defaultText) {
    static constexpr TRegTable kMsdHoukoku{
        "SELECT MDTEXT1 FROM MSD_HOUKOKU WHERE MDGROUP=:MDGROUP AND MDCODE=:MDCODE ",
        "INSERT INTO MSD_HOUKOKU(MDGROUP,MDCODE,MDTYPE,MDTEXT1) VALUES(:MDGROUP,:MDCODE,:MDTYPE,:MDTEXT1)",
        "MDTYPE", "MDTEXT1"};
    TFbTransaction& tr = DM().IBTransactionDAT;
    std::string result;
    try {
        // Unlike GetAccReg, this reader manages the transaction itself: it starts one if none is
        // active, commits after the read, and rolls back and rethrows on any failure.
        if (!tr.InTransaction()) tr.StartTransaction();
        // typeName is only written when the row is added; the text comes back undecoded.
        result = ReadOrAddRegText(
            tr, kMsdHoukoku,
            [&](TFbQuery& q) {
                q.ParamByName("MDGROUP").SetString(group);
                q.ParamByName("MDCODE").SetString(code);
            },
            typeName, defaultText);
        // This reader ends the user-database transaction whenever it is active.
        if (tr.InTransaction()) tr.Commit();
    } catch (...) {
        tr.RollbackQuietly();
        throw;
    }
    // An empty stored text reads as the default, and an empty default as one space.
    if (result.empty()) result = defaultText.empty() ? " " : defaultText;
    return result;
}

} // namespace shosei
