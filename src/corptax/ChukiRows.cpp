/*
 * Builds a fixed template of note items as a tree: each key is "ID-0" followed by its path, and
 * each item names its parent key, XBRL element and value type. Function-local statics build the
 * template and an index over it once, on first use. OpenRendo clears the object's list and
 * notices, then reads the rows of one link id from KESSAN_CHUKIHYO_RENDO. Each row becomes a list
 * entry for its template item, with that item's ancestors listed before it. Further rows for an
 * entry already listed are merged into it or recorded as notices. The Format routines then turn an
 * entry's value into the text lines of a file.
 */
#include "corptax/ChukiRows.h"

#include "core/Date.h"
#include "db/AccReg.h"
#include "db/DM.h"
#include "db/ErrorReport.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace shosei {
namespace {

// One line of the template table. `level` is how many ancestors AddWithAncestors lists along with
// the item when a row is read for it: 1 lists the parent, 2 the parent and grandparent.
struct TTemplateLine {
    const char* path; // key components after "ID-0"
    const char* xbrlKey;
    // Value types are 文字 (text), 金額 (amount), 株 (shares), 日付 (date) and 割合 (ratio). "－" marks a
    // group item without a value of its own, which FormatRendoValue formats as empty.
    const char* valueType;
    int level;
};

// Items 1 to 178 of the template in template order.
const TTemplateLine kTemplateLines[] = {
    {"1", "NotesGoingConcernAssumption", "文字", 1},
    {"2", "NotesSignificantAccountingPolicy", "文字", 1},
    {"2-1", "ValuationBasisValuationMethodAssets", "文字", 1},
    {"2-1-1", "ValuationBasisValuationMethodMarketableSecurities", "文字", 1},
    {"2-1-2", "ValuationBasisValuationMethodInventories", "文字", 1},
    {"2-2", "DepreciationMethodFixedAssets", "文字", 1},
    {"2-3", "RecordingBasisReserves", "文字", 1},
    {"2-4", "RecordingBasisRevenueExpense", "文字", 1},
    {"2-5", "OtherSignificantMattersFundamentalsPreparingFinancialStatements", "文字", 1},
    {"2-5-1", "InclusionInterestExpenseAcquisitionCost", "文字", 1},
    {"2-5-2", "SignificantAccountingPoliciesOther", "－", 1},
    {"2-5-2-1", "SignificantAccountingPoliciesItemName", "文字", 2},
    {"2-5-2-2", "SignificantAccountingPoliciesDescription", "文字", 2},
    {"2-6", "ChangesAccountingPrincipleProcedure", "文字", 1},
    {"2-7", "ChangesPresentation", "文字", 1},
    {"3", "NoteBalanceSheet", "文字", 1},
    {"3-1", "PledgedAssets", "文字", 1},
    {"3-2", "AllowanceDoubtfulAccountsDeductedDirectlyAssets", "文字", 1},
    {"3-2-1", "AllowanceDoubtfulAccountsDeductedDirectlyCurrentAssets", "金額", 1},
    {"3-2-2", "AllowanceDoubtfulAccountsDeductedDirectlyLongTermInvestments", "金額", 1},
    {"3-3", "DepreciationTangibleAssets", "金額", 1},
    {"3-4", "AmountGuaranties", "金額", 1},
    {"3-5", "AmountNotesReceivableDiscounted", "金額", 1},
    {"3-6", "AmountNotesReceivableEndorsed", "金額", 1},
    {"3-7", "MaterialCompensationObligationDamageLitigation", "文字", 1},
    {"3-8", "CircumstanceDoubtfulLoan", "文字", 1},
    {"3-9", "DishonoredNotesNotesPayable", "金額", 1},
    {"3-10", "MonetaryReceivablesPayablesAffiliates", "文字", 1},
    {"3-10-1", "MonetaryReceivablesPayablesAffiliatesDetails", "－", 1},
    {"3-10-1-1", "MonetaryReceivablesPayablesAffiliatesAccountName", "文字", 2},
    {"3-10-1-2", "MonetaryReceivablesPayablesAffiliatesAmount", "金額", 2},
    {"3-11", "MonetaryReceivablesPayablesDirectors", "文字", 1},
    {"3-11-1", "MonetaryReceivablesDirectors", "金額", 1},
    {"3-11-2", "MonetaryPayablesDirectors", "金額", 1},
    {"3-12", "ParentCompanySecuritiesMarketableSecurities", "金額", 1},
    {"3-13", "RecoverableInventoriesEtc", "文字", 1},
    {"3-14", "SignificantOwnershipReservedAssets", "文字", 1},
    {"3-15", "RevaluationLandBusiness", "文字", 1},
    {"3-16", "RevenueReserveSpecialLaw", "文字", 1},
    {"3-17", "AdvancedDepreciation", "文字", 1},
    {"3-18", "NotesReceivablesNotesPayablesMaturedAtClosingDate", "文字", 1},
    {"3-18-1", "AccountingMethodNotesReceivablesNotesPayablesMaturedClosingDate", "文字", 1},
    {"3-18-2", "NotesReceivablesNotesPayablesMaturedAtClosingDateNotesReceivables", "金額", 1},
    {"3-18-3", "NotesReceivablesNotesPayablesMaturedAtClosingDateNotesPayables", "金額", 1},
    {"3-19", "AccountingMethodConsumptionTaxes", "文字", 1},
    {"3-20", "OthersNotesBalanceSheet", "－", 1},
    {"3-20-1", "OthersNotesBalanceSheetItemName", "文字", 2},
    {"3-20-2", "OthersNotesBalanceSheetDescription", "文字", 2},
    {"4", "NoteIncomeStatement", "文字", 1},
    {"4-1", "TransactionsAffiliates", "文字", 1},
    {"4-1-1", "SalesAffiliates", "金額", 1},
    {"4-1-2", "PurchaseAffiliates", "金額", 1},
    {"4-1-3", "OtherOperatingTransactionsAffiliates", "金額", 1},
    {"4-1-4", "NonoperatingTransactionsAffiliates", "金額", 1},
    {"4-2", "ValuationLossDeductedClosingInventories", "文字", 1},
    {"4-2-1", "ValuationLossDeductedClosingInventoriesDetails", "－", 1},
    {"4-2-1-1", "ValuationLossDeductedClosingInventoriesItemName", "文字", 2},
    {"4-2-1-2", "ValuationLossDeductedClosingInventoriesAmount", "金額", 2},
    {"4-3", "IncomeTaxesPastYear", "文字", 1},
    {"4-4", "OtherNotesIncomeStatement", "－", 1},
    {"4-4-1", "OtherNotesIncomeStatementItemName", "文字", 2},
    {"4-4-2", "OtherNotesIncomeStatementDescription", "文字", 2},
    {"5", "NotesStatementChangesNetAssets", "文字", 1},
    {"5-1", "MattersTypesTotalNumberSharesIssued", "文字", 1},
    {"5-1-1", "SharesIssued", "文字", 1},
    {"5-1-1-1", "IssuanceNewOrdinaryShares", "文字", 1},
    {"5-1-1-1-1", "NumberSharesIssuanceNewOrdinaryShares-P", "株", 1},
    {"5-1-1-1-2", "NumberSharesIncreasedDuringPeriodIssuanceNewOrdinaryShares", "株", 1},
    {"5-1-1-1-3", "NumberSharesDecreasedDuringPeriodIssuanceNewOrdinaryShares", "株", 1},
    {"5-1-1-1-4", "NumberSharesIssuanceNewOrdinaryShares", "株", 1},
    {"5-1-1-1-5", "RemarksIssuanceNewOrdinaryShares", "文字", 1},
    {"5-1-1-2", "IssuanceNewPreferenceShares", "文字", 1},
    {"5-1-1-2-1", "NumberSharesEndPreviousPeriodIssuanceNewPreferenceShares-P", "株", 1},
    {"5-1-1-2-2", "NumberSharesIncreasedDuringPeriodIssuanceNewPreferenceShares", "株", 1},
    {"5-1-1-2-3", "NumberSharesDecreasedDuringPeriodIssuanceNewPreferenceShares", "株", 1},
    {"5-1-1-2-4", "NumberSharesEndPreviousPeriodIssuanceNewPreferenceShares", "株", 1},
    {"5-1-1-2-5", "RemarksIssuanceNewPreferenceShares", "文字", 1},
    {"5-1-1-3", "TotalSharesIssued", "文字", 1},
    {"5-1-1-3-1", "NumberSharesEndPreviousPeriodTotalSharesIssued-P", "株", 1},
    {"5-1-1-3-2", "NumberSharesIncreasedDuringPeriodTotalSharesIssued", "株", 1},
    {"5-1-1-3-3", "NumberSharesDecreasedDuringPeriodTotalSharesIssued", "株", 1},
    {"5-1-1-3-4", "NumberSharesEndPreviousPeriodTotalSharesIssued", "株", 1},
    {"5-1-1-3-5", "RemarksTotalSharesIssued", "文字", 1},
    {"5-2", "MattersTypesTotalNumberTreasuryStock", "文字", 1},
    {"5-2-1", "TreasuryStockTypesTotalNumber", "文字", 1},
    {"5-2-1-1", "TreasuryOrdinaryShares", "文字", 1},
    {"5-2-1-1-1", "NumberSharesTreasuryOrdinaryShares-P", "株", 1},
    {"5-2-1-1-2", "NumberSharesIncreasedDuringPeriodTreasuryOrdinaryShares", "株", 1},
    {"5-2-1-1-3", "NumberSharesDecreasedDuringPeriodTreasuryOrdinaryShares", "株", 1},
    {"5-2-1-1-4", "NumberSharesTreasuryOrdinaryShares", "株", 1},
    {"5-2-1-1-5", "RemarksTreasuryOrdinaryShares", "文字", 1},
    {"5-2-1-2", "TotalTreasuryOrdinaryShares", "文字", 1},
    {"5-2-1-2-1", "NumberSharesTotalTreasuryOrdinaryShares-P", "株", 1},
    {"5-2-1-2-2", "NumberSharesIncreasedDuringPeriodTotalTreasuryOrdinaryShares", "株", 1},
    {"5-2-1-2-3", "NumberSharesDecreasedDuringPeriodTotalTreasuryOrdinaryShares", "株", 1},
    {"5-2-1-2-4", "NumberSharesTotalTreasuryOrdinaryShares", "株", 1},
    {"5-2-1-2-5", "RemarksTotalTreasuryOrdinaryShares", "文字", 1},
    {"5-3", "MattersSubscriptionRightsSharesTreasurySubscriptionRightsShares", "文字", 1},
    {"5-3-1", "BreakdownSubscriptionRightsShares", "－", 1},
    {"5-3-1-1", "TypeStocksPurposeSubscriptionRightsShares", "文字", 2},
    {"5-3-1-2", "NumberSharesPurposeSubscriptionRightsShares", "文字", 2},
    {"5-3-1-2-1", "NumberSharesEndPreviousPeriodSubscriptionRightsShares-P", "株", 2},
    {"5-3-1-2-2", "NumberSharesIncreasedDuringPeriodSubscriptionRightsShares", "株", 2},
    {"5-3-1-2-3", "NumberSharesDecreasedDuringPeriodSubscriptionRightsShares", "株", 2},
    {"5-3-1-2-4", "NumberSharesEndPreviousPeriodSubscriptionRightsShares", "株", 2},
    {"5-3-1-3", "SubscriptionRightsSharesBalanceEndCurrentPeriod", "金額", 2},
    {"5-3-1-4", "RemarksSubscriptionRightsShares", "文字", 2},
    {"5-3-2", "MattersTreasurySubscriptionRightsShares", "文字", 1},
    {"5-3-2-1", "TypeStocksPurposeTreasurySubscriptionRightsShares", "文字", 1},
    {"5-3-2-2", "NumberSharesPurposeTreasurySubscriptionRightsShares", "株", 1},
    {"5-3-2-3", "TreasurySubscriptionRightsSharesBalanceEndCurrentPeriod", "金額", 1},
    {"5-4", "MattersDividends", "文字", 1},
    {"5-4-1", "InCaseCashDividend", "文字", 1},
    {"5-4-1-1", "ItemsCashDividendTypeStocks", "－", 1},
    {"5-4-1-1-1", "TypeStocksCashDividend", "文字", 1},
    {"5-4-1-1-2", "ResolutionCashDividend", "文字", 1},
    {"5-4-1-1-3", "TotalDividendCashDividend", "金額", 1},
    {"5-4-1-1-4", "DividendsPerShareCashDividend", "金額", 1},
    {"5-4-1-1-5", "RecordDateCashDividend", "日付", 1},
    {"5-4-1-1-6", "EffectiveDateCashDividend", "日付", 1},
    {"5-4-2", "InCasePropertyDividend", "文字", 1},
    {"5-4-2-1", "ItemsPropertyDividendTypeStocks", "－", 1},
    {"5-4-2-1-1", "TypeStocksPropertyDividend", "文字", 1},
    {"5-4-2-1-2", "ResolutionPropertyDividend", "文字", 1},
    {"5-4-2-1-3", "TypeDividendProperty", "文字", 1},
    {"5-4-2-1-4", "BookValueDividendProperty", "金額", 1},
    {"5-4-2-1-5", "DividendsPerSharePropertyDividend", "金額", 1},
    {"5-4-2-1-6", "RecordDatePropertyDividend", "日付", 1},
    {"5-4-2-1-7", "EffectiveDatePropertyDividend", "日付", 1},
    {"5-4-3", "DividendsWhichEffectiveDatesAreAfterPeriodDividendsWhichRecordDatesArePeriod", "文字", 1},
    {"5-4-3-2", "FundsDividendAfterPeriod", "文字", 1},
    {"5-4-3-3", "InCaseCashDividendAfterPeriod", "文字", 1},
    {"5-4-3-3-1", "ItemsCashDividendAfterPeriodTypeStocks", "－", 1},
    {"5-4-3-3-1-1", "TypeStocksCashDividendAfterPeriod", "文字", 1},
    {"5-4-3-3-1-2", "ResolutionCashDividendAfterPeriod", "文字", 1},
    {"5-4-3-3-1-3", "TotalDividendCashDividendAfterPeriod", "金額", 1},
    {"5-4-3-3-1-4", "DividendsPerShareCashDividendAfterPeriod", "金額", 1},
    {"5-4-3-3-1-5", "RecordDateCashDividendAfterPeriod", "日付", 1},
    {"5-4-3-3-1-6", "EffectiveDateCashDividendAfterPeriod", "日付", 1},
    {"5-4-3-4", "InCasePropertyDividendAfterPeriod", "文字", 1},
    {"5-4-3-4-1", "ItemsPropertyDividendAfterPeriodTypeStocks", "－", 1},
    {"5-4-3-4-1-1", "TypeStocksPropertyDividendAfterPeriod", "文字", 1},
    {"5-4-3-4-1-2", "ResolutionPropertyDividendAfterPeriod", "文字", 1},
    {"5-4-3-4-1-3", "TypeDividendPropertyAfterPeriod", "文字", 1},
    {"5-4-3-4-1-4", "BookValueDividendPropertyAfterPeriod", "金額", 1},
    {"5-4-3-4-1-5", "DividendsPerSharePropertyDividendAfterPeriod", "金額", 1},
    {"5-4-3-4-1-6", "RecordDatePropertyDividendAfterPeriod", "日付", 1},
    {"5-4-3-4-1-7", "EffectiveDatePropertyDividendAfterPeriod", "日付", 1},
    {"6", "NotesTaxEffectAccounting", "文字", 1},
    {"6-1", "MajorCauseDeferredTaxAssets", "文字", 1},
    {"6-2", "MajorCauseDeferredTaxLiabilities", "文字", 1},
    {"7", "NotesFixedAssetsUsingFinanceLease", "文字", 1},
    {"7-1", "EquivalentValueAcquisitionValueEndPeriod", "文字", 1},
    {"7-2", "EquivalentValueAccumulatedDepreciationEndPeriod", "文字", 1},
    {"7-3", "EquivalentValueUnexpiredLeasePaymentEndPeriod", "文字", 1},
    {"7-4", "OtherSignificantMattersLeasedAssets", "文字", 1},
    {"8", "NotesRelatedPartyTransactions", "文字", 1},
    {"8-1", "BreakdownRelatedPartyTransactions", "－", 1},
    {"8-1-1", "NameRelatedParty", "文字", 2},
    {"8-1-2", "RatioVotingRightsOwnedCompanyTotalVotingRightsOwnedAllShareholdersRelatedParty", "割合", 2},
    {"8-1-3", "RatioVotingRightsOwnedRelatedPartyTotalVotingRightsOwnedAllShareholdersCompany", "割合", 2},
    {"8-1-4", "RelationshipCompanyRelatedParty", "文字", 2},
    {"8-1-5", "DetailsTransactions", "文字", 2},
    {"8-1-6", "TransactionAmountTransactionType", "文字", 2},
    {"8-1-6-1", "ItemsTransactions", "－", 2},
    {"8-1-6-1-1", "TransactionType", "文字", 3},
    {"8-1-6-1-2", "TransactionAmount", "金額", 3},
    {"8-1-7", "TransactionTermsDecisionPolicyTransactionTerms", "文字", 2},
    {"8-1-8", "EndingBalancesMajorItemsReceivablesPayablesTransactions", "文字", 2},
    {"8-1-9", "ChangesTransactionTerms", "文字", 2},
    {"9", "NotesPerShareInformation", "文字", 1},
    {"9-1", "NetAssetsPerShare", "金額", 1},
    {"9-2", "NetIncomeNetLossPerShare", "金額", 1},
    {"10", "NotesMaterialSubsequentEvents", "文字", 1},
    {"11", "NotesConsolidatedDividendRestrictionsAppliedCompany", "文字", 1},
    {"12", "ItemsOtherNotes", "－", 1},
    {"12-1", "ItemNameOtherNotes", "文字", 2},
    {"12-2", "ItemDescriptionOtherNotes", "文字", 2},
};

// Every template key starts with this root. The root record itself gets no ParentKey, Seq, Depth
// or Level here, so those keep the record's defaults.
constexpr const char* kRootKey = "ID-0";

// Puts the root first and then the lines in table order. Each line's Seq is its position in the
// list, so the first line after the root gets 1.
TChukihyoRendoList BuildTemplate() {
    TChukihyoRendoList items;
    TChukihyoRendoRec root;
    root.Key = kRootKey;
    root.Caption = "個別注記表";
    root.XbrlKey = "ListNotesNonConsolidated";
    root.ValueType = "－";
    items.push_back(root);
    for (const TTemplateLine& line : kTemplateLines) {
        TChukihyoRendoRec item;
        item.Seq = static_cast<int>(items.size());
        item.Key = std::string(kRootKey) + "-" + line.path;
        // The parent key is the key cut at its last "-": "ID-0-2-5-1" gives "ID-0-2-5", and
        // "ID-0-1" gives "ID-0", the root.
        item.ParentKey = item.Key.substr(0, item.Key.rfind('-'));
        // Depth is 1 plus one for each "-" in the path. For example, "5-4-3-3-1-1" has five
        // dashes, so its Depth is 6.
        item.Depth = 1;
        for (const char* c = line.path; *c; ++c)
            if (*c == '-') ++item.Depth;
        item.Level = line.level;
        item.XbrlKey = line.xbrlKey;
        item.ValueType = line.valueType;
        items.push_back(std::move(item));
    }
    return items;
}

// Positions in ChukihyoRendoTemplate, indexed by XbrlKey and by Key. A name can lead to several
// items, which is why each map holds a vector; callers then keep only the items of their link id
// with BelongsTo.
struct TTemplateIndex {
    std::unordered_map<std::string, std::vector<size_t>> byXbrlKey;
    std::unordered_map<std::string, std::vector<size_t>> byKey;
};

const TTemplateIndex& TemplateIndex() {
    // Built once, on the first call, from the static template. The stored positions stay valid
    // because that template is never changed after it is built.
    static const TTemplateIndex index = [] {
        TTemplateIndex built;
        const TChukihyoRendoList& items = ChukihyoRendoTemplate();
        for (size_t i = 0; i < items.size(); ++i) {
            built.byXbrlKey[items[i].XbrlKey].push_back(i);
            built.byKey[items[i].Key].push_back(i);
        }
        return built;
    }();
    return index;
}

// An item with RendoId 0 belongs to every link id. Any other item belongs only to its own link id.
bool BelongsTo(const TChukihyoRendoRec& item, int rendoId) {
    return item.RendoId == 0 || item.RendoId == rendoId;
}

// The first template item of the link id under `key` in the index; nullptr when there is none.
const TChukihyoRendoRec* FindTemplateItem(const std::unordered_map<std::string, std::vector<size_t>>& index,
                                          const std::string& key, int rendoId) {
    auto found = index.find(key);
    if (found == index.end()) return nullptr;
    // Positions are stored in template order, so when several items match, the earliest one of the
    // link id wins.
    for (size_t i : found->second)
        if (BelongsTo(ChukihyoRendoTemplate()[i], rendoId)) return &ChukihyoRendoTemplate()[i];
    return nullptr;
}

// A decimal number read exactly: digits × 10^exponent, the digits without leading or trailing zeros
// (none for zero).
struct TDecimal {
    bool negative = false;
    // 12.5, for example, is digits "125" with exponent -1. Zero has empty digits, exponent 0 and
    // negative false.
    std::string digits;
    int64_t exponent = 0;
    // Number of digits before the decimal point (negative for small fractions).
    int64_t IntegerDigits() const { return static_cast<int64_t>(digits.size()) + exponent; }
};

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads "[+|-]digits[.digits][(e|E)[+|-]digits]" with blanks around it; nothing for any other text and
// for numbers beyond the range of the platform's floating-point numbers.
std::optional<TDecimal> ParseDecimal(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    TDecimal d;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
    std::string digits;
    // Digits on both sides of the point are counted, so ".5" and "5." are read as numbers, while
    // "." and an empty text fail at the check below.
    size_t mantissaDigits = 0;
    int64_t fractionDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++mantissaDigits)
        digits += text[i];
    if (i < text.size() && text[i] == '.') {
        for (++i; i < text.size() && IsDigit(text[i]); ++i, ++mantissaDigits, ++fractionDigits)
            digits += text[i];
    }
    if (mantissaDigits == 0) return std::nullopt;
    int64_t exponent = 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        if (i == text.size() || !IsDigit(text[i])) return std::nullopt;
        for (; i < text.size() && IsDigit(text[i]); ++i)
            if (exponent < 1000000) exponent = exponent * 10 + (text[i] - '0');
        if (negativeExponent) exponent = -exponent;
    }
    if (i != text.size()) return std::nullopt;

    // A worked case, "0012.500": digits is "0012500" and fractionDigits is 3. first is 2 and last
    // is 4, so the digits become "125" and the exponent 0 - 3 + (7 - 1 - 4) = -1, which is 12.5.
    const size_t first = digits.find_first_not_of('0');
    // Zero always comes back with negative false, so a later "-0" can never be written.
    if (first == std::string::npos) return TDecimal{}; // zero, also "-0"
    const size_t last = digits.find_last_not_of('0');
    d.digits = digits.substr(first, last - first + 1);
    d.exponent = exponent - fractionDigits + static_cast<int64_t>(digits.size() - 1 - last);
    if (d.IntegerDigits() > 309) return std::nullopt; // beyond the floating-point range
    if (d.IntegerDigits() < -400) return TDecimal{};  // indistinguishable from zero
    return d;
}

