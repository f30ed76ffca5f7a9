/*
 * Reads a JSON description or template into a TFileContent, with one reader per top-level section,
 * each walking its part through TJsonPlace. The places check shapes, allowed member names and
 * ranges, and report a fault through Fail with the place's location. Each item keeps its Where()
 * so that later stages can point back into the file. A missing section yields an empty list or
 * nullopt. Defaults such as recurring months and days, account user codes and total flags are
 * filled in here, and setting and note values are turned into their stored text form.
 */
#include "tools/DescriptionFile.h"

#include "core/Date.h"
#include "core/TextRoutines.h"

#include <cstdio>

namespace shosei::rendo {
namespace {

// A text member that must not be blank.
std::string Code(const TJsonPlace& p, const std::string& key) {
    // find_first_not_of(' ') returns npos both for an empty text and for one made only of ASCII
    // spaces, so "" and "   " both fail. Any other text passes and is returned unchanged, leading
    // spaces included.
    std::string text = p[key].AsText();
    if (text.find_first_not_of(' ') == std::string::npos) p[key].Fail("空のコードは使えません。");
    return text;
}

// Each array member, checked to be an array of objects.
template <typename F> void EachObject(const TJsonPlace& root, const std::string& key, F&& f) {
    // An absent key counts as an empty section, and f is never called. The shape of each element
    // is checked by f itself.
    if (!root.Has(key)) return;
    const TJsonPlace list = root[key];
    list.ExpectArray();
    for (size_t i = 0; i < list.Size(); ++i)
        f(list.At(i));
}

// A settings value as stored: a text is stored as written; true/false, whole numbers and amounts are
// written in the encoding of the type name.
std::string SettingText(const TJsonPlace& p, const std::string& type) {
    const json& v = p.Value();
    // A string is taken as written, whatever the type name says, and AsMultilineText allows line
    // breaks in it.
    if (v.is_string()) return p.AsMultilineText();
    if (v.is_boolean()) {
        if (type != "論理") p.Fail("true / false は型「論理」の設定にだけ書けます。");
        return v.get<bool>() ? "TRUE" : "FALSE";
    }
    if (v.is_number_integer()) {
        // Whole numbers become decimal text for 整数 and 文字, and amount text for 金額. For example,
        // 1500 with type 整数 is stored as "1500". A number with a fraction is not an integer, so it
        // falls through to the final Fail.
        if (type == "整数") return std::to_string(p.AsInteger(INT64_MIN, INT64_MAX));
        if (type == "金額") return p.AsAmount().ToText();
        if (type == "文字") return std::to_string(p.AsInteger(INT64_MIN, INT64_MAX));
        p.Fail("数値は型「整数」「金額」「文字」の設定にだけ書けます。");
    }
    p.Fail("設定の値は文字列、数値、true / false のどれかで書いて下さい。");
}

TJournalLine ReadLine(const TJsonPlace& p, bool withAmount) {
    TJournalLine line;
    line.where = p.Where();
    // The bare-string form, which is only an account code, is allowed for simple lines alone. When
    // an amount is expected, a string goes on to ExpectObject like any other value.
    if (p.IsString() && !withAmount) {
        line.account = p.AsText();
        return line;
    }
    // Each form lists its own allowed members, so an "amount" inside a simple line is refused.
    if (withAmount)
        p.ExpectObject({"account", "subAccount", "department", "tax", "taxAmount", "amount"});
    else
        p.ExpectObject({"account", "subAccount", "department", "tax", "taxAmount"});
    line.account = p["account"].AsText();
    line.subAccount = p.Text("subAccount");
    line.department = p.Text("department");
    line.tax = p.OptionalInt("tax", 0, 32767);
    line.taxAmount = p.OptionalAmount("taxAmount");
    if (withAmount) line.amount = p["amount"].AsAmount();
    return line;
}

int ReadState(const TJsonPlace& p) {
    const std::string s = p.AsText();
    // The states map to 0, 1 and 2, in the order valid, corrected, deleted.
    if (s == "valid") return 0;
    if (s == "corrected") return 1;
    if (s == "deleted") return 2;
    p.Fail("「" + s + "」は使えません。valid, corrected, deleted のどれかを書いて下さい。");
}

TJournalEntry ReadEntry(const TJsonPlace& p) {
    // The member list covers both ways of writing lines; which way is used is decided below.
    p.ExpectObject({"date", "period", "facility", "text", "state", "operator", "debit", "credit", "amount",
                    "debits", "credits"});
    TJournalEntry e;
    e.where = p.Where();
    e.date = p["date"].AsDate();
    e.period = p.OptionalInt("period", 1, 16);
    e.facility = p.Text("facility");
    e.text = p.Text("text");
    if (p.Has("state")) e.state = ReadState(p["state"]);
    // The operator defaults to 0 and must lie in 0..9999. period is optional and limited to 1..16.
    e.operatorNo = p.Int("operator", 0, 0, 9999);
    // The two forms exclude each other: either one debit, one credit and one shared amount, or
    // lists of lines that each carry their own amount.
    const bool simple = p.Has("debit") || p.Has("credit") || p.Has("amount");
    const bool compound = p.Has("debits") || p.Has("credits");
    if (simple && compound) p.Fail("debit / credit / amount と debits / credits は一緒に書けません。");
    if (compound) {
        // The debits are read first, then the credits, and each list must hold at least one line.
        // The side name picks which vector receives the lines.
        for (const char* side : {"debits", "credits"}) {
            const TJsonPlace list = p[side];
            list.ExpectArray();
            if (list.Size() == 0) list.Fail("行が一つもありません。");
            for (size_t i = 0; i < list.Size(); ++i)
                (std::string(side) == "debits" ? e.debits : e.credits).push_back(ReadLine(list.At(i), true));
        }
    } else {
        TJournalLine debit = ReadLine(p["debit"], false);
        TJournalLine credit = ReadLine(p["credit"], false);
        // Both lines take the single amount, so a simple entry balances by construction. For
        // example, amount 5000 gives a 5000 debit and a 5000 credit.
        debit.amount = credit.amount = p["amount"].AsAmount();
        e.debits.push_back(debit);
        e.credits.push_back(credit);
    }
    return e;
}

// "linkSettings": {"section": {"key": "value", ...}, ...}; a value may be a text or a whole number.
std::vector<TLinkSettingsSection> ReadLinkSettings(const TJsonPlace& root) {
    std::vector<TLinkSettingsSection> sections;
    if (!root.Has("linkSettings")) return sections;
    const TJsonPlace list = root["linkSettings"];
    list.ExpectObject();
    for (const auto& [name, body] : list.Value().items()) {
        const TJsonPlace p = list[name];
        p.ExpectObject();
        // Section names refuse blanks, '[', ']', CR and LF. Keys refuse blanks, '=', CR and LF.
        // Values refuse CR and LF. So every name, key and value stays on one line, and a key never
        // holds '='.
        if (name.empty() || name.find_first_of("[]\r\n") != std::string::npos)
            p.Fail("連動設定のセクション名に空文字、[ ]、改行は使えません。");
        TLinkSettingsSection section{name, {}, p.Where()};
        for (const auto& [key, value] : body.items()) {
            const TJsonPlace v = p[key];
            if (key.empty() || key.find_first_of("=\r\n") != std::string::npos)
                v.Fail("連動設定のキーに空文字、=、改行は使えません。");
            std::string text;
            // An integer value such as 30 is kept as the text "30". Fractions, booleans, null,
            // objects and arrays are refused.
            if (v.IsString())
                text = v.AsText();
            else if (v.Value().is_number_integer())
                text = std::to_string(v.AsInteger(INT64_MIN, INT64_MAX));
            else
                v.Fail("連動設定の値は文字列か整数で書いて下さい。");
            if (text.find_first_of("\r\n") != std::string::npos) v.Fail("連動設定の値に改行は使えません。");
            section.values.emplace_back(key, text);
        }
        sections.push_back(std::move(section));
    }
    return sections;
}

// "operatorSettings": [{"operator": 10, "code": "...", "type": "整数", "value": "1"}, ...].
std::vector<TOperatorSetting> ReadOperatorSettings(const TJsonPlace& root) {
    std::vector<TOperatorSetting> settings;
    EachObject(root, "operatorSettings", [&](const TJsonPlace& p) {
        p.ExpectObject({"operator", "code", "type", "value"});
        TOperatorSetting s;
        // Operators run from 1 to 9999. WriteOperatorSettings later stores each one as the group
        // id × 10000 plus this number, so these operator numbers never reach the next group's
        // range of codes.
        s.operatorNo = p["operator"].AsInt(1, 9999);
        s.code = Code(p, "code");
        // The type is read before the value because SettingText checks the value against it.
        s.type = p["type"].AsText();
        s.text = SettingText(p["value"], s.type);
        s.where = p.Where();
        settings.push_back(s);
    });
    return settings;
}

// The sections of one file, one reader each. ReadDescriptionFile calls them in the order of the sections
// below; a description with several faults reports the first in that order.

// The members a template or a description may have.
void ExpectSections(const TJsonPlace& root, bool isTemplate) {
    // A template may carry only the chart and settings sections. Facilities, departments,
    // openings, journal, recurring entries, notes, officers and link or operator settings are
    // refused in a template before anything else is read.
    if (isTemplate) {
        root.ExpectObject({"company", "version", "taxKinds", "items", "accounts", "subAccounts", "totals",
                           "systemAccounts", "settings", "facilitySettings", "reportSettings"});
    } else {
        root.ExpectObject({"template",
                           "company",
                           "version",
                           "taxKinds",
                           "items",
                           "accounts",
                           "subAccounts",
                           "totals",
                           "systemAccounts",
                           "facilities",
                           "departments",
                           "operatorRights",
                           "openingBalances",
                           "allowUnbalancedOpenings",
                           "pastMovements",
                           "journal",
                           "recurring",
                           "closing",
                           "changeReasons",
                           "settings",
                           "facilitySettings",
                           "reportSettings",
                           "notes",
                           "officers",
                           "linkSettings",
                           "operatorSettings"});
    }
}

// "template": "corporation" | "medical" | "none".
void ReadTemplateName(const TJsonPlace& root, TFileContent& c) {
    if (!root.Has("template")) return;
    c.hasTemplate = true;
    c.templateName = root["template"].AsText();
    // Any name other than these three is refused. hasTemplate records that the member was present
    // at all.
    if (c.templateName != "corporation" && c.templateName != "medical" && c.templateName != "none")
        root["template"].Fail(
            "「" + c.templateName +
            "」という雛形はありません。corporation, medical, none のどれかを書いて下さい。");
}

// "company": {"COLUMN": value, ...}; the column names are kept upper-cased.
std::vector<TCompanyValue> ReadCompany(const TJsonPlace& root, const std::string& path) {
    std::vector<TCompanyValue> values;
    if (!root.Has("company")) return values;
    const TJsonPlace company = root["company"];
    company.ExpectObject();
    for (auto it = company.Value().begin(); it != company.Value().end(); ++it) {
        const TJsonPlace v = company[it.key()];
        // A column takes one scalar: text, number or null. The raw JSON value is kept together
        // with the file path, the JSON path and the location.
        if (v.IsObject() || v.IsArray())
            v.Fail("会社の設定には値 (文字列、数値、日付、null) だけを書けます。");
        if (v.IsString()) v.AsText(); // a name or code of one line
        // AsciiUpper treats "shougou" and "SHOUGOU" as the same column; either is kept as
        // "SHOUGOU".
        values.push_back({AsciiUpper(it.key()), it.value(), path, v.Path(), v.Where()});
    }
    return values;
}

// "version": "8.0.0".
void ReadVersion(const TJsonPlace& root, TFileContent& c) {
    if (!root.Has("version")) return;
    const TJsonPlace v = root["version"];
    const std::string text = v.AsText();
    int a = 0, b = 0, d = 0;
    char dot1 = 0, dot2 = 0, extra = 0;
    // Exactly five conversions are required, and the trailing %c catches anything after the third
    // number. "8.0.0" passes. "8.0" stops at three conversions and "8.0.0b" reaches six, so both
    // fail, as does any negative part.
    if (std::sscanf(text.c_str(), "%d%c%d%c%d%c", &a, &dot1, &b, &dot2, &d, &extra) != 5 || dot1 != '.' ||
        dot2 != '.' || a < 0 || b < 0 || d < 0)
        v.Fail("「" + text + "」はバージョンとして読めません。\"8.0.0\" の形で書いて下さい。");
    c.version = std::array<int, 3>{a, b, d};
    c.versionWhere = v.Where();
}

std::vector<TTaxKind> ReadTaxKinds(const TJsonPlace& root) {
    std::vector<TTaxKind> kinds;
    EachObject(root, "taxKinds", [&](const TJsonPlace& p) {
        p.ExpectObject({"kind", "name", "rate", "urikai"});
        // The kind must lie in 0..32767. urikai defaults to 0 and is limited to 0..2.
        kinds.push_back({p["kind"].AsInt(0, 32767), p.Text("name"), p.Amount("rate"),
                         p.Int("urikai", 0, 0, 2), p.Where()});
    });
    return kinds;
}

std::vector<TStatementItem> ReadItems(const TJsonPlace& root) {
    std::vector<TStatementItem> items;
    EachObject(root, "items", [&](const TJsonPlace& p) {
        p.ExpectObject({"rec", "group", "subrec", "name", "groupM2", "groupM3", "groupR1", "groupR2"});
        TStatementItem item;
        // rec must be at least 1 and subrec at least 0. The group code must not be blank.
        item.rec = p["rec"].AsInt(1, INT32_MAX);
        item.group = Code(p, "group");
        item.subrec = p["subrec"].AsInt(0, INT32_MAX);
        item.name = p.Text("name");
        item.groupM2 = p.Text("groupM2");
        item.groupM3 = p.Text("groupM3");
        item.groupR1 = p.Text("groupR1");
        item.groupR2 = p.Text("groupR2");
        item.where = p.Where();
        items.push_back(item);
    });
    return items;
}

std::vector<TAccount> ReadAccounts(const TJsonPlace& root) {
    std::vector<TAccount> accounts;
    EachObject(root, "accounts", [&](const TJsonPlace& p) {
        p.ExpectObject({"code", "userCode", "name", "kana", "item", "use", "side", "tax"});
        TAccount a;
        a.code = Code(p, "code");
        // userCode falls back to the account's own code when it is left out.
        a.userCode = p.Text("userCode", a.code);
        a.name = p["name"].AsText();
        a.kana = p.Text("kana");
        // A missing or null item leaves the item field as TAccount initialises it. use defaults to
        // 1, side must be 1..4, and tax defaults to 0.
        if (p.Has("item") && !p["item"].IsNull()) a.item = p["item"].AsInt(1, INT32_MAX);
        a.use = p.Int("use", 1, 0, 1);
        a.side = p["side"].AsInt(1, 4);
        a.tax = p.Int("tax", 0, 0, 32767);
        a.where = p.Where();
        accounts.push_back(a);
    });
    return accounts;
}

std::vector<TSubAccount> ReadSubAccounts(const TJsonPlace& root) {
    std::vector<TSubAccount> subAccounts;
    EachObject(root, "subAccounts", [&](const TJsonPlace& p) {
        p.ExpectObject({"account", "code", "name", "use"});
        subAccounts.push_back(
            {p["account"].AsText(), Code(p, "code"), p.Text("name"), p.Int("use", 1, 0, 1), p.Where()});
    });
    return subAccounts;
}

std::vector<TTotal> ReadTotals(const TJsonPlace& root) {
    std::vector<TTotal> totals;
    EachObject(root, "totals", [&](const TJsonPlace& p) {
        p.ExpectObject({"row", "code", "name", "minusName", "modify", "kessanUse", "kessanText",
                        "statementKind", "mask"});
        TTotal t;
        t.row = p["row"].AsInt(0, 32767);
        t.code = Code(p, "code");
        t.name = p["name"].AsText();
        t.minusName = p.Text("minusName");
        t.modify = p.Int("modify", 0, 0, 1);
        t.kessanText = p.Text("kessanText");
        // kessanText is read first because it sets the default of kessanUse. A total with kessan
        // text defaults to 1, and one without it defaults to 0, unless kessanUse is given.
        t.kessanUse = p.Int("kessanUse", t.kessanText.empty() ? 0 : 1, 0, 1);
        t.statementKind = p.Int("statementKind", 0, 0, 32767);
        t.mask = p.Int("mask", 0, 0, 255);
        t.where = p.Where();
        totals.push_back(t);
    });
    return totals;
}

// "systemAccounts": {"role": "account code", ...}.
std::vector<TSystemAccount> ReadSystemAccounts(const TJsonPlace& root) {
    std::vector<TSystemAccount> accounts;
    if (!root.Has("systemAccounts")) return accounts;
    const TJsonPlace sys = root["systemAccounts"];
    sys.ExpectObject();
    // Each member name is the role, and its string is the account code. The code is not matched
    // against the accounts here.
    for (auto it = sys.Value().begin(); it != sys.Value().end(); ++it)
        accounts.push_back({it.key(), sys[it.key()].AsText(), sys[it.key()].Where()});
    return accounts;
}

std::vector<TFacility> ReadFacilities(const TJsonPlace& root) {
    std::vector<TFacility> facilities;
    EachObject(root, "facilities", [&](const TJsonPlace& p) {
        p.ExpectObject({"code", "name", "kana", "businessType", "group", "settings"});
        TFacility f;
        f.code = Code(p, "code");
        f.name = p["name"].AsText();
        f.kana = p.Text("kana");
        f.businessType = p.Int("businessType", 0, 0, 255);
        // Only 0 and the single values 1, 2, 4 and 8 pass. For example, 3 lies inside the 0..255
        // range read above, but it is refused here.
        if (f.businessType != 0 && f.businessType != 1 && f.businessType != 2 && f.businessType != 4 &&
            f.businessType != 8)
            p["businessType"].Fail("事業区分は 0, 1, 2, 4, 8 のどれかです。");
        f.group = p.Int("group", 0, 0, INT32_MAX);
        f.settings = p.Text("settings");
        f.where = p.Where();
        facilities.push_back(f);
    });
    return facilities;
}

std::vector<TDepartment> ReadDepartments(const TJsonPlace& root) {
    std::vector<TDepartment> departments;
    EachObject(root, "departments", [&](const TJsonPlace& p) {
        p.ExpectObject({"code", "name", "kana"});
        departments.push_back({Code(p, "code"), p["name"].AsText(), p.Text("kana"), p.Where()});
    });
    return departments;
}

std::vector<TOperatorRight> ReadOperatorRights(const TJsonPlace& root) {
    std::vector<TOperatorRight> rights;
    EachObject(root, "operatorRights", [&](const TJsonPlace& p) {
        p.ExpectObject({"operator", "facilities"});
        TOperatorRight r;
        r.operatorNo = p["operator"].AsInt(1, 9999);
        // A missing facilities list leaves the right with no facilities. Each element must be a
        // text.
        if (p.Has("facilities")) {
            const TJsonPlace list = p["facilities"];
            list.ExpectArray();
            for (size_t i = 0; i < list.Size(); ++i)
                r.facilities.push_back(list.At(i).AsText());
        }
        r.where = p.Where();
        rights.push_back(r);
    });
    return rights;
}

std::vector<TOpeningBalance> ReadOpeningBalances(const TJsonPlace& root) {
    std::vector<TOpeningBalance> balances;
    EachObject(root, "openingBalances", [&](const TJsonPlace& p) {
        p.ExpectObject({"account", "subAccount", "facility", "department", "amount", "kishu0", "kishu1"});
        balances.push_back({p["account"].AsText(), p.Text("subAccount"), p.Text("facility"),
                            p.Text("department"), p.Amount("amount"), p.Amount("kishu0"), p.Amount("kishu1"),
                            p.Where()});
    });
    return balances;
}

std::vector<TPastMovement> ReadPastMovements(const TJsonPlace& root) {
    std::vector<TPastMovement> movements;
    EachObject(root, "pastMovements", [&](const TJsonPlace& p) {
        p.ExpectObject({"account", "facility", "department", "kind", "period", "withTax", "withoutTax"});
        // The kind must be 1 or 2, and the period must be 1..16.
        movements.push_back({p["account"].AsText(), p.Text("facility"), p.Text("department"),
                             p["kind"].AsInt(1, 2), p["period"].AsInt(1, 16), p.Amount("withTax"),
                             p.Amount("withoutTax"), p.Where()});
    });
    return movements;
}

std::vector<TJournalEntry> ReadJournal(const TJsonPlace& root) {
    std::vector<TJournalEntry> journal;
    EachObject(root, "journal", [&](const TJsonPlace& p) { journal.push_back(ReadEntry(p)); });
    return journal;
}

// One entry of "recurring": months (all twelve when left out), days (the 25th when left out; none for an
// adjustment, which falls on the month's last day), and one amount for every month or one per month.
TRecurring ReadRecurringEntry(const TJsonPlace& p) {
    p.ExpectObject(
        {"text", "months", "days", "adjustment", "amount", "amounts", "debit", "credit", "facility"});
    TRecurring r;
    r.where = p.Where();
    r.text = p.Text("text");
    r.facility = p.Text("facility");
    // adjustment is read before months and days because it decides which days are allowed.
    if (p.Has("adjustment")) r.adjustment = p["adjustment"].AsBool();
    if (p.Has("months")) {
        const TJsonPlace list = p["months"];
        list.ExpectArray();
        for (size_t i = 0; i < list.Size(); ++i)
            r.months.push_back(list.At(i).AsInt(1, 12));
        // An explicit empty list is refused. Only leaving months out means all twelve.
        if (r.months.empty()) list.Fail("月が一つもありません。");
    } else {
        for (int m = 1; m <= 12; ++m)
            r.months.push_back(m);
    }
    if (r.adjustment) {
        if (p.Has("days")) p["days"].Fail("adjustment の仕訳は月末日付になるため、days は書けません。");
        // For example, months [3, 6, 9, 12] pass, while 4 fails because 4 % 3 is 1. Since the
        // default list starts at month 1, an adjustment entry must name its months.
        for (int m : r.months)
            if (m % 3 != 0)
                p["months"].Fail("adjustment の仕訳は四半期の最後の月 (3, 6, 9, 12) にだけ置けます。");
    } else if (p.Has("days")) {
        const TJsonPlace list = p["days"];
        list.ExpectArray();
        for (size_t i = 0; i < list.Size(); ++i)
            r.days.push_back(list.At(i).AsInt(1, 31));
        if (r.days.empty()) list.Fail("日が一つもありません。");
    } else {
        r.days.push_back(25);
    }
    // Comparing the two Has results refuses both cases: neither member written, and both written
    // at once.
    if (p.Has("amount") == p.Has("amounts")) p.Fail("amount か amounts のどちらか一つを書いて下さい。");
    if (p.Has("amount")) {
        // The single amount is repeated for each month, so there is always one amount per month.
        // For example, four months with amount 1000 give four 1000s.
        r.amounts.assign(r.months.size(), p["amount"].AsAmount());
    } else {
        const TJsonPlace list = p["amounts"];
        list.ExpectArray();
        // amounts lines up with months by position. Months [3, 6] with amounts [100, 200] give 100
        // for month 3 and 200 for month 6.
        if (list.Size() != r.months.size())
            list.Fail("金額は月の数 (" + std::to_string(r.months.size()) + ") だけ書いて下さい。");
        for (size_t i = 0; i < list.Size(); ++i)
            r.amounts.push_back(list.At(i).AsAmount());
    }
    // The debit and credit are simple lines without amounts; their amount comes from the month's
    // entry in amounts.
    r.debit = ReadLine(p["debit"], false);
    r.credit = ReadLine(p["credit"], false);
    return r;
}

std::vector<TRecurring> ReadRecurring(const TJsonPlace& root) {
    std::vector<TRecurring> recurring;
    EachObject(root, "recurring", [&](const TJsonPlace& p) { recurring.push_back(ReadRecurringEntry(p)); });
    return recurring;
}

// "closing": {"consumptionTax": {...}}.
std::optional<TConsumptionTaxClosing> ReadClosing(const TJsonPlace& root) {
    if (!root.Has("closing")) return std::nullopt;
    const TJsonPlace closing = root["closing"];
    closing.ExpectObject({"consumptionTax"});
    // A "closing" member without consumptionTax also yields nullopt.
    if (!closing.Has("consumptionTax")) return std::nullopt;
    const TJsonPlace p = closing["consumptionTax"];
    p.ExpectObject({"date", "period", "facility", "payableAccount", "refundAccount", "text"});
    TConsumptionTaxClosing t;
    t.date = p["date"].AsDate();
    t.period = p.OptionalInt("period", 1, 16);
    t.facility = p.Text("facility");
    t.payableAccount = p["payableAccount"].AsText();
    t.refundAccount = p.Text("refundAccount");
    // The entry text defaults to "消費税の精算" when it is left out.
    t.text = p.Text("text", "消費税の精算");
    t.where = p.Where();
    return t;
}

std::vector<TChangeReason> ReadChangeReasons(const TJsonPlace& root) {
    std::vector<TChangeReason> reasons;
    EachObject(root, "changeReasons", [&](const TJsonPlace& p) {
        p.ExpectObject({"rec", "sortKey", "text", "amounts"});
        TChangeReason r;
        r.rec = p["rec"].AsInt(1, INT32_MAX);
        // sortKey defaults to rec and may be any int, negatives included.
        r.sortKey = p.Int("sortKey", r.rec, INT32_MIN, INT32_MAX);
        r.text = p["text"].AsText();
        r.where = p.Where();
        // The amounts nest inside each reason. Each has a non-blank group, a subrec of 0 or more,
        // and an amount.
        EachObject(p, "amounts", [&](const TJsonPlace& a) {
            a.ExpectObject({"group", "subrec", "amount"});
            r.amounts.push_back(
                {Code(a, "group"), a["subrec"].AsInt(0, INT32_MAX), a["amount"].AsAmount(), a.Where()});
        });
        reasons.push_back(r);
    });
    return reasons;
}

// "settings", "facilitySettings" (rows with a facility) and "reportSettings".
std::vector<TSettingRow> ReadSettingRows(const TJsonPlace& root, const char* key, bool withFacility) {
    std::vector<TSettingRow> rows;
    EachObject(root, key, [&](const TJsonPlace& p) {
        // Only facilitySettings allows a facility member. Rows of the other two lists get an empty
        // facility.
        if (withFacility)
            p.ExpectObject({"facility", "group", "code", "type", "value"});
        else
            p.ExpectObject({"group", "code", "type", "value"});
        TSettingRow s;
        s.facility = withFacility ? p.Text("facility") : std::string();
        s.group = Code(p, "group");
        s.code = Code(p, "code");
        s.type = p["type"].AsText();
        s.text = SettingText(p["value"], s.type);
        s.where = p.Where();
        rows.push_back(s);
    });
    return rows;
}

std::vector<TNoteRow> ReadNotes(const TJsonPlace& root) {
    std::vector<TNoteRow> notes;
    EachObject(root, "notes", [&](const TJsonPlace& p) {
        p.ExpectObject({"id", "key", "row", "type", "value"});
        TNoteRow n;
        // id defaults to 1, row defaults to 0, and the type defaults to 文字.
        n.id = p.Int("id", 1, INT32_MIN, INT32_MAX);
        n.key = p["key"].AsText();
        n.row = p.Int("row", 0, INT32_MIN, INT32_MAX);
        n.type = p.Text("type", "文字");
        const TJsonPlace v = p["value"];
        if (v.IsString()) {
            n.value = v.AsMultilineText();
            // A date note keeps the day number counted from 1899-12-30.
            if (n.type == "日付")
                if (auto d = ParseIsoDate(n.value))
                    n.value = std::to_string(d->ToDayNumber() - TDate{1899, 12, 30}.ToDayNumber());
        } else if (v.Value().is_number_integer()) {
            n.value = std::to_string(v.AsInteger(INT64_MIN, INT64_MAX));
        } else {
            v.Fail("注記の値は文字列か整数で書いて下さい (小数は \"1234.5\" のように文字列で)。");
        }
        n.where = p.Where();
        notes.push_back(n);
    });
    return notes;
}

// "officers": the directors' and auditors' names and the reporting dates, kept as settings rows of the
// group "決算書" (a date as year counted from 1988, month and day).
std::vector<TSettingRow> ReadOfficers(const TJsonPlace& root) {
    std::vector<TSettingRow> rows;
    if (!root.Has("officers")) return rows;
    const TJsonPlace p = root["officers"];
    p.ExpectObject({"directors", "auditors", "meetingDate", "auditDate"});
    // The full-width digits form the row codes, so the second director becomes 理事２. There are six
    // entries, which matches the directors' limit.
    static const char* kDigits[] = {"１", "２", "３", "４", "５", "６"};
    auto names = [&](const char* key, size_t max, const char* prefix) {
        if (!p.Has(key)) return;
        const TJsonPlace list = p[key];
        list.ExpectArray();
        // Checking the size before the loop keeps i inside kDigits. Each name becomes a 文字 row of
        // group 決算書 with no facility.
        if (list.Size() > max) list.Fail("書けるのは " + std::to_string(max) + " 人までです。");
        for (size_t i = 0; i < list.Size(); ++i)
            rows.push_back({"", "決算書", std::string(prefix) + kDigits[i], "文字", list.At(i).AsText(),
                            list.At(i).Where()});
    };
    names("directors", 6, "理事");
    names("auditors", 2, "監査");
    auto date = [&](const char* key, const char* prefix) {
        if (!p.Has(key)) return;
        const TDate d = p[key].AsDate();
        // The year is stored as an offset from 1988, so this range keeps it within 0..99. For
        // example, 2024-05-27 for meetingDate gives 総会年 "36", 総会月 "5" and 総会日 "27".
        if (d.year < 1988 || d.year > 2087) p[key].Fail("1988年から2087年までの日付を書いて下さい。");
        const std::string where = p[key].Where();
        rows.push_back(
            {"", "決算書", std::string(prefix) + "年", "文字", std::to_string(d.year - 1988), where});
        rows.push_back({"", "決算書", std::string(prefix) + "月", "文字", std::to_string(d.month), where});
        rows.push_back({"", "決算書", std::string(prefix) + "日", "文字", std::to_string(d.day), where});
    };
    date("meetingDate", "総会");
    date("auditDate", "監査");
    return rows;
}

} // namespace

TFileContent ReadDescriptionFile(const std::string& path, bool isTemplate) {
    const json document = ReadJsonFile(path);
    const TJsonPlace root(path, document);
    // Unknown members are refused before any section is read, so a misspelt section name fails
    // instead of being ignored.
    ExpectSections(root, isTemplate);
    TFileContent c;
    ReadTemplateName(root, c);
    c.company = ReadCompany(root, path);
    ReadVersion(root, c);
    c.taxKinds = ReadTaxKinds(root);
    c.items = ReadItems(root);
    c.accounts = ReadAccounts(root);
    c.subAccounts = ReadSubAccounts(root);
    c.totals = ReadTotals(root);
    c.systemAccounts = ReadSystemAccounts(root);
    c.facilities = ReadFacilities(root);
    c.departments = ReadDepartments(root);
    c.operatorRights = ReadOperatorRights(root);
    c.openingBalances = ReadOpeningBalances(root);
    // allowUnbalancedOpenings keeps its TFileContent default unless the file sets it.
    if (root.Has("allowUnbalancedOpenings"))
        c.allowUnbalancedOpenings = root["allowUnbalancedOpenings"].AsBool();
    c.pastMovements = ReadPastMovements(root);
    c.journal = ReadJournal(root);
    c.recurring = ReadRecurring(root);
    c.consumptionTaxClosing = ReadClosing(root);
    c.changeReasons = ReadChangeReasons(root);
    c.settings = ReadSettingRows(root, "settings", false);
    c.facilitySettings = ReadSettingRows(root, "facilitySettings", true);
    c.reportSettings = ReadSettingRows(root, "reportSettings", false);
    c.notes = ReadNotes(root);
    // The officers' rows follow the settings the file lists itself.
    for (TSettingRow& row : ReadOfficers(root))
        c.settings.push_back(std::move(row));
    c.linkSettings = ReadLinkSettings(root);
    c.operatorSettings = ReadOperatorSettings(root);
    return c;
}

} // namespace shosei::rendo
