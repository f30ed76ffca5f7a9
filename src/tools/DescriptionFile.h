#pragma once
// One JSON file of a data-set description (docs/data-description.md) or of a standard template, read
// section by section and checked member by member, before the description is merged with its template.
#include "tools/DataDescription.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace shosei::rendo {

// A journal entry written once for several months ("recurring").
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

// The sections of one file as written.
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

// Reads a template (isTemplate: only the sections a template may have) or a description. Throws
// ERendoError naming the file and the JSON path of the first bad value.
TFileContent ReadDescriptionFile(const std::string& path, bool isTemplate);

} // namespace shosei::rendo
