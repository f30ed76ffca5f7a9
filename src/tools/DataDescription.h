#pragma once
// The description of one accounting data set (docs/data-description.md): company settings, chart of
// accounts, statement layout, balances, journal and the settings rows, read from a JSON file and
// completed from a standard template ("data/chart-corporation.json", "data/chart-medical.json").
//
// Every entry remembers where it was written (`where`, "file: path"), so that any later check can
// name the place of the bad value.
#include "core/Currency.h"
#include "core/Date.h"
#include "tools/JsonPlace.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace shosei::rendo {

// One column of ACCDEF1 as written in "company"; the value is converted by the column's type when the
// database is filled.
struct TCompanyValue {
    std::string column; // upper case
    json value;
    std::string file, path;
    std::string where; // "file: path"
    TJsonPlace Place() const { return TJsonPlace(file, value, path); }
};

struct TTaxKind {
    int kind = 0;
    std::string name;
    Currency rate; // percent
    int urikai = 0;
    std::string where;
};

struct TStatementItem {
    int rec = 0;
    std::string group; // display code KGROUP
    int subrec = 0;
    std::string name; // KNAME1, blank: the item shows its account's name
    std::string groupM2, groupM3, groupR1, groupR2;
    std::string where;
};

struct TAccount {
    std::string code, userCode, name, kana;
    std::optional<int> item; // EXTERKS.REC
    int use = 1;
    int side = 1; // TAISHAKU 1..4
    int tax = 0;  // default tax kind
    std::string where;
};

struct TSubAccount {
    std::string account, code, name;
    int use = 1;
    std::string where;
};

struct TTotal {
    int row = 0; // ARRAYNUM
    std::string code;
    std::string name, minusName;
    int modify = 0;
    int kessanUse = 0;
    std::string kessanText;
    int statementKind = 0; // KESKUBUN
    int mask = 0;          // MB_JIGYOU
    std::string where;
};

struct TSystemAccount {
    std::string name, code;
    std::string where;
};

struct TFacility {
    std::string code, name, kana;
    int businessType = 0; // MB_JIGYOU
    int group = 0;        // SGROUP
    std::string settings; // XSTR
    std::string where;
};

struct TDepartment {
    std::string code, name, kana;
    std::string where;
};

struct TOperatorRight {
    int operatorNo = 0;
    std::vector<std::string> facilities;
    std::string where;
};

struct TOpeningBalance {
    std::string account, subAccount, facility, department;
    Currency kaisizan, kishu0, kishu1;
    std::string where;
};

struct TPastMovement {
    std::string account, facility, department;
    int kind = 1;   // ZANKBN: 1 previous year, 2 before the data begins
    int period = 1; // 1..16
    Currency withTax, withoutTax;
    std::string where;
};

struct TJournalLine {
    std::string account, subAccount, department;
    std::optional<int> tax;
    std::optional<Currency> taxAmount;
    Currency amount; // compound entries only; simple entries take the entry's amount
    std::string where;
};

struct TJournalEntry {
    TDate date;
    std::optional<int> period;
    std::string facility;
    std::string text;
    int state = 0; // DELFLG
    int operatorNo = 0;
    std::vector<TJournalLine> debits, credits;
    std::string where;
};

struct TConsumptionTaxClosing {
    TDate date;
    std::optional<int> period;
    std::string facility;
    std::string payableAccount, refundAccount;
    std::string text;
    std::string where;
};

struct TChangeAmount {
    std::string group;
    int subrec = 0;
    Currency amount;
    std::string where;
};

struct TChangeReason {
    int rec = 0;
    int sortKey = 0;
    std::string text;
    std::vector<TChangeAmount> amounts;
    std::string where;
};

// A typed settings row: ACCREG (facility unused), SISETREG (with facility) or MSD_HOUKOKU. `text` is the
// value as stored.
struct TSettingRow {
    std::string facility, group, code, type, text;
    std::string where;
};

struct TNoteRow {
    int id = 1;
    std::string key;
    int row = 0;
    std::string type;
    std::string value;
    std::string where;
};

// One section of the link settings kept in the whole-company row, its keys and values in the order
// written.
struct TLinkSettingsSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
    std::string where;
};

// A typed setting of an operator, kept in the system database (SYSREG).
struct TOperatorSetting {
    int operatorNo = 0;
    std::string code, type, text;
    std::string where;
};

struct TDataDescription {
    std::string file; // the description file
    std::string templateName;

    std::vector<TCompanyValue> company;
    // The company values the tool itself needs, taken from `company` after merging.
    TDate kishu, kimatu;
    int sime = 99;
    int dataType = 1;
    int taxuHasuu = 0, taxhHasuu = 0;
    std::string companyName, dataName;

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
    // Written entries and the expanded recurring entries, in date order.
    std::vector<TJournalEntry> journal;
    std::optional<TConsumptionTaxClosing> consumptionTaxClosing;
    std::vector<TChangeReason> changeReasons;
    std::vector<TSettingRow> settings;         // ACCREG
    std::vector<TSettingRow> facilitySettings; // SISETREG
    std::vector<TSettingRow> reportSettings;   // MSD_HOUKOKU
    std::vector<TNoteRow> notes;
    std::vector<TLinkSettingsSection> linkSettings;
    std::vector<TOperatorSetting> operatorSettings;

    const TTaxKind* FindTaxKind(int kind) const;
    const TAccount* FindAccount(const std::string& code) const;
    const TStatementItem* FindItem(int rec) const;
    const TSystemAccount* FindSystemAccount(const std::string& name) const;
};

// Reads the description file and the template it names (looked up as "chart-<name>.json" in
// `dataFolder`), merges them and checks every reference. Throws ERendoError naming the place of the
// first fault.
TDataDescription LoadDataDescription(const std::string& file, const std::string& dataFolder);

// The month offset (0..11) of a date in the fiscal year, or -1 outside it.
int FiscalMonthOffset(const TDataDescription& d, const TDate& date);

// The link settings as the wizard keeps them in SISETUMST.XSTR7: "[section]" and "key=value" lines, each
// ending with CR LF (UTF-8; the database keeps them in CP932). Empty when the description has none.
std::string LinkSettingsText(const TDataDescription& d);

} // namespace shosei::rendo