// Adds one to a string of decimal digits.
std::string Increment(std::string digits) {
    // Carries from the last digit toward the first: "129" gives "130", and "999" falls through to
    // "1000".
    for (size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    return "1" + digits;
}

// The number rounded to a whole number, halves to the even neighbour, as digits with "-" when negative.
std::string WholeNumberText(const TDecimal& d) {
    if (d.digits.empty()) return "0";
    std::string whole;
    std::string fraction;
    // Splits the number at the decimal point. For 2.5 (digits "25", exponent -1), whole is "2" and
    // fraction is "5"; that is an exact half and 2 is even, so the result is "2". 3.5 gives "4".
    if (d.exponent >= 0) {
        whole = d.digits + std::string(static_cast<size_t>(d.exponent), '0');
    } else if (d.IntegerDigits() > 0) {
        whole = d.digits.substr(0, static_cast<size_t>(d.IntegerDigits()));
        fraction = d.digits.substr(static_cast<size_t>(d.IntegerDigits()));
    } else {
        // With no digit before the point, whole stays empty. For 0.04 (digits "4", IntegerDigits
        // -1) the fraction is "04", which rounds down to "0". 0.5 is an exact half with no odd
        // whole, so it also gives "0".
        fraction = std::string(static_cast<size_t>(-d.IntegerDigits()), '0') + d.digits;
    }
    if (!fraction.empty()) {
        const bool aboveHalf = fraction[0] > '5' || (fraction[0] == '5' && fraction.size() > 1);
        const bool exactHalf = fraction[0] == '5' && fraction.size() == 1; // the digits end without zeros
        const bool wholeIsOdd = !whole.empty() && (whole.back() - '0') % 2 == 1;
        // An empty whole counts as "0" here, so 0.51 becomes "1".
        if (aboveHalf || (exactHalf && wholeIsOdd)) whole = Increment(whole.empty() ? "0" : whole);
    }
    // A result of zero drops the sign, so -0.4 gives "0".
    if (whole.empty() || whole == "0") return "0";
    return d.negative ? "-" + whole : whole;
}

// The platform's general number form: at most 15 significant digits (rounded half away from zero), no
// trailing zeros, "E" notation when the number needs more than 15 digits before the point or is below
// 0.0001.
std::string GeneralNumberText(TDecimal d) {
    constexpr size_t kPrecision = 15;
    if (d.digits.empty()) return "0";
    // Rounds the magnitude, so negative numbers also round away from zero. For "1234567890123456",
    // the 16th digit is 6, so the digits become "123456789012346" with exponent 1.
    if (d.digits.size() > kPrecision) {
        const bool up = d.digits[kPrecision] >= '5';
        d.exponent += static_cast<int64_t>(d.digits.size() - kPrecision);
        d.digits.resize(kPrecision);
        if (up) d.digits = Increment(d.digits);
        // For 999999999999999.5, the 15 nines become sixteen digits, "1000000000000000". Cutting
        // back to 15 digits and stripping the zeros below leaves digits "1" with exponent 15,
        // which is written as "1E15".
        if (d.digits.size() > kPrecision) { // 999... became 1000...
            d.digits.resize(kPrecision);
            ++d.exponent;
        }
        const size_t last = d.digits.find_last_not_of('0');
        d.exponent += static_cast<int64_t>(d.digits.size() - 1 - last);
        d.digits.resize(last + 1);
    }
    const int64_t point = d.IntegerDigits();
    std::string text;
    // point is the number of digits before the decimal point. 0.00001234 (digits "1234", point -4)
    // is written "1.234E-5", and a negative exponent keeps its "-". 0.0001 has point -3 and stays
    // "0.0001".
    if (point > static_cast<int64_t>(kPrecision) || point < -3) {
        text = d.digits.substr(0, 1);
        if (d.digits.size() > 1) text += "." + d.digits.substr(1);
        text += "E" + std::to_string(point - 1);
    } else if (point <= 0) {
        // 0.0012 has digits "12" and point -2, so it is written "0." + "00" + "12".
        text = "0." + std::string(static_cast<size_t>(-point), '0') + d.digits;
    } else if (point >= static_cast<int64_t>(d.digits.size())) {
        // 1200 has digits "12" and point 4, so two zeros are appended.
        text = d.digits + std::string(static_cast<size_t>(point) - d.digits.size(), '0');
    } else {
        text = d.digits.substr(0, static_cast<size_t>(point)) + "." +
               d.digits.substr(static_cast<size_t>(point));
    }
    return d.negative ? "-" + text : text;
}

// A day number counted from 1899-12-30 (the fraction, a time of day, is dropped) as "yyyy-mm-dd"; empty
// outside the years 1 to 9999.
std::string DayNumberText(const TDecimal& d) {
    // The day number is the whole part cut toward zero. "-1.5" gives -1, and "0.75" or zero gives
    // day 0, which is 1899-12-30.
    int64_t days = 0;
    if (!d.digits.empty() && d.IntegerDigits() > 0) {
        // Ten or more digits before the point lie far beyond year 9999. They return empty before
        // std::stoll is called.
        if (d.IntegerDigits() > 9) return {};
        const std::string whole = d.exponent >= 0
                                      ? d.digits + std::string(static_cast<size_t>(d.exponent), '0')
                                      : d.digits.substr(0, static_cast<size_t>(d.IntegerDigits()));
        days = std::stoll(whole);
        if (d.negative) days = -days;
    }
    // Computed once. The text "1" then gives base + 1, written "1899-12-31".
    static const int64_t base = TDate{1899, 12, 30}.ToDayNumber();
    const TDate date = TDate::FromDayNumber(base + days);
    if (date.IsNull()) return {};
    char text[16];
    // %04d zero-pads a short year, so year 1 is written "0001".
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

} // namespace

// Built on the first call and shared by every caller. TemplateIndex stores positions into this
// list and FindTemplateItem returns pointers into it, so it must stay unchanged.
const TChukihyoRendoList& ChukihyoRendoTemplate() {
    static const TChukihyoRendoList items = BuildTemplate();
    return items;
}

// Resets everything a previous open left behind, so one object can be opened again for another
// link id. A failed read does not throw; it only sets readFailed_.
void TChukihyoRendoIO::OpenRendo(int rendoId, uint8_t mode) {
    RendoId = rendoId;
    RendoMode = mode;
    list_.clear();
    readFailed_ = false;
    notices_.clear();
    // Entries are always copies of template items of this link id and are unique by XbrlKey. This
    // count is therefore the most the list can hold.
    size_t room = 0;
    for (const TChukihyoRendoRec& item : ChukihyoRendoTemplate())
        if (BelongsTo(item, RendoId)) ++room;
    list_.reserve(room);
    ReadRendoRows();
}

// Returns a copy of the entry, or nothing for an index outside 0 to RendoCount() - 1.
std::optional<TChukihyoRendoRec> TChukihyoRendoIO::GetRendoRec(int index) const {
    if (index < 0 || index >= RendoCount()) return std::nullopt;
    return list_[static_cast<size_t>(index)];
}

void TChukihyoRendoIO::ReadRendoRows() {
    TFbTransaction& tr = DM().IBTransactionDAT;
    try {
        CommitOnTheWayOut(tr, [&] {
            TFbQuery q(tr);
            q.AddSQL("SELECT FRENDO_ID,FXBRL_KEY,FROW_NO,FTYPE,FVALUE");
            q.AddSQL("FROM KESSAN_CHUKIHYO_RENDO");
            q.AddSQL("WHERE FRENDO_ID=:FRENDO_ID");
            // Ordering by row number means rows of one item arrive in row order. Text rows are
            // therefore joined in that order, and for other types the first row's value is the one
            // kept (see CarryValue).
            q.AddSQL("ORDER BY FROW_NO,FXBRL_KEY");
            q.ParamByName("FRENDO_ID").SetInteger(RendoId);
            const auto& byXbrlKey = TemplateIndex().byXbrlKey;
            for (q.Open(); !q.Eof(); q.Next()) {
                auto found = byXbrlKey.find(q.FieldByName("FXBRL_KEY").AsString());
                if (found == byXbrlKey.end()) continue; // not a note of the template
                const std::string value = q.FieldByName("FVALUE").AsString();
                const int rowNo = q.FieldByName("FROW_NO").AsInteger();
                // One XBRL key can match several template items. Each matching item of this link
                // id gets its own copy carrying the row's value.
                for (size_t i : found->second) {
                    const TChukihyoRendoRec& item = ChukihyoRendoTemplate()[i];
                    if (!BelongsTo(item, RendoId)) continue;
                    TChukihyoRendoRec rec = item;
                    rec.Value = value;
                    AddWithAncestors(rec, rowNo);
                }
            }
            q.Close();
        });
    } catch (const EFbError& e) {
        // Tells callers the list may hold only part of the rows.
        readFailed_ = true;
        ReportFbError(e, "TChukihyoRendoIO.OpenRendo", "", false); // logged only; the notes read so far stay
    } catch (const std::exception& e) {
        readFailed_ = true;
        std::cerr << "TChukihyoRendoIO.OpenRendo: " << e.what() << std::endl;
    }
}

void TChukihyoRendoIO::AddWithAncestors(const TChukihyoRendoRec& item, int rowNo) {
    // Place `level` is the item, each place below it the parent of the place above; a missing parent
    // leaves its place and those below it empty.
    const int level = std::max(item.Level, 0);
    // For example, level 3 item "ID-0-8-1-6-1-1" fills place 3 with the item, place 2 with
    // "ID-0-8-1-6-1", place 1 with "ID-0-8-1-6" and place 0 with "ID-0-8-1". Level 0 lists the
    // item alone.
    std::vector<const TChukihyoRendoRec*> chain(static_cast<size_t>(level) + 1, nullptr);
    chain[static_cast<size_t>(level)] = &item;
    for (int k = level - 1; k >= 0 && chain[static_cast<size_t>(k) + 1]; --k)
        chain[static_cast<size_t>(k)] =
            FindTemplateItem(TemplateIndex().byKey, chain[static_cast<size_t>(k) + 1]->ParentKey, RendoId);
    // Places are walked from the top ancestor down, so a parent is always listed before its child.
    for (const TChukihyoRendoRec* place : chain) {
        if (!place || place->XbrlKey.empty()) continue;
        // Entries are matched by XbrlKey, not by Key. A second item with the same element name
        // therefore merges into the first entry.
        auto listed = std::find_if(list_.begin(), list_.end(), [&](const TChukihyoRendoRec& entry) {
            return entry.XbrlKey == place->XbrlKey;
        });
        // place == &item compares addresses. Ancestors point into the template, while item is the
        // caller's copy, so only the row's own item can carry a value into an existing entry. An
        // ancestor that is already listed is left as it is.
        if (listed == list_.end())
            list_.push_back(*place);
        else if (place == &item)
            CarryValue(*listed, item, rowNo);
    }
}

// Merges the value of a later row for the same element into the entry already listed. An empty
// later value changes nothing, and an empty entry simply takes the new value.
void TChukihyoRendoIO::CarryValue(TChukihyoRendoRec& entry, const TChukihyoRendoRec& item, int rowNo) {
    if (item.Value.empty()) return;
    if (entry.Value.empty()) {
        entry.Value = item.Value;
        return;
    }
    if (entry.ValueType == "文字") {
        // The file writes a text as one Line per line: the row's text continues on the next line.
        if (entry.Value.back() != '\r' && entry.Value.back() != '\n') entry.Value += "\r\n";
        // For example, rows "A" and "B" give "A\r\nB", which FormatRendoLines splits back into two
        // lines.
        entry.Value += item.Value;
        return;
    }
    // Values are compared in formatted form, so amounts "1000" and "1000.0" both format as "1000"
    // and raise no notice.
    const std::string value = FormatRendoValue(item);
    if (value == FormatRendoValue(entry)) return; // the same value again: nothing is lost
    // The notice says that this row's value could not be written with the earlier row's value in
    // one element and is left out of the intermediate file. The entry keeps the earlier value.
    notices_.push_back("個別注記表の項目 " + item.XbrlKey + " (行番号 " + std::to_string(rowNo) + ") の値「" +
                       value + "」は、同じ項目の先の行の値「" + FormatRendoValue(entry) +
                       "」と一つの要素に書けないため、中間ファイルに含まれていません。");
}

std::string TChukihyoRendoIO::FormatRendoValue(const TChukihyoRendoRec& rec) {
    if (rec.Value.empty()) return {};
    // A value that cannot be read as a number counts as zero.
    const std::string& type = rec.ValueType;
    if (type == "文字") return rec.Value;
    // "－" group items, and any type not named here, format as empty.
    if (type != "金額" && type != "株" && type != "日付" && type != "割合") return {};
    const TDecimal number = ParseDecimal(rec.Value).value_or(TDecimal{});
    if (type == "日付") return DayNumberText(number);
    if (type == "割合") return GeneralNumberText(number);
    // Amounts and shares are written as whole numbers, with halves rounded to the even neighbour:
    // "1234.5" gives "1234" and "1235.5" gives "1236".
    return WholeNumberText(number);
}

// A non-text value gives one line ending in CRLF. A text gives its lines without line breaks, and
// an empty value gives no lines.
std::vector<std::string> TChukihyoRendoIO::FormatRendoLines(const TChukihyoRendoRec& rec) {
    std::vector<std::string> lines;
    if (rec.Value.empty()) return lines;
    if (rec.ValueType != "文字") {
        lines.push_back(FormatRendoValue(rec) + "\r\n");
        return lines;
    }
    // A line break at the very end does not start another line.
    const std::string& text = rec.Value;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // CRLF counts as one break, and a lone CR or LF each count as one. So "a\r\n\nb" gives
        // "a", "", "b", and "a\r\n" gives just "a".
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

// Opens link id 1 only when the setting is a text equal to kNotesTemplateRendo. Any other setting,
// or one that is not a text, returns false and leaves io untouched. It returns true even when the
// read failed; readFailed_ tells that.
bool OpenNotesTemplateRendo(TChukihyoRendoIO& io) {
    const TRegValue setting = GetAccReg("法人決算書", "個別注記表テンプレート", "文字", "");
    const auto* notesTemplate = std::get_if<std::string>(&setting);
    if (!notesTemplate || *notesTemplate != kNotesTemplateRendo) return false;
    io.OpenRendo(1, TChukihyoRendoIO::kFileListMode);
    return true;
}

} // namespace shosei
