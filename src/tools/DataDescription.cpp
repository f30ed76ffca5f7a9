/*
 * Builds a checked data description from a JSON file and its template. LoadDataDescription reads
 * the file, picks the template, merges the sections both can give by key, copies the sections only
 * the description gives, derives the company values, expands recurring entries, checks every
 * reference and then sorts the journal. The order is needed: periods and recurring dates use
 * kishu, sime and kimatu from TakeCompanyValues, and the expanded entries must exist before
 * CheckReferences so that they are checked and get their periods. Every fault throws ERendoError
 * through FailAt, led by the `where` of the entry at fault.
 */
#include "tools/DataDescription.h"

#include "core/Periods.h"
#include "core/TextRoutines.h"
#include "db/AccInfo.h"
#include "platform/Paths.h"
#include "tools/DescriptionFile.h"

#include <algorithm>
#include <set>

namespace shosei::rendo {
namespace {

std::string DateText(const TDate& d) {
    char buf[16];
    // Fixed-width year-month-day form: year 2024, month 4, day 1 gives "2024-04-01". It is used in
    // messages and in derived company values.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

[[noreturn]] void FailAt(const std::string& where, const std::string& message) {
    // The message is prefixed with the place, so it reads as the entry's "file: path" followed by
    // the text.
    throw ERendoError(where + ": " + message);
}

// ---------------------------------------------------------------------------------------------------
// Merging: entries of the description replace the template's entries with the same key.

template <typename T, typename Key> void CheckUnique(const std::vector<T>& list, Key key, const char* what) {
    // The key type comes from the key function; decltype does not evaluate list.front(), so an
    // empty list works. The first entry with a key is kept, and a second one fails, naming both
    // places.
    std::map<decltype(key(list.front())), const T*> seen;
    for (const T& e : list) {
        auto [it, fresh] = seen.emplace(key(e), &e);
        if (!fresh)
            FailAt(e.where, std::string(what) + "が重複しています (" + it->second->where + " と同じ)。");
    }
}

// Keeps the template's order, with each entry replaced in place by the description's entry of the
// same key, then appends the description's new keys in their order. For example, template {A, B}
// and description {B', C} give {A, B', C}. Duplicates inside either list fail first.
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
    // Empty when the merged company section has no such column. A present value may still be JSON
    // null, which integer and text treat like a missing one and fall back on.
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
        // A written value is never overwritten. A derived one is appended with a path that names
        // its reason, so the merged company list carries it like a written value and messages can
        // point at it.
        if (FindCompany(d.company, column)) return;
        const std::string path = "company." + column + " (" + why + ")";
        d.company.push_back({column, std::move(value), d.file, path, d.file + ": " + path});
    };

    auto kishu = place("KISHU");
    // KISHU has no default, and every date below is measured from it.
    if (!kishu || kishu->IsNull()) FailAt(d.file + ": company.KISHU", "期首日 (KISHU) を書いて下さい。");
    d.kishu = kishu->AsDate();
    d.sime = integer("SIME", 99, 1, 99);
    // The default 99 never reaches this branch, so a value above 28 was written and place("SIME")
    // holds a value. For example, SIME 30 fails, while 25 and 99 pass.
    if (d.sime > 28 && d.sime != 99) place("SIME")->Fail("締日は 1 から 28 まで、または月末の 99 です。");
    auto kimatu = place("KIMATU");
    if (kimatu && !kimatu->IsNull()) {
        d.kimatu = kimatu->AsDate();
    } else {
        // The last day of the twelfth accounting month.
        d.kimatu = ClosingDate(11, d.sime, d.kishu);
        setDefault("KIMATU", DateText(d.kimatu), "12か月目の締日");
    }
    // When KIMATU was derived, setDefault has already added it, so place("KIMATU") finds a value
    // here too.
    if (d.kimatu < d.kishu)
        place("KIMATU")->Fail("期末日 " + DateText(d.kimatu) + " が期首日 " + DateText(d.kishu) +
                              " より前です。");
    const int kaisino = integer("KAISINO", 1, 1, 12);
    // KAISINO is 1-based: with KISHU 2024-04-01, KAISINO 1 gives KAISI 2024-04-01 and KAISINO 4
    // gives 2024-07-01.
    setDefault("KAISI", DateText(AddMonthsClamped(kaisino - 1, d.kishu)), "入力開始月の初日");
    d.dataType = integer("DATATYPE", 1, 0, 32767);
    d.taxuHasuu = integer("TAXU_HASUU", 0, 0, 32767);
    d.taxhHasuu = integer("TAXH_HASUU", 0, 0, 32767);
    d.companyName = text("SHOUGOU");
    d.dataName = text("ENTTEXT");
    // Both names are compared after trimming, so names made only of blanks count as empty.
    if (TrimWide(d.dataName).empty() && TrimWide(d.companyName).empty())
        FailAt(d.file + ": company.SHOUGOU", "会社名 (SHOUGOU) かデータ名 (ENTTEXT) "
                                             "を書いて下さい。データ名のないデータは空き領域になります。");
}

// The codes a description's rows refer to, and the checks that each one names a row that exists.
class TReferences {
public:
    // The sets are built once from the merged description. The facility and department sets also
    // hold "", so a row that leaves its facility or department empty passes.
    explicit TReferences(const TDataDescription& d) : d_(d) {
        for (const auto& f : d.facilities)
            facilities_.insert(f.code);
        for (const auto& b : d.departments)
            departments_.insert(b.code);
        for (const auto& s : d.subAccounts)
            subAccounts_.insert({s.account, s.code});
        for (const auto& i : d.items)
            itemKeys_.insert({i.group, i.subrec});
    }

