#include "corptax/StatementCheck.h"

#include "core/TextRoutines.h"

#include <optional>

namespace shosei {
namespace {

using Layout = TStatementLayout;

Currency AmountOf(const std::string& text) {
    return text.empty() ? Currency() : Currency::Parse(text);
}

std::string Yen(Currency amount) {
    return FormatThousands(amount.RoundedYen()) + " 円";
}

int CodeOf(const THojinZeiItemValue& item) {
    return ParseDecimalAs<int>(item.ItemId.substr(0, 4)).value_or(-1);
}

// The amount of the first section with the tag; none when the statement has no such section.
std::optional<Currency> Section(const THojinZeiItemList& list, const char* tag) {
    for (const auto& entry : list)
        if (!entry.IsItem && entry.TagName == tag) return AmountOf(entry.AmountText);
    return std::nullopt;
}

Currency SectionOrZero(const THojinZeiItemList& list, const char* tag) {
    return Section(list, tag).value_or(Currency());
}

// A subtotal of the net-assets part that the balance sheet lists as an item beside its members.
struct TSubtotal {
    int code;
    int from, to;       // the display codes of its members
    bool membersListed; // false: part of it is no item of the balance sheet
};

// The corporation's totals: 資本剰余金, 利益剰余金, 株主資本 (capital, the two surpluses and treasury
// stock), 評価・換算差額等. 3680 (subscription rights) is not listed, its members are.
const TSubtotal kCorporationSubtotals[] = {
    {3280, 3200, 3279, true}, {3380, 3300, 3379, true}, {3480, 3100, 3479, true}, {3580, 3500, 3579, true}};
// The medical corporation's: 積立金合計 inside 利益剰余金合計, whose other part (the unappropriated
// profit) is no item of the balance sheet.
const TSubtotal kMedicalSubtotals[] = {{3460, 3400, 3459, true},
                                       {3280, 3200, 3279, true},
                                       {3380, 3300, 3379, true},
                                       {3480, 3400, 3479, false},
                                       {3580, 3500, 3579, true}};

// The net-assets part of the balance sheet, read as the file carries it: an item is counted once,
// through the outermost subtotal that the file lists for it. A subtotal left out of the file is zero
// (zero items are not written).
class TNetAssetsPart {
public:
    TNetAssetsPart(const THojinZeiItemList& balanceSheet, Layout layout) {
        if (layout == Layout::Medical)
            subtotals_.assign(std::begin(kMedicalSubtotals), std::end(kMedicalSubtotals));
        else
            subtotals_.assign(std::begin(kCorporationSubtotals), std::end(kCorporationSubtotals));
        for (const auto& entry : balanceSheet) {
            const int code = CodeOf(entry);
            if (entry.IsItem && code >= 3000 && code < 4000) items_.push_back({code, &entry});
        }
    }

    Currency Total() const { return Members(3000, 3999, nullptr); }

    // Each listed subtotal against the sum of its members: one finding per subtotal that disagrees.
    void CheckSubtotals(std::vector<std::string>& findings) const {
        for (const TSubtotal& subtotal : subtotals_) {
            const THojinZeiItemValue* item = ItemAt(subtotal.code);
            if (!item || !subtotal.membersListed) continue;
            const Currency listed = AmountOf(item->AmountText);
            const Currency members = Members(subtotal.from, subtotal.to, &subtotal);
            if (listed != members)
                findings.push_back("純資産の部の" + item->Label + "が内訳と一致しません: " + item->Label +
                                   " " + Yen(listed) + " / 内訳の合計 " + Yen(members));
        }
    }

private:
    struct TListed {
        int code;
        const THojinZeiItemValue* item;
    };

    const THojinZeiItemValue* ItemAt(int code) const {
        for (const auto& listed : items_)
            if (listed.code == code) return listed.item;
        return nullptr;
    }

    static bool Covers(const TSubtotal& subtotal, int code) {
        return code == subtotal.code || (code >= subtotal.from && code <= subtotal.to);
    }

    // The subtotals directly inside the range: not inside another subtotal of the range.
    std::vector<const TSubtotal*> Children(int from, int to, const TSubtotal* self) const {
        std::vector<const TSubtotal*> children;
        auto inside = [&](const TSubtotal& s) { return &s != self && s.code >= from && s.code <= to; };
        for (const TSubtotal& candidate : subtotals_) {
            if (!inside(candidate)) continue;
            bool nested = false;
            for (const TSubtotal& other : subtotals_)
                if (&other != &candidate && inside(other) && Covers(other, candidate.code)) nested = true;
            if (!nested) children.push_back(&candidate);
        }
        return children;
    }

