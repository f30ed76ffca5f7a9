#include "tools/DataDescription.h"

#include "core/Periods.h"
#include "core/TextRoutines.h"
#include "platform/Paths.h"

#include <algorithm>
#include <set>

namespace shosei::rendo {
namespace {

std::string DateText(const TDate& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

[[noreturn]] void FailAt(const std::string& where, const std::string& message) {
    throw ERendoError(where + ": " + message);
}

// A text member that must not be blank.
std::string Code(const TJsonPlace& p, const std::string& key) {
    std::string text = p[key].AsText();
    if (text.find_first_not_of(' ') == std::string::npos) p[key].Fail("空のコードは使えません。");
    return text;
}

// ---------------------------------------------------------------------------------------------------
// One file (template or description) as read, before merging.

struct TRecurring {
    std::string text;
    std::vector<int> months;
    std::vector<int> days;
    bool adjustment = false;
    std::vector<Currency> amounts; // one per month
    TJournalLine debit, credit;
    std::string facility;
    std::string where;
};

struct TFileContent {
    std::string templateName;
    bool hasTemplate = false;
    std::vector<TCompanyValue> company;
    std::optional<std::array<int, 3>> version;
    std::string versionWhere;
    std::vector<TTaxKind> taxKinds;
    std::vector<TStatementItem> items;
    std::vector<TAccount> accounts;
    std::vector<TSubAccount> subAccounts;
    std::vector<TTotal> totals;
    std::vector<TSystemAccount> systemAccounts;
    std::vector<TFacility> facilities;
    std::vector<TDepartment> departments;
    std::vector<TOperatorRight> operatorRights;
    std::vector<TOpeningBalance> openingBalances;
    bool allowUnbalancedOpenings = false;
    std::vector<TPastMovement> pastMovements;
    std::vector<TJournalEntry> journal;
    std::vector<TRecurring> recurring;
    std::optional<TConsumptionTaxClosing> consumptionTaxClosing;
    std::vector<TChangeReason> changeReasons;
    std::vector<TSettingRow> settings, facilitySettings, reportSettings;
    std::vector<TNoteRow> notes;
    std::vector<TLinkSettingsSection> linkSettings;
    std::vector<TOperatorSetting> operatorSettings;
};

// Each array member, checked to be an array of objects.
template <typename F> void EachObject(const TJsonPlace& root, const std::string& key, F&& f) {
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
    if (v.is_string()) return p.AsMultilineText();
    if (v.is_boolean()) {
        if (type != "論理") p.Fail("true / false は型「論理」の設定にだけ書けます。");
        return v.get<bool>() ? "TRUE" : "FALSE";
    }
    if (v.is_number_integer()) {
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
    if (p.IsString() && !withAmount) {
        line.account = p.AsText();
        return line;
    }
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
    if (s == "valid") return 0;
    if (s == "corrected") return 1;
    if (s == "deleted") return 2;
    p.Fail("「" + s + "」は使えません。valid, corrected, deleted のどれかを書いて下さい。");
}

TJournalEntry ReadEntry(const TJsonPlace& p) {
    p.ExpectObject({"date", "period", "facility", "text", "state", "operator", "debit", "credit", "amount",
                    "debits", "credits"});
    TJournalEntry e;
    e.where = p.Where();
    e.date = p["date"].AsDate();
    e.period = p.OptionalInt("period", 1, 16);
    e.facility = p.Text("facility");
    e.text = p.Text("text");
    if (p.Has("state")) e.state = ReadState(p["state"]);
    e.operatorNo = p.Int("operator", 0, 0, 9999);
    const bool simple = p.Has("debit") || p.Has("credit") || p.Has("amount");
    const bool compound = p.Has("debits") || p.Has("credits");
    if (simple && compound) p.Fail("debit / credit / amount と debits / credits は一緒に書けません。");
    if (compound) {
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
        if (name.empty() || name.find_first_of("[]\r\n") != std::string::npos)
            p.Fail("連動設定のセクション名に空文字、[ ]、改行は使えません。");
        TLinkSettingsSection section{name, {}, p.Where()};
        for (const auto& [key, value] : body.items()) {
            const TJsonPlace v = p[key];
            if (key.empty() || key.find_first_of("=\r\n") != std::string::npos)
                v.Fail("連動設定のキーに空文字、=、改行は使えません。");
            std::string text;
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
        s.operatorNo = p["operator"].AsInt(1, 9999);
        s.code = Code(p, "code");
        s.type = p["type"].AsText();
        s.text = SettingText(p["value"], s.type);
        s.where = p.Where();
        settings.push_back(s);
    });
    return settings;
}

TFileContent ReadFile(const std::string& path, bool isTemplate) {
    const json document = ReadJsonFile(path);
    const TJsonPlace root(path, document);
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
    TFileContent c;
    if (root.Has("template")) {
        c.hasTemplate = true;
        c.templateName = root["template"].AsText();
        if (c.templateName != "corporation" && c.templateName != "medical" && c.templateName != "none")
            root["template"].Fail(
                "「" + c.templateName +
                "」という雛形はありません。corporation, medical, none のどれかを書いて下さい。");
    }
    if (root.Has("company")) {
        const TJsonPlace company = root["company"];
        company.ExpectObject();
        for (auto it = company.Value().begin(); it != company.Value().end(); ++it) {
            const TJsonPlace v = company[it.key()];
            if (v.IsObject() || v.IsArray())
                v.Fail("会社の設定には値 (文字列、数値、日付、null) だけを書けます。");
            if (v.IsString()) v.AsText(); // a name or code of one line

            c.company.push_back({AsciiUpper(it.key()), it.value(), path, v.Path(), v.Where()});
        }
    }
    if (root.Has("version")) {
        const TJsonPlace v = root["version"];
        const std::string text = v.AsText();
        int a = 0, b = 0, d = 0;
        char dot1 = 0, dot2 = 0, extra = 0;
        if (std::sscanf(text.c_str(), "%d%c%d%c%d%c", &a, &dot1, &b, &dot2, &d, &extra) != 5 || dot1 != '.' ||
            dot2 != '.' || a < 0 || b < 0 || d < 0)
            v.Fail("「" + text + "」はバージョンとして読めません。\"8.0.0\" の形で書いて下さい。");
        c.version = std::array<int, 3>{a, b, d};
        c.versionWhere = v.Where();
    }
    EachObject(root, "taxKinds", [&](const TJsonPlace& p) {
        p.ExpectObject({"kind", "name", "rate", "urikai"});
        c.taxKinds.push_back({p["kind"].AsInt(0, 32767), p.Text("name"), p.Amount("rate"),
                              p.Int("urikai", 0, 0, 2), p.Where()});
    });
    EachObject(root, "items", [&](const TJsonPlace& p) {
        p.ExpectObject({"rec", "group", "subrec", "name", "groupM2", "groupM3", "groupR1", "groupR2"});
        TStatementItem item;
        item.rec = p["rec"].AsInt(1, INT32_MAX);
        item.group = Code(p, "group");
        item.subrec = p["subrec"].AsInt(0, INT32_MAX);
        item.name = p.Text("name");
        item.groupM2 = p.Text("groupM2");
        item.groupM3 = p.Text("groupM3");
        item.groupR1 = p.Text("groupR1");
        item.groupR2 = p.Text("groupR2");
        item.where = p.Where();
        c.items.push_back(item);
    });
    EachObject(root, "accounts", [&](const TJsonPlace& p) {
        p.ExpectObject({"code", "userCode", "name", "kana", "item", "use", "side", "tax"});
        TAccount a;
        a.code = Code(p, "code");
        a.userCode = p.Text("userCode", a.code);
        a.name = p["name"].AsText();
        a.kana = p.Text("kana");
        if (p.Has("item") && !p["item"].IsNull()) a.item = p["item"].AsInt(1, INT32_MAX);
        a.use = p.Int("use", 1, 0, 1);
        a.side = p["side"].AsInt(1, 4);
        a.tax = p.Int("tax", 0, 0, 32767);
        a.where = p.Where();
        c.accounts.push_back(a);
    });
    EachObject(root, "subAccounts", [&](const TJsonPlace& p) {
        p.ExpectObject({"account", "code", "name", "use"});
        c.subAccounts.push_back(
            {p["account"].AsText(), Code(p, "code"), p.Text("name"), p.Int("use", 1, 0, 1), p.Where()});
    });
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
        t.kessanUse = p.Int("kessanUse", t.kessanText.empty() ? 0 : 1, 0, 1);
        t.statementKind = p.Int("statementKind", 0, 0, 32767);
        t.mask = p.Int("mask", 0, 0, 255);
        t.where = p.Where();
        c.totals.push_back(t);
    });
    if (root.Has("systemAccounts")) {
        const TJsonPlace sys = root["systemAccounts"];
        sys.ExpectObject();
        for (auto it = sys.Value().begin(); it != sys.Value().end(); ++it)
            c.systemAccounts.push_back({it.key(), sys[it.key()].AsText(), sys[it.key()].Where()});
    }
    EachObject(root, "facilities", [&](const TJsonPlace& p) {
        p.ExpectObject({"code", "name", "kana", "businessType", "group", "settings"});
        TFacility f;
        f.code = Code(p, "code");
        f.name = p["name"].AsText();
        f.kana = p.Text("kana");
        f.businessType = p.Int("businessType", 0, 0, 255);
        if (f.businessType != 0 && f.businessType != 1 && f.businessType != 2 && f.businessType != 4 &&
            f.businessType != 8)
            p["businessType"].Fail("事業区分は 0, 1, 2, 4, 8 のどれかです。");
        f.group = p.Int("group", 0, 0, INT32_MAX);
        f.settings = p.Text("settings");
        f.where = p.Where();
        c.facilities.push_back(f);
    });
    EachObject(root, "departments", [&](const TJsonPlace& p) {
        p.ExpectObject({"code", "name", "kana"});
        c.departments.push_back({Code(p, "code"), p["name"].AsText(), p.Text("kana"), p.Where()});
    });
    EachObject(root, "operatorRights", [&](const TJsonPlace& p) {
        p.ExpectObject({"operator", "facilities"});
        TOperatorRight r;
        r.operatorNo = p["operator"].AsInt(1, 9999);
        if (p.Has("facilities")) {
            const TJsonPlace list = p["facilities"];
            list.ExpectArray();
            for (size_t i = 0; i < list.Size(); ++i)
                r.facilities.push_back(list.At(i).AsText());
        }
        r.where = p.Where();
        c.operatorRights.push_back(r);
    });
    EachObject(root, "openingBalances", [&](const TJsonPlace& p) {
        p.ExpectObject({"account", "subAccount", "facility", "department", "amount", "kishu0", "kishu1"});
        c.openingBalances.push_back({p["account"].AsText(), p.Text("subAccount"), p.Text("facility"),
                                     p.Text("department"), p.Amount("amount"), p.Amount("kishu0"),
                                     p.Amount("kishu1"), p.Where()});
    });
    if (root.Has("allowUnbalancedOpenings"))
        c.allowUnbalancedOpenings = root["allowUnbalancedOpenings"].AsBool();
    EachObject(root, "pastMovements", [&](const TJsonPlace& p) {
        p.ExpectObject({"account", "facility", "department", "kind", "period", "withTax", "withoutTax"});
        c.pastMovements.push_back({p["account"].AsText(), p.Text("facility"), p.Text("department"),
                                   p["kind"].AsInt(1, 2), p["period"].AsInt(1, 16), p.Amount("withTax"),
                                   p.Amount("withoutTax"), p.Where()});
    });
    EachObject(root, "journal", [&](const TJsonPlace& p) { c.journal.push_back(ReadEntry(p)); });
    EachObject(root, "recurring", [&](const TJsonPlace& p) {
        p.ExpectObject(
            {"text", "months", "days", "adjustment", "amount", "amounts", "debit", "credit", "facility"});
        TRecurring r;
        r.where = p.Where();
        r.text = p.Text("text");
        r.facility = p.Text("facility");
        if (p.Has("adjustment")) r.adjustment = p["adjustment"].AsBool();
        if (p.Has("months")) {
            const TJsonPlace list = p["months"];
            list.ExpectArray();
            for (size_t i = 0; i < list.Size(); ++i)
                r.months.push_back(list.At(i).AsInt(1, 12));
            if (r.months.empty()) list.Fail("月が一つもありません。");
        } else {
            for (int m = 1; m <= 12; ++m)
                r.months.push_back(m);
        }
        if (r.adjustment) {
            if (p.Has("days")) p["days"].Fail("adjustment の仕訳は月末日付になるため、days は書けません。");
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
        if (p.Has("amount") == p.Has("amounts")) p.Fail("amount か amounts のどちらか一つを書いて下さい。");
        if (p.Has("amount")) {
            r.amounts.assign(r.months.size(), p["amount"].AsAmount());
        } else {
            const TJsonPlace list = p["amounts"];
            list.ExpectArray();
            if (list.Size() != r.months.size())
                list.Fail("金額は月の数 (" + std::to_string(r.months.size()) + ") だけ書いて下さい。");
            for (size_t i = 0; i < list.Size(); ++i)
                r.amounts.push_back(list.At(i).AsAmount());
        }
        r.debit = ReadLine(p["debit"], false);
        r.credit = ReadLine(p["credit"], false);
        c.recurring.push_back(r);
    });
    if (root.Has("closing")) {
        const TJsonPlace closing = root["closing"];
        closing.ExpectObject({"consumptionTax"});
        if (closing.Has("consumptionTax")) {
            const TJsonPlace p = closing["consumptionTax"];
            p.ExpectObject({"date", "period", "facility", "payableAccount", "refundAccount", "text"});
            TConsumptionTaxClosing t;
            t.date = p["date"].AsDate();
            t.period = p.OptionalInt("period", 1, 16);
            t.facility = p.Text("facility");
            t.payableAccount = p["payableAccount"].AsText();
            t.refundAccount = p.Text("refundAccount");
            t.text = p.Text("text", "消費税の精算");
            t.where = p.Where();
            c.consumptionTaxClosing = t;
        }
    }
    EachObject(root, "changeReasons", [&](const TJsonPlace& p) {
        p.ExpectObject({"rec", "sortKey", "text", "amounts"});
        TChangeReason r;
        r.rec = p["rec"].AsInt(1, INT32_MAX);
        r.sortKey = p.Int("sortKey", r.rec, INT32_MIN, INT32_MAX);
        r.text = p["text"].AsText();
        r.where = p.Where();
        EachObject(p, "amounts", [&](const TJsonPlace& a) {
            a.ExpectObject({"group", "subrec", "amount"});
            r.amounts.push_back(
                {Code(a, "group"), a["subrec"].AsInt(0, INT32_MAX), a["amount"].AsAmount(), a.Where()});
        });
        c.changeReasons.push_back(r);
    });
    auto readSettings = [&](const char* key, bool withFacility, std::vector<TSettingRow>& out) {
        EachObject(root, key, [&](const TJsonPlace& p) {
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
            out.push_back(s);
        });
    };
    readSettings("settings", false, c.settings);
    readSettings("facilitySettings", true, c.facilitySettings);
    readSettings("reportSettings", false, c.reportSettings);
    EachObject(root, "notes", [&](const TJsonPlace& p) {
        p.ExpectObject({"id", "key", "row", "type", "value"});
        TNoteRow n;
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
        c.notes.push_back(n);
    });
    if (root.Has("officers")) {
        const TJsonPlace p = root["officers"];
        p.ExpectObject({"directors", "auditors", "meetingDate", "auditDate"});
        static const char* kDigits[] = {"１", "２", "３", "４", "５", "６"};
        auto names = [&](const char* key, size_t max, const char* prefix) {
            if (!p.Has(key)) return;
            const TJsonPlace list = p[key];
            list.ExpectArray();
            if (list.Size() > max) list.Fail("書けるのは " + std::to_string(max) + " 人までです。");
            for (size_t i = 0; i < list.Size(); ++i)
                c.settings.push_back({"", "決算書", std::string(prefix) + kDigits[i], "文字",
                                      list.At(i).AsText(), list.At(i).Where()});
        };
        names("directors", 6, "理事");
        names("auditors", 2, "監査");
        // The reporting dates are kept as year (counted from 1988), month and day.
        auto date = [&](const char* key, const char* prefix) {
            if (!p.Has(key)) return;
            const TDate d = p[key].AsDate();
            if (d.year < 1988 || d.year > 2087) p[key].Fail("1988年から2087年までの日付を書いて下さい。");
            const std::string where = p[key].Where();
            c.settings.push_back(
                {"", "決算書", std::string(prefix) + "年", "文字", std::to_string(d.year - 1988), where});
            c.settings.push_back(
                {"", "決算書", std::string(prefix) + "月", "文字", std::to_string(d.month), where});
            c.settings.push_back(
                {"", "決算書", std::string(prefix) + "日", "文字", std::to_string(d.day), where});
        };
        date("meetingDate", "総会");
        date("auditDate", "監査");
    }
    c.linkSettings = ReadLinkSettings(root);
    c.operatorSettings = ReadOperatorSettings(root);
    return c;
}

// ---------------------------------------------------------------------------------------------------
// Merging: entries of the description replace the template's entries with the same key.

template <typename T, typename Key> void CheckUnique(const std::vector<T>& list, Key key, const char* what) {
    std::map<decltype(key(list.front())), const T*> seen;
    for (const T& e : list) {
        auto [it, fresh] = seen.emplace(key(e), &e);
        if (!fresh)
            FailAt(e.where, std::string(what) + "が重複しています (" + it->second->where + " と同じ)。");
    }
}

template <typename T, typename Key>
std::vector<T> MergeByKey(const std::vector<T>& base, const std::vector<T>& own, Key key, const char* what) {
    if (!base.empty()) CheckUnique(base, key, what);
    if (!own.empty()) CheckUnique(own, key, what);
    std::vector<T> merged;
    for (const T& b : base) {
        auto it = std::find_if(own.begin(), own.end(), [&](const T& o) { return key(o) == key(b); });
        merged.push_back(it == own.end() ? b : *it);
    }
    for (const T& o : own)
        if (std::none_of(base.begin(), base.end(), [&](const T& b) { return key(b) == key(o); }))
            merged.push_back(o);
    return merged;
}

const TCompanyValue* FindCompany(const std::vector<TCompanyValue>& company, const std::string& column) {
    for (const auto& v : company)
        if (v.column == column) return &v;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Checks of the merged description.

void TakeCompanyValues(TDataDescription& d) {
    auto place = [&](const std::string& column) -> std::optional<TJsonPlace> {
        const TCompanyValue* v = FindCompany(d.company, column);
        if (!v) return std::nullopt;
        return v->Place();
    };
    auto integer = [&](const std::string& column, int def, int min, int max) {
        auto p = place(column);
        return p && !p->IsNull() ? p->AsInt(min, max) : def;
    };
    auto text = [&](const std::string& column) {
        auto p = place(column);
        return p && !p->IsNull() ? p->AsText() : std::string();
    };
    auto setDefault = [&](const std::string& column, json value, const std::string& why) {
        if (FindCompany(d.company, column)) return;
        const std::string path = "company." + column + " (" + why + ")";
        d.company.push_back({column, std::move(value), d.file, path, d.file + ": " + path});
    };

    auto kishu = place("KISHU");
    if (!kishu || kishu->IsNull()) FailAt(d.file + ": company.KISHU", "期首日 (KISHU) を書いて下さい。");
    d.kishu = kishu->AsDate();
    d.sime = integer("SIME", 99, 1, 99);
    if (d.sime > 28 && d.sime != 99) place("SIME")->Fail("締日は 1 から 28 まで、または月末の 99 です。");
    auto kimatu = place("KIMATU");
    if (kimatu && !kimatu->IsNull()) {
        d.kimatu = kimatu->AsDate();
    } else {
        // The last day of the twelfth accounting month.
        d.kimatu = ClosingDate(11, d.sime, d.kishu);
        setDefault("KIMATU", DateText(d.kimatu), "12か月目の締日");
    }
    if (d.kimatu < d.kishu)
        place("KIMATU")->Fail("期末日 " + DateText(d.kimatu) + " が期首日 " + DateText(d.kishu) +
                              " より前です。");
    const int kaisino = integer("KAISINO", 1, 1, 12);
    setDefault("KAISI", DateText(AddMonthsClamped(kaisino - 1, d.kishu)), "入力開始月の初日");
    d.dataType = integer("DATATYPE", 1, 0, 32767);
    d.taxuHasuu = integer("TAXU_HASUU", 0, 0, 32767);
    d.taxhHasuu = integer("TAXH_HASUU", 0, 0, 32767);
    d.companyName = text("SHOUGOU");
    d.dataName = text("ENTTEXT");
    if (TrimWide(d.dataName).empty() && TrimWide(d.companyName).empty())
        FailAt(d.file + ": company.SHOUGOU", "会社名 (SHOUGOU) かデータ名 (ENTTEXT) "
                                             "を書いて下さい。データ名のないデータは空き領域になります。");
}

void CheckReferences(TDataDescription& d) {
    auto taxKind = [&](int kind, const std::string& where) {
        if (kind != 0 && !d.FindTaxKind(kind))
            FailAt(where, "税区分 " + std::to_string(kind) + " は taxKinds にありません。");
    };
    auto account = [&](const std::string& code, const std::string& where) -> const TAccount& {
        const TAccount* a = d.FindAccount(code);
        if (!a) FailAt(where, "勘定科目コード「" + code + "」は accounts にありません。");
        return *a;
    };
    std::set<std::string> facilities{""}, departments{""};
    std::set<std::pair<std::string, std::string>> subs;
    for (const auto& f : d.facilities)
        facilities.insert(f.code);
    for (const auto& b : d.departments)
        departments.insert(b.code);
    for (const auto& s : d.subAccounts)
        subs.insert({s.account, s.code});
    auto facility = [&](const std::string& code, const std::string& where) {
        if (!facilities.count(code)) FailAt(where, "施設コード「" + code + "」は facilities にありません。");
    };
    auto department = [&](const std::string& code, const std::string& where) {
        if (!departments.count(code))
            FailAt(where, "部門コード「" + code + "」は departments にありません。");
    };
    auto subAccount = [&](const std::string& acc, const std::string& code, const std::string& where) {
        if (!code.empty() && !subs.count({acc, code}))
            FailAt(where, "補助科目「" + code + "」は科目「" + acc + "」の subAccounts にありません。");
    };

    for (const auto& k : d.taxKinds)
        if (k.kind == 0 && k.urikai != 0) FailAt(k.where, "税区分 0 (対象外) の urikai は 0 です。");
    std::set<std::pair<std::string, int>> itemKeys;
    for (const auto& i : d.items) {
        if (!itemKeys.insert({i.group, i.subrec}).second)
            FailAt(i.where, "表示区分 " + i.group + " の位置 " + std::to_string(i.subrec) +
                                " は別の決算書項目が使っています。");
    }
    for (const auto& a : d.accounts) {
        if (a.item && !d.FindItem(*a.item))
            FailAt(a.where, "決算書項目 " + std::to_string(*a.item) + " は items にありません。");
        taxKind(a.tax, a.where);
    }
    for (const auto& s : d.subAccounts)
        account(s.account, s.where);
    for (const auto& s : d.systemAccounts)
        account(s.code, s.where);
    for (const auto& r : d.operatorRights)
        for (const auto& f : r.facilities) {
            if (f.empty()) FailAt(r.where, "空の施設コードは使えません。");
            facility(f, r.where);
        }

    Currency debit[3], credit[3];
    for (const auto& o : d.openingBalances) {
        const TAccount& a = account(o.account, o.where);
        subAccount(o.account, o.subAccount, o.where);
        facility(o.facility, o.where);
        department(o.department, o.where);
        const Currency values[3] = {o.kaisizan, o.kishu0, o.kishu1};
        for (int i = 0; i < 3; ++i)
            (a.side == 1 || a.side == 4 ? debit[i] : credit[i]) += values[i];
    }
    if (!d.openingBalances.empty() && !d.allowUnbalancedOpenings) {
        static const char* kNames[] = {"amount (開始残高)", "kishu0 (期首残高)", "kishu1 (前期期首残高)"};
        for (int i = 0; i < 3; ++i)
            if (debit[i] != credit[i])
                FailAt(d.file + ": openingBalances",
                       std::string(kNames[i]) + " の借方 (貸借区分 1, 4) の合計 " + debit[i].ToText() +
                           " と貸方 (貸借区分 2, 3) の合計 " + credit[i].ToText() + " が一致しません。");
    }
    for (const auto& m : d.pastMovements) {
        account(m.account, m.where);
        facility(m.facility, m.where);
        department(m.department, m.where);
    }

    // The period of a date: its month's period, or the closing-adjustment period of its quarter. The
    // year's last month also takes the year-end adjustment period 16: in a year shorter than twelve
    // months the year-end cell follows its last month and maps to period 16.
    const int lastMonthOffset = FiscalMonthOffset(d, d.kimatu);
    auto period = [&](const TDate& date, std::optional<int>& p, int def, const std::string& where) {
        const int offset = FiscalMonthOffset(d, date);
        if (offset < 0)
            FailAt(where, "日付 " + DateText(date) + " が会計期間 " + DateText(d.kishu) + " ～ " +
                              DateText(d.kimatu) + " の外です。");
        const int monthPeriod = MonthToPeriod(offset);
        const int adjustment = 4 * (offset / 3 + 1);
        const bool yearEnd = offset == lastMonthOffset;
        if (!p) p = def == 0 ? monthPeriod : def;
        if (*p != monthPeriod && *p != adjustment && !(yearEnd && *p == kPeriodCount))
            FailAt(where, "日付 " + DateText(date) + " の期間は " + std::to_string(monthPeriod) +
                              " か、その四半期の決算整理期間 " + std::to_string(adjustment) +
                              (yearEnd ? " か、期末の決算整理期間 16" : "") + " です (" + std::to_string(*p) +
                              " になっています)。");
    };
    const TSystemAccount* shokuchi = d.FindSystemAccount("諸口");
    for (auto& e : d.journal) {
        facility(e.facility, e.where);
        period(e.date, e.period, 0, e.where);
        Currency sum[2];
        for (int side = 0; side < 2; ++side)
            for (const auto& line : side == 0 ? e.debits : e.credits) {
                const TAccount& a = account(line.account, line.where);
                subAccount(line.account, line.subAccount, line.where);
                department(line.department, line.where);
                taxKind(line.tax.value_or(a.tax), line.where);
                if (line.amount.IsZero()) FailAt(line.where, "金額が 0 です。");
                sum[side] += line.amount;
            }
        if (sum[0] != sum[1])
            FailAt(e.where, "借方の合計 " + sum[0].ToText() + " と貸方の合計 " + sum[1].ToText() +
                                " が一致しません。");
        if ((e.debits.size() > 1 || e.credits.size() > 1) && !shokuchi)
            FailAt(e.where, "複合仕訳には systemAccounts の「諸口」が必要です。");
    }
    if (d.consumptionTaxClosing) {
        auto& t = *d.consumptionTaxClosing;
        account(t.payableAccount, t.where);
        if (!t.refundAccount.empty()) account(t.refundAccount, t.where);
        facility(t.facility, t.where);
        for (const char* name : {"仮受消費税", "仮払消費税", "諸口"})
            if (!d.FindSystemAccount(name))
                FailAt(t.where,
                       std::string("消費税の精算には systemAccounts の「") + name + "」が必要です。");
        period(t.date, t.period, 16, t.where);
    }
    for (const auto& r : d.changeReasons)
        for (const auto& a : r.amounts)
            if (!itemKeys.count({a.group, a.subrec}))
                FailAt(a.where, "表示区分 " + a.group + " の位置 " + std::to_string(a.subrec) +
                                    " の決算書項目は items にありません。");
    for (const auto& s : d.facilitySettings)
        if (!s.facility.empty()) facility(s.facility, s.where);
}

// Expands the recurring entries into journal entries, month by month.
void ExpandRecurring(TDataDescription& d, const std::vector<TRecurring>& recurring) {
    for (const auto& r : recurring) {
        for (size_t i = 0; i < r.months.size(); ++i) {
            const int k = r.months[i] - 1;
            const TDate closing = ClosingDate(k, d.sime, d.kishu);
            std::vector<std::pair<TDate, std::optional<int>>> dates;
            if (r.adjustment) {
                dates.push_back({closing, 4 * (k / 3 + 1)});
            } else {
                for (int day : r.days) {
                    TDate date = closing;
                    // With a closing day, a day after it belongs to the accounting month's first calendar
                    // month.
                    if (d.sime != 99 && day > d.sime)
                        date = AddMonthsClamped(-1, TDate{closing.year, closing.month, 1});
                    date.day = std::min(day, TDate::DaysInMonth(date.year, date.month));
                    dates.push_back({date, std::nullopt});
                }
            }
            for (const auto& [date, period] : dates) {
                TJournalEntry e;
                e.date = date;
                e.period = period;
                e.facility = r.facility;
                e.text = r.text;
                const std::string when =
                    " (" + std::to_string(r.months[i]) + "か月目 " + DateText(date) + ")";
                e.where = r.where + when;
                TJournalLine debit = r.debit, credit = r.credit;
                debit.amount = credit.amount = r.amounts[i];
                debit.where += when;
                credit.where += when;
                e.debits.push_back(debit);
                e.credits.push_back(credit);
                d.journal.push_back(e);
            }
        }
    }
}

} // namespace

const TTaxKind* TDataDescription::FindTaxKind(int kind) const {
    for (const auto& k : taxKinds)
        if (k.kind == kind) return &k;
    return nullptr;
}
const TAccount* TDataDescription::FindAccount(const std::string& code) const {
    for (const auto& a : accounts)
        if (a.code == code) return &a;
    return nullptr;
}
const TStatementItem* TDataDescription::FindItem(int rec) const {
    for (const auto& i : items)
        if (i.rec == rec) return &i;
    return nullptr;
}
const TSystemAccount* TDataDescription::FindSystemAccount(const std::string& name) const {
    for (const auto& s : systemAccounts)
        if (s.name == name) return &s;
    return nullptr;
}

std::string LinkSettingsText(const TDataDescription& d) {
    std::string text;
    for (const auto& section : d.linkSettings) {
        text += "[" + section.name + "]\r\n";
        for (const auto& [key, value] : section.values)
            text += key + "=" + value + "\r\n";
    }
    return text;
}

int FiscalMonthOffset(const TDataDescription& d, const TDate& date) {
    if (date < d.kishu || d.kimatu < date) return -1;
    const int offset = MonthsBetween(d.sime, date, d.kishu);
    return offset < 0 || offset > 11 ? -1 : offset;
}

TDataDescription LoadDataDescription(const std::string& file, const std::string& dataFolder) {
    TFileContent own = ReadFile(file, false);
    TDataDescription d;
    d.file = file;

    // The company settings decide the default template, so the description's data type is read first.
    int dataType = 1;
    if (const TCompanyValue* v = FindCompany(own.company, "DATATYPE"))
        if (v->value.is_number_integer()) dataType = v->value.get<int>();
    d.templateName = own.hasTemplate                  ? own.templateName
                     : dataType == 3                  ? "medical"
                     : dataType == 1 || dataType == 2 ? "corporation"
                                                      : "none";
    TFileContent base;
    if (d.templateName != "none") {
        const std::string path = JoinPath(dataFolder, "chart-" + d.templateName + ".json");
        if (!FileExists(path)) throw ERendoError(path + ": 雛形のファイルが見つかりません。");
        base = ReadFile(path, true);
    }

    d.company = MergeByKey(
        base.company, own.company, [](const TCompanyValue& v) { return v.column; }, "会社の設定");
    d.version = own.version ? own.version : base.version;
    d.versionWhere = own.version ? own.versionWhere : base.versionWhere;
    d.taxKinds = MergeByKey(
        base.taxKinds, own.taxKinds, [](const TTaxKind& k) { return k.kind; }, "税区分");
    d.items = MergeByKey(
        base.items, own.items, [](const TStatementItem& i) { return i.rec; }, "決算書項目の番号 rec");
    d.accounts = MergeByKey(
        base.accounts, own.accounts, [](const TAccount& a) { return a.code; }, "勘定科目コード");
    d.subAccounts = MergeByKey(
        base.subAccounts, own.subAccounts,
        [](const TSubAccount& s) { return std::make_pair(s.account, s.code); }, "補助科目");
    d.totals = MergeByKey(
        base.totals, own.totals, [](const TTotal& t) { return std::make_pair(t.code, t.mask); },
        "集計コード");
    d.systemAccounts = MergeByKey(
        base.systemAccounts, own.systemAccounts, [](const TSystemAccount& s) { return s.name; },
        "システム科目");
    auto settingKey = [](const TSettingRow& s) { return std::make_tuple(s.facility, s.group, s.code); };
    d.settings = MergeByKey(base.settings, own.settings, settingKey, "設定 (group, code)");
    d.facilitySettings = MergeByKey(base.facilitySettings, own.facilitySettings, settingKey,
                                    "施設の設定 (facility, group, code)");
    d.reportSettings =
        MergeByKey(base.reportSettings, own.reportSettings, settingKey, "報告書の設定 (group, code)");

    d.facilities = own.facilities;
    CheckUnique(
        d.facilities, [](const TFacility& f) { return f.code; }, "施設コード");
    d.departments = own.departments;
    CheckUnique(
        d.departments, [](const TDepartment& b) { return b.code; }, "部門コード");
    d.operatorRights = own.operatorRights;
    CheckUnique(
        d.operatorRights, [](const TOperatorRight& r) { return r.operatorNo; }, "オペレータ");
    d.openingBalances = own.openingBalances;
    CheckUnique(
        d.openingBalances,
        [](const TOpeningBalance& o) {
            return std::make_tuple(o.account, o.subAccount, o.facility, o.department);
        },
        "開始残高 (account, subAccount, facility, department)");
    d.allowUnbalancedOpenings = own.allowUnbalancedOpenings;
    d.pastMovements = own.pastMovements;
    CheckUnique(
        d.pastMovements,
        [](const TPastMovement& m) {
            return std::make_tuple(m.account, m.facility, m.department, m.kind, m.period);
        },
        "過去の残高 (account, facility, department, kind, period)");
    d.journal = own.journal;
    d.consumptionTaxClosing = own.consumptionTaxClosing;
    d.changeReasons = own.changeReasons;
    CheckUnique(
        d.changeReasons, [](const TChangeReason& r) { return r.rec; }, "変動事由の番号 rec");
    for (const auto& r : d.changeReasons)
        CheckUnique(
            r.amounts, [](const TChangeAmount& a) { return std::make_pair(a.group, a.subrec); },
            "変動額の決算書項目");
    d.notes = own.notes;
    d.linkSettings = own.linkSettings;
    d.operatorSettings = own.operatorSettings;
    CheckUnique(
        d.operatorSettings, [](const TOperatorSetting& s) { return std::make_pair(s.operatorNo, s.code); },
        "オペレータの設定 (operator, code)");

    TakeCompanyValues(d);
    ExpandRecurring(d, own.recurring);
    CheckReferences(d);
    std::stable_sort(d.journal.begin(), d.journal.end(), [](const TJournalEntry& a, const TJournalEntry& b) {
        return std::tie(a.date, *a.period) < std::tie(b.date, *b.period);
    });
    return d;
}

} // namespace shosei::rendo