    void TaxKind(int kind, const std::string& where) const {
        // Kind 0 is accepted without a taxKinds entry.
        if (kind != 0 && !d_.FindTaxKind(kind))
            FailAt(where, "税区分 " + std::to_string(kind) + " は taxKinds にありません。");
    }
    const TAccount& Account(const std::string& code, const std::string& where) const {
        const TAccount* a = d_.FindAccount(code);
        // FailAt never returns, so the dereference below only runs for a found account.
        if (!a) FailAt(where, "勘定科目コード「" + code + "」は accounts にありません。");
        return *a;
    }
    void Facility(const std::string& code, const std::string& where) const {
        if (!facilities_.count(code)) FailAt(where, "施設コード「" + code + "」は facilities にありません。");
    }
    void Department(const std::string& code, const std::string& where) const {
        if (!departments_.count(code))
            FailAt(where, "部門コード「" + code + "」は departments にありません。");
    }
    void SubAccount(const std::string& account, const std::string& code, const std::string& where) const {
        // An empty sub-account code is accepted. A given code must belong to this account, because
        // the set holds (account, code) pairs, so the same code under another account does not
        // count.
        if (!code.empty() && !subAccounts_.count({account, code}))
            FailAt(where, "補助科目「" + code + "」は科目「" + account + "」の subAccounts にありません。");
    }
    void Item(const std::string& group, int subrec, const std::string& where) const {
        if (!itemKeys_.count({group, subrec}))
            FailAt(where, "表示区分 " + group + " の位置 " + std::to_string(subrec) +
                              " の決算書項目は items にありません。");
    }

private:
    const TDataDescription& d_;
    std::set<std::string> facilities_{""}, departments_{""};
    std::set<std::pair<std::string, std::string>> subAccounts_;
    std::set<std::pair<std::string, int>> itemKeys_;
};

// Tax kinds, statement items (one to a place), accounts, sub-accounts, system accounts and the operators'
// facilities.
void CheckChart(const TDataDescription& d, const TReferences& refs) {
    for (const auto& k : d.taxKinds)
        if (k.kind == 0 && k.urikai != 0) FailAt(k.where, "税区分 0 (対象外) の urikai は 0 です。");
    std::set<std::pair<std::string, int>> itemKeys;
    // Items are already unique by rec through merging; here two items also may not share a display
    // place (group, subrec).
    for (const auto& i : d.items)
        if (!itemKeys.insert({i.group, i.subrec}).second)
            FailAt(i.where, "表示区分 " + i.group + " の位置 " + std::to_string(i.subrec) +
                                " は別の決算書項目が使っています。");
    for (const auto& a : d.accounts) {
        // An account's item refers to a statement item by rec, not by place.
        if (a.item && !d.FindItem(*a.item))
            FailAt(a.where, "決算書項目 " + std::to_string(*a.item) + " は items にありません。");
        refs.TaxKind(a.tax, a.where);
    }
    for (const auto& s : d.subAccounts)
        refs.Account(s.account, s.where);
    for (const auto& s : d.systemAccounts)
        refs.Account(s.code, s.where);
    for (const auto& r : d.operatorRights)
        for (const auto& f : r.facilities) {
            // This check is needed because refs.Facility accepts the empty code.
            if (f.empty()) FailAt(r.where, "空の施設コードは使えません。");
            refs.Facility(f, r.where);
        }
}

// The opening balances' references, and (unless the description allows otherwise) that each of the three
// balances sums to the same amount on the debit and the credit side.
void CheckOpeningBalances(const TDataDescription& d, const TReferences& refs) {
    Currency debit[3], credit[3];
    for (const auto& o : d.openingBalances) {
        const TAccount& a = refs.Account(o.account, o.where);
        refs.SubAccount(o.account, o.subAccount, o.where);
        refs.Facility(o.facility, o.where);
        refs.Department(o.department, o.where);
        const Currency values[3] = {o.kaisizan, o.kishu0, o.kishu1};
        // Sides 1 and 4 count as debit and sides 2 and 3 as credit, in each of the three columns
        // separately. For example, an account of side 1 at 1000 and one of side 2 at 1000 balance
        // the opening amount.
        for (int i = 0; i < 3; ++i)
            (a.side == 1 || a.side == 4 ? debit[i] : credit[i]) += values[i];
    }
    // References are checked above in any case. The sums are compared only when there are rows and
    // the description has not allowed unbalanced openings.
    if (d.openingBalances.empty() || d.allowUnbalancedOpenings) return;
    static const char* kNames[] = {"amount (開始残高)", "kishu0 (期首残高)", "kishu1 (前期期首残高)"};
    for (int i = 0; i < 3; ++i)
        if (debit[i] != credit[i])
            FailAt(d.file + ": openingBalances", std::string(kNames[i]) + " の借方 (貸借区分 1, 4) の合計 " +
                                                     debit[i].ToText() + " と貸方 (貸借区分 2, 3) の合計 " +
                                                     credit[i].ToText() + " が一致しません。");
}

void CheckPastMovements(const TDataDescription& d, const TReferences& refs) {
    for (const auto& m : d.pastMovements) {
        refs.Account(m.account, m.where);
        refs.Facility(m.facility, m.where);
        refs.Department(m.department, m.where);
    }
}

// The period of a dated row: its month's period, or the closing-adjustment period of its quarter. The
// year's last month also takes the year-end adjustment period 16: in a year shorter than twelve months
// the year-end cell follows its last month and maps to period 16. A period left out becomes
// `defaultPeriod`, or the month's period when that is 0.
void CheckPeriod(const TDataDescription& d, const TDate& date, std::optional<int>& period, int defaultPeriod,
                 const std::string& where) {
    const int offset = FiscalMonthOffset(d, date);
    if (offset < 0)
        FailAt(where, "日付 " + DateText(date) + " が会計期間 " + DateText(d.kishu) + " ～ " +
                          DateText(d.kimatu) + " の外です。");
    const int monthPeriod = MonthToPeriod(offset);
    // The quarter's adjustment period: offsets 0..2 give 4, 3..5 give 8, 6..8 give 12 and 9..11
    // give 16.
    const int adjustment = 4 * (offset / 3 + 1);
    // True for the month that holds kimatu. In a six-month year that is offset 5, whose quarter
    // period is 8, so 16 is allowed there as well.
    const bool yearEnd = offset == FiscalMonthOffset(d, d.kimatu);
    // The period is filled in place through the reference before the check, so a defaulted period
    // meets the same rule as a written one and stays in the entry.
    if (!period) period = defaultPeriod == 0 ? monthPeriod : defaultPeriod;
    if (*period != monthPeriod && *period != adjustment && !(yearEnd && *period == kPeriodCount))
        FailAt(where, "日付 " + DateText(date) + " の期間は " + std::to_string(monthPeriod) +
                          " か、その四半期の決算整理期間 " + std::to_string(adjustment) +
                          (yearEnd ? " か、期末の決算整理期間 16" : "") + " です (" +
                          std::to_string(*period) + " になっています)。");
}

// Each journal entry: its references and period, no line of 0, equal sides, and the clearing account
// that a compound entry needs.
void CheckJournal(TDataDescription& d, const TReferences& refs) {
    // Looked up once for all entries; it is only required when an entry is compound.
    const TSystemAccount* shokuchi = d.FindSystemAccount("諸口");
    for (auto& e : d.journal) {
        refs.Facility(e.facility, e.where);
        CheckPeriod(d, e.date, e.period, 0, e.where);
        Currency sum[2];
        for (int side = 0; side < 2; ++side)
            for (const auto& line : side == 0 ? e.debits : e.credits) {
                const TAccount& a = refs.Account(line.account, line.where);
                refs.SubAccount(line.account, line.subAccount, line.where);
                refs.Department(line.department, line.where);
                // A line without its own tax kind is checked with its account's default tax kind.
                refs.TaxKind(line.tax.value_or(a.tax), line.where);
                if (line.amount.IsZero()) FailAt(line.where, "金額が 0 です。");
                sum[side] += line.amount;
            }
        if (sum[0] != sum[1])
            FailAt(e.where, "借方の合計 " + sum[0].ToText() + " と貸方の合計 " + sum[1].ToText() +
                                " が一致しません。");
        // An entry with more than one line on either side needs the clearing system account, even
        // when its sides balance.
        if ((e.debits.size() > 1 || e.credits.size() > 1) && !shokuchi)
            FailAt(e.where, "複合仕訳には systemAccounts の「諸口」が必要です。");
    }
}

void CheckConsumptionTaxClosing(TDataDescription& d, const TReferences& refs) {
    if (!d.consumptionTaxClosing) return;
    auto& t = *d.consumptionTaxClosing;
    refs.Account(t.payableAccount, t.where);
    if (!t.refundAccount.empty()) refs.Account(t.refundAccount, t.where);
    refs.Facility(t.facility, t.where);
    for (const char* name : {"仮受消費税", "仮払消費税", "諸口"})
        if (!d.FindSystemAccount(name))
            FailAt(t.where, std::string("消費税の精算には systemAccounts の「") + name + "」が必要です。");
    // Defaults to period 16, so a closing written without a period is accepted only when 16 is its
    // quarter's adjustment period (offsets 9..11) or its date lies in the year's last month.
    CheckPeriod(d, t.date, t.period, 16, t.where);
}

// Every code a row refers to exists; periods left out of dated rows are filled in.
void CheckReferences(TDataDescription& d) {
    // Built from the final merged lists, so every lookup sees the merged chart.
    const TReferences refs(d);
    CheckChart(d, refs);
    CheckOpeningBalances(d, refs);
    CheckPastMovements(d, refs);
    // This also covers the entries that ExpandRecurring added and fills in their periods.
    CheckJournal(d, refs);
    CheckConsumptionTaxClosing(d, refs);
    for (const auto& r : d.changeReasons)
        for (const auto& a : r.amounts)
            refs.Item(a.group, a.subrec, a.where);
    for (const auto& s : d.facilitySettings)
        if (!s.facility.empty()) refs.Facility(s.facility, s.where);
}

// Expands the recurring entries into journal entries, month by month.
void ExpandRecurring(TDataDescription& d, const std::vector<TRecurring>& recurring) {
    for (const auto& r : recurring) {
        for (size_t i = 0; i < r.months.size(); ++i) {
            // Months are 1-based in the description, and amounts[i] is the amount for months[i].
            const int k = r.months[i] - 1;
            const TDate closing = ClosingDate(k, d.sime, d.kishu);
            std::vector<std::pair<TDate, std::optional<int>>> dates;
            if (r.adjustment) {
                // An adjustment is one entry on the month's closing date in the quarter's
                // adjustment period: month 5 (k 4) gives period 8.
                dates.push_back({closing, 4 * (k / 3 + 1)});
            } else {
                for (int day : r.days) {
                    TDate date = closing;
                    // With a closing day, a day after it belongs to the accounting month's first calendar
                    // month.
                    if (d.sime != 99 && day > d.sime)
                        date = AddMonthsClamped(-1, TDate{closing.year, closing.month, 1});
                    // For example, with SIME 20, if the month closes on 2024-05-20, day 25 moves
                    // to 2024-04-01 and becomes 2024-04-25, which lies inside 04-21..05-20. A day
                    // past the month's end is cut, so day 31 in a 30-day month gives the 30th.
                    date.day = std::min(day, TDate::DaysInMonth(date.year, date.month));
                    dates.push_back({date, std::nullopt});
                }
            }
            for (const auto& [date, period] : dates) {
                TJournalEntry e;
                e.date = date;
                // Non-adjustment dates carry no period, so CheckJournal later gives them the
                // month's period.
                e.period = period;
                e.facility = r.facility;
                e.text = r.text;
                const std::string when =
                    " (" + std::to_string(r.months[i]) + "か月目 " + DateText(date) + ")";
                e.where = r.where + when;
                TJournalLine debit = r.debit, credit = r.credit;
                // Both sides take the month's amount, so each generated entry balances. Each day
                // listed for a month gets the full amount.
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

// Linear search returning the first match, or nullptr when there is none. FindAccount, FindItem
// and FindSystemAccount below work the same way.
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
    // For example, a section "A" with x=1 gives "[A]\r\nx=1\r\n". Sections and keys keep their
    // order, and a description with no sections gives an empty text.
    std::string text;
    for (const auto& section : d.linkSettings) {
        text += "[" + section.name + "]\r\n";
        for (const auto& [key, value] : section.values)
            text += key + "=" + value + "\r\n";
    }
    return text;
}

int FiscalMonthOffset(const TDataDescription& d, const TDate& date) {
    // Dates outside kishu..kimatu fail first. The month count is also bounded to 0..11, so a range
    // longer than twelve months cannot give a thirteenth month.
    if (date < d.kishu || d.kimatu < date) return -1;
    const int offset = MonthsBetween(d.sime, date, d.kishu);
    return offset < 0 || offset > 11 ? -1 : offset;
}

// The template a description builds on: the one it names, else the one of its data type (medical
// corporations "medical", corporations and individuals "corporation", any other "none"). The company
// settings decide the default, so the description's data type is read before the template.
std::string TemplateNameOf(const TFileContent& own) {
    if (own.hasTemplate) return own.templateName;
    int dataType = kDataTypeHoujin;
    // Only an integer JSON value counts; a missing or non-integer DATATYPE leaves kDataTypeHoujin.
    if (const TCompanyValue* v = FindCompany(own.company, "DATATYPE"))
        if (v->value.is_number_integer()) dataType = v->value.get<int>();
    if (dataType == kDataTypeIryouHoujin) return "medical";
    if (dataType == kDataTypeHoujin || dataType == kDataTypeKojin) return "corporation";
    return "none";
}

// The sections a template gives: the description's entries replace the template's with the same key.
void MergeWithTemplate(const TFileContent& base, const TFileContent& own, TDataDescription& d) {
    d.company = MergeByKey(
        base.company, own.company, [](const TCompanyValue& v) { return v.column; }, "会社の設定");
    // The version is taken whole: the description's replaces the template's, together with the
    // place where it was written.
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
    // The three settings sections share the key (facility, group, code). ACCREG rows leave the
    // facility unused, so there the key reduces to (group, code).
    auto settingKey = [](const TSettingRow& s) { return std::make_tuple(s.facility, s.group, s.code); };
    d.settings = MergeByKey(base.settings, own.settings, settingKey, "設定 (group, code)");
    d.facilitySettings = MergeByKey(base.facilitySettings, own.facilitySettings, settingKey,
                                    "施設の設定 (facility, group, code)");
    d.reportSettings =
        MergeByKey(base.reportSettings, own.reportSettings, settingKey, "報告書の設定 (group, code)");
}

// The sections only a description gives, each checked for entries with the same key.
void TakeOwnSections(const TFileContent& own, TDataDescription& d) {
    // These sections come only from the description; a template's entries for them are ignored.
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
    // Journal entries, the tax closing, notes and link settings are taken as written, without a
    // duplicate check.
    d.journal = own.journal;
    d.consumptionTaxClosing = own.consumptionTaxClosing;
    d.changeReasons = own.changeReasons;
    CheckUnique(
        d.changeReasons, [](const TChangeReason& r) { return r.rec; }, "変動事由の番号 rec");
    // Amounts are unique within one reason, but two reasons may name the same item.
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
}

TDataDescription LoadDataDescription(const std::string& file, const std::string& dataFolder) {
    TFileContent own = ReadDescriptionFile(file, false);
    TDataDescription d;
    d.file = file;
    d.templateName = TemplateNameOf(own);
    TFileContent base;
    // With "none" the template stays empty, so merging yields only the description's entries.
    if (d.templateName != "none") {
        const std::string path = JoinPath(dataFolder, "chart-" + d.templateName + ".json");
        // A template that is named must exist in dataFolder; a missing file throws instead of
        // loading without it.
        if (!FileExists(path)) throw ERendoError(path + ": 雛形のファイルが見つかりません。");
        base = ReadDescriptionFile(path, true);
    }
    MergeWithTemplate(base, own, d);
    TakeOwnSections(own, d);
    TakeCompanyValues(d);
    ExpandRecurring(d, own.recurring);
    CheckReferences(d);
    // Every period is set by now because CheckJournal fills any that were left out, so *a.period
    // always has a value here. The stable sort keeps the written order for the same date and
    // period, with expanded recurring entries after written ones.
    std::stable_sort(d.journal.begin(), d.journal.end(), [](const TJournalEntry& a, const TJournalEntry& b) {
        return std::tie(a.date, *a.period) < std::tie(b.date, *b.period);
    });
    return d;
}

} // namespace shosei::rendo