    Currency Value(const TSubtotal& subtotal) const {
        if (const THojinZeiItemValue* item = ItemAt(subtotal.code)) return AmountOf(item->AmountText);
        return subtotal.membersListed ? Members(subtotal.from, subtotal.to, &subtotal) : Currency();
    }

    Currency Members(int from, int to, const TSubtotal* self) const {
        const auto children = Children(from, to, self);
        Currency sum;
        for (const auto& listed : items_) {
            if (listed.code < from || listed.code > to || (self && listed.code == self->code)) continue;
            bool inChild = false;
            for (const TSubtotal* child : children)
                if (Covers(*child, listed.code)) inChild = true;
            if (!inChild) sum += AmountOf(listed.item->AmountText);
        }
        for (const TSubtotal* child : children)
            sum += Value(*child);
        return sum;
    }

    std::vector<TSubtotal> subtotals_;
    std::vector<TListed> items_;
};

// A profit of the income statement against the one above it and the sections between them. Not
// tested when the statement has no section for the profit.
void CheckProfit(const THojinZeiItemList& list, const char* tag, const std::string& label, Currency expected,
                 const std::string& formula, std::vector<std::string>& findings) {
    const auto stated = Section(list, tag);
    if (!stated || *stated == expected) return;
    findings.push_back(label + "が一致しません: " + label + " " + Yen(*stated) + " / " + formula + " " +
                       Yen(expected));
}

void CheckIncomeStatement(const THojinZeiItemList& list, Layout layout, std::vector<std::string>& findings) {
    auto section = [&](const char* tag) { return SectionOrZero(list, tag); };
    const Currency grossProfit = section("NetSales") - section("CostOfSales");
    CheckProfit(list, "GrossProfit", "売上総利益", grossProfit, "売上高 − 売上原価", findings);
    // Without a gross profit (the medical layout) operating income follows from the sales directly.
    const auto statedGrossProfit = Section(list, "GrossProfit");
    CheckProfit(list, "OperatingIncome", "営業利益",
                statedGrossProfit.value_or(grossProfit) - section("SellingGeneralAndAdministrativeExpenses"),
                statedGrossProfit ? "売上総利益 − 販売費及び一般管理費"
                                  : "売上高 − 売上原価 − 販売費及び一般管理費",
                findings);
    CheckProfit(list, "OrdinaryIncome", "経常利益",
                section("OperatingIncome") + section("NonOperatingIncome") - section("NonOperatingExpenses"),
                "営業利益 + 営業外収益 − 営業外費用", findings);
    CheckProfit(list, "IncomeBeforeIncomeTaxes", "税引前当期利益",
                section("OrdinaryIncome") + section("ExtraordinaryIncome") - section("ExtraordinaryLoss"),
                "経常利益 + 特別利益 − 特別損失", findings);
    // The medical layout carries no income taxes, so its net income can't be derived from the file.
    if (layout == Layout::Corporation)
        CheckProfit(list, "NetIncome", "当期純利益",
                    section("IncomeBeforeIncomeTaxes") - section("IncomeTaxes"), "税引前当期利益 − 法人税等",
                    findings);
}

Currency ItemsWithCode(const THojinZeiItemList& list, int code) {
    Currency sum;
    for (const auto& entry : list)
        if (entry.IsItem && CodeOf(entry) == code) sum += AmountOf(entry.AmountText);
    return sum;
}

void CheckNetAssetsStatement(const TStatementsToCheck& s, std::vector<std::string>& findings) {
    bool anyColumn = false;
    for (const auto& column : s.netAssetColumns) {
        if (!column.hasValues) continue;
        anyColumn = true;
        const Currency opening = AmountOf(column.opening), change = AmountOf(column.totalChange),
                       closing = AmountOf(column.closing);
        if (opening + change != closing)
            findings.push_back("株主資本等変動計算書の" + column.formAccount + "が一致しません: 前期末残高 " +
                               Yen(opening) + " + 当期変動額 " + Yen(change) + " = " + Yen(opening + change) +
                               " / 当期末残高 " + Yen(closing));
        if (column.changes.empty()) continue;
        Currency reasons;
        for (const auto& entry : column.changes)
            reasons += AmountOf(entry.amount);
        if (reasons != change)
            findings.push_back("株主資本等変動計算書の" + column.formAccount +
                               "の変動事由が当期変動額と一致しません: 変動事由の合計 " + Yen(reasons) +
                               " / 当期変動額 " + Yen(change));
    }
    if (!anyColumn) {
        findings.push_back("株主資本等変動計算書を作成する設定ですが、記載する科目がありません。割り当てを確"
                           "認してください。");
        return;
    }
    Currency retained;
    for (const auto& column : s.netAssetColumns)
        if (column.hasValues && column.formAccount == "繰越利益剰余金") retained += AmountOf(column.closing);
    const Currency onBalanceSheet = ItemsWithCode(s.balanceSheet, 3340);
    if (retained != onBalanceSheet)
        findings.push_back("繰越利益剰余金が貸借対照表と一致しません: 株主資本等変動計算書の当期末残高 " +
                           Yen(retained) + " / 貸借対照表 " + Yen(onBalanceSheet));
}

// Temporary consumption-tax accounts are settled in tax-included books; a negative one means the books
// were kept without tax and the file takes the wrong treatment.
void CheckTemporaryTaxAccounts(const THojinZeiItemList& balanceSheet, std::vector<std::string>& findings) {
    for (const auto& entry : balanceSheet) {
        if (!entry.IsItem) continue;
        const bool temporaryTax = entry.Label.find("仮払消費税") != std::string::npos ||
                                  entry.Label.find("仮受消費税") != std::string::npos;
        const Currency amount = AmountOf(entry.AmountText);
        if (temporaryTax && amount < Currency())
            findings.push_back("税込みのファイルで" + entry.Label + "がマイナスです: " + entry.Label + " " +
                               Yen(amount) + " (税抜きで作成するか、消費税計算区分を確認してください)");
    }
}

} // namespace

TStatementCheckResult CheckStatements(const TStatementsToCheck& s) {
    TStatementCheckResult result;
    if (s.layout == Layout::Other) return result;
    auto& findings = result.findings;
    const auto& bs = s.balanceSheet;

    const Currency assets = SectionOrZero(bs, "CurrentAssets") + SectionOrZero(bs, "NoncurrentAssets") +
                            SectionOrZero(bs, "DeferredAssets");
    const Currency liabilities = SectionOrZero(bs, "CurrentLiabilities") +
                                 SectionOrZero(bs, "NoncurrentLiabilities") +
                                 SectionOrZero(bs, "ReservesUnderTheSpecialLaws2");
    const TNetAssetsPart netAssets(bs, s.layout);
    result.figures = {assets, netAssets.Total(), SectionOrZero(s.incomeStatement, "NetSales"),
                      SectionOrZero(s.incomeStatement, "NetIncome")};
    if (assets != liabilities + result.figures.netAssets)
        findings.push_back("貸借が一致しません: 資産合計 " + Yen(assets) + " / 負債純資産合計 " +
                           Yen(liabilities + result.figures.netAssets));
    netAssets.CheckSubtotals(findings);

    CheckIncomeStatement(s.incomeStatement, s.layout, findings);

    if (s.layout == Layout::Corporation && s.netAssetsRequested) {
        if (!s.netAssetsMade)
            findings.push_back("株主資本等変動計算書を作成する設定ですが、ファイルに含まれません。");
        else
            CheckNetAssetsStatement(s, findings);
    }
    if (s.layout == Layout::Medical) {
        // The unappropriated profit is what 利益剰余金合計 holds beside the reserves.
        const Currency stated = AmountOf(s.unappropriatedProfit);
        const Currency onBalanceSheet = ItemsWithCode(bs, 3480) - ItemsWithCode(bs, 3460);
        if (stated != onBalanceSheet)
            findings.push_back("当期未処分利益が貸借対照表と一致しません: 利益処分計算書 " + Yen(stated) +
                               " / 貸借対照表 (利益剰余金合計 − 積立金合計) " + Yen(onBalanceSheet));
    }
    if (s.taxIncluded) CheckTemporaryTaxAccounts(bs, findings);
    return result;
}

std::string FindingsText(const std::vector<std::string>& findings, const std::string& lineBreak) {
    if (findings.empty()) return {};
    std::string text = "[決算書の確認] 次の点を確認してください。" + lineBreak;
    for (const auto& finding : findings)
        text += finding + lineBreak;
    return text;
}

std::vector<std::string> ReviewLines(const TStatementCheckResult& result, const std::string& findingIndent) {
    const TKeyFigures& f = result.figures;
    std::vector<std::string> lines = {
        "総資産        : " + Yen(f.totalAssets), "純資産        : " + Yen(f.netAssets),
        "売上高        : " + Yen(f.netSales), "当期純利益    : " + Yen(f.netIncome)};
    if (result.findings.empty()) {
        lines.push_back("確認結果      : 問題はありません。");
        return lines;
    }
    lines.push_back("確認結果      : 次の " + std::to_string(result.findings.size()) +
                    " 点を確認してください。");
    for (const auto& finding : result.findings)
        lines.push_back(findingIndent + finding);
    return lines;
}

} // namespace shosei
