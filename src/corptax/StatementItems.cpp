#include "corptax/StatementItems.h"

#include "core/TextRoutines.h"
#include "export/ComDataExport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <functional>

namespace shosei {
namespace {

using Layout = TStatementLayout;

int CodeNumber(const std::string& code) {
    return ParseDecimalAs<int>(code).value_or(-1);
}

bool In(int code, int from, int to) {
    return code >= from && code <= to;
}

// Collects the entries of one statement and hands them out ordered by their keys.
class TWorkList {
public:
    explicit TWorkList(Layout layout) : layout_(layout) {}

    void SectionFromRow(const std::string& key, int level, const std::string& tag, const std::string& label,
                        const TStatementRow& row) {
        SectionFromValue(key, level, tag, label, row.closing);
    }
    void SectionFromValue(const std::string& key, int level, const std::string& tag, const std::string& label,
                          Currency amount) {
        entries_.push_back({key, level, false, tag, RemoveSpaces(label), amount.ToYenText()});
    }
    // Adds the row as an item unless its closing balance is zero; `negate` flips the sign.
    void Item(const TStatementRow& row, int level, bool negate, const std::string& label = {}) {
        if (row.closing.IsZero()) return;
        const Currency amount = negate ? -row.closing : row.closing;
        entries_.push_back({ItemKey(row), level, true, "Item", RemoveSpaces(label.empty() ? row.name : label),
                            amount.ToYenText()});
    }
    // Sets the amount of the (last) entry with the key.
    void SetAmount(const std::string& key, const std::string& amountText) {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->ItemId == key) {
                it->AmountText = amountText;
                return;
            }
    }

    // The display code followed by the whole master number: four digits at least ("%.3d0", the number
    // and a zero, in the medical layout), more for numbers that need them, so no two items share a key.
    std::string ItemKey(const TStatementRow& row) const {
        char key[48];
        if (layout_ == Layout::Medical)
            std::snprintf(key, sizeof key, "%4s%.3d0", row.displayCode.c_str(), row.mstrec);
        else
            std::snprintf(key, sizeof key, "%4s%.4d", row.displayCode.c_str(), row.mstrec);
        return key;
    }

    // Entries ordered by key, compared as text without regard to letter case; entries with equal keys
    // keep the order in which they were added. An item whose key would sort before the section it
    // belongs to (a master number below the section's own digits) is ordered right after that section,
    // so it is written inside it. An item's section is the one a level above it with the greatest key
    // whose code part is not above the item's display code.
    THojinZeiItemList Sorted() const {
        std::vector<std::pair<std::string, const THojinZeiItemValue*>> keyed;
        for (const auto& entry : entries_) {
            std::string key = entry.IsItem ? ComparableItemKey(entry.ItemId) : entry.ItemId;
            if (entry.IsItem) {
                const std::string code = entry.ItemId.substr(0, 4);
                std::string section;
                for (const auto& other : entries_)
                    if (!other.IsItem && other.Level == entry.Level - 1 &&
                        other.ItemId.substr(0, 4) <= code && other.ItemId > section)
                        section = other.ItemId;
                if (!section.empty() && AsciiLower(key) < AsciiLower(section)) key = section + key;
            }
            keyed.emplace_back(key, &entry);
        }
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return AsciiLower(a.first) < AsciiLower(b.first);
        });
        THojinZeiItemList sorted;
        for (const auto& [key, entry] : keyed)
            sorted.push_back(*entry);
        return sorted;
    }

private:
    // An item key as the sort compares it. Keys of four number digits compare as they are; a longer
    // number (10000 and above) would compare as text before shorter ones, so it is put after every
    // four-digit number ("9999:") and among its peers by its length, then its digits.
    static std::string ComparableItemKey(const std::string& itemId) {
        constexpr size_t kCodeWidth = 4;
        constexpr size_t kNumberWidth = 4;
        if (itemId.size() <= kCodeWidth + kNumberWidth) return itemId;
        const std::string number = itemId.substr(kCodeWidth);
        return itemId.substr(0, kCodeWidth) + "9999:" + static_cast<char>('0' + number.size()) + number;
    }

    Layout layout_;
    THojinZeiItemList entries_;
};

enum class TRange { BalanceSheet, ProfitAndLoss };

// Medical layout: a section that lists items directly shows the sum of what it lists (its items and the
// sections one level below it), so that its amount never differs from its contents. The layout's own
// totals don't always match its listing: 材料費合計 (6180) heads the list of every operating expense.
// Sections above `firstLevel` (the balance sheet's part headings, which carry no amount) stay as they are.
// Deeper sections are summed first, so a section that holds both items and sections adds finished sums.
void SumListedIntoSections(THojinZeiItemList& list, int firstLevel) {
    for (size_t i = list.size(); i-- > 0;) {
        THojinZeiItemValue& section = list[i];
        if (section.IsItem || section.Level < firstLevel) continue;
        Currency sum;
        bool listsItems = false;
        for (size_t j = i + 1; j < list.size() && list[j].Level > section.Level; ++j) {
            if (list[j].Level != section.Level + 1) continue;
            if (!list[j].AmountText.empty()) sum += Currency::Parse(list[j].AmountText);
            listsItems = listsItems || list[j].IsItem;
        }
        if (listsItems) section.AmountText = sum.ToYenText();
    }
}

// The common pass: walks the rows of the statement's range in order, refuses a printable amount
// without a print name, and lets the table add the entries; in the medical layout the sections then show
// the sum of what they list.
THojinZeiItemList Pass(std::vector<TStatementRow*>& rows, Layout layout, TRange range,
                       const std::function<void(TWorkList&, TStatementRow&, int)>& table) {
    TWorkList work(layout);
    for (TStatementRow* row : rows) {
        if (row->displayCode.empty()) continue;
        if (range == TRange::BalanceSheet && row->displayCode >= "4100") break;
        if (range == TRange::ProfitAndLoss && row->displayCode < "4100") continue;
        if (row->name.empty() && !row->closing.IsZero())
            throw EDataExportError("決算書項目で空の印刷名称が存在します。", kExportErrorEmptyPrintName, "");
        const int code = CodeNumber(row->displayCode);
        if (code < 0) continue;
        table(work, *row, code);
    }
    THojinZeiItemList list = work.Sorted();
    if (layout == Layout::Medical) SumListedIntoSections(list, range == TRange::BalanceSheet ? 1 : 0);
    return list;
}

TStatementRow* FindTotal(std::vector<TStatementRow*>& rows, const char* code) {
    for (TStatementRow* row : rows)
        if (row->displayCode == code && row->groupCode == code) return row;
    return nullptr;
}

bool IsDebitSide(int taishaku) {
    return taishaku == 1 || taishaku == 3;
}

} // namespace

std::string StripBrackets(const std::string& text) {
    std::string out = text;
    for (const std::string bracket : {"【", "】"}) {
        size_t pos;
        while ((pos = out.find(bracket)) != std::string::npos)
            out.erase(pos, bracket.size());
    }
    return out;
}

THojinZeiItemList MakeBalanceSheet(std::vector<TStatementRow*>& rows, Layout layout) {
    if (layout == Layout::Other) return {};
    // The first current-asset subtotals are not exported; the section totals get their plain names.
    for (const char* hidden : {"1120", "1180", "1280"})
        if (TStatementRow* row = FindTotal(rows, hidden)) row->displayCode.clear(), row->groupCode.clear();
    const std::pair<const char*, const char*> names[] = {
        {"1390", "流動資産"},     {"1790", "固定資産"},         {"1580", "有形固定資産"},
        {"1680", "無形固定資産"}, {"1780", "投資その他の資産"}, {"1880", "繰延資産"},
        {"2180", "流動負債"},     {"2280", "固定負債"},         {"2380", "特別法上の引当金"},
    };
    for (auto& [code, name] : names)
        if (TStatementRow* row = FindTotal(rows, code)) row->name = name;

    return Pass(rows, layout, TRange::BalanceSheet, [layout](TWorkList& w, TStatementRow& r, int c) {
        const bool negate = r.taishaku == 2 || r.taishaku == 4;
        if (In(c, 1100, 1170) || In(c, 1200, 1270) || In(c, 1300, 1370))
            w.Item(r, 2, negate);
        else if (c == 1390)
            w.SectionFromRow("1100001", 1, "CurrentAssets", r.name, r);
        else if (In(c, 1400, 1570))
            w.Item(r, 3, negate);
        else if (c == 1580)
            w.SectionFromRow("1400002", 2, "PropertyPlantAndEquipment", r.name, r);
        else if (In(c, 1600, 1670))
            w.Item(r, 3, negate);
        else if (c == 1680)
            w.SectionFromRow("1600002", 2, "IntangibleAssets", r.name, r);
        else if (In(c, 1700, 1770))
            w.Item(r, 3, negate);
        else if (c == 1780)
            w.SectionFromRow("1700002", 2, "InvestmentsAndOtherAssets", r.name, r);
        else if (c == 1790)
            w.SectionFromRow("1400001", 1, "NoncurrentAssets", r.name, r);
        else if (In(c, 1800, 1870))
            w.Item(r, 2, negate);
        else if (c == 1880)
            w.SectionFromRow("1800001", 1, "DeferredAssets", r.name, r);
        else if (c == 1900)
            w.SectionFromValue("1100000", 0, "Assets", "資産の部", {});
        else if (In(c, 2100, 2170))
            w.Item(r, 2, negate);
        else if (c == 2180)
            w.SectionFromRow("2100001", 1, "CurrentLiabilities", r.name, r);
        else if (In(c, 2200, 2270))
            w.Item(r, 2, negate);
        else if (c == 2280)
            w.SectionFromRow("2200001", 1, "NoncurrentLiabilities", r.name, r);
        else if (In(c, 2300, 2370))
            w.Item(r, 2, negate);
        else if (c == 2380)
            w.SectionFromRow("2300001", 1, "ReservesUnderTheSpecialLaws2", r.name, r);
        else if (c == 2800)
            w.SectionFromValue("2100000", 0, "Liabilities", "負債の部", {});
        else if (c == 3280 || c == 3380 || c == 3480 || c == 3580)
            w.Item(r, 1, false,
                   StripBrackets(r.name)); // a total keeps its own sign, whatever its last member
        else if (c == 3800)
            w.SectionFromValue("3100000", 0, "NetAssets", "純資産の部", {});
        else if (layout == Layout::Corporation) {
            static const int netAssets[] = {3100, 3150, 3200, 3220, 3300, 3320,
                                            3340, 3360, 3370, 3400, 3500, 3600};
            if (std::find(std::begin(netAssets), std::end(netAssets), c) != std::end(netAssets))
                w.Item(r, 1, negate);
        } else if (In(c, 3100, 3170) || In(c, 3200, 3270) || In(c, 3300, 3370) || In(c, 3400, 3460) ||
                   In(c, 3500, 3570)) {
            w.Item(r, 1, negate);
        }
    });
}

THojinZeiItemList MakeIncomeStatement(std::vector<TStatementRow*>& rows, Layout layout) {
    if (layout == Layout::Other) return {};
    const bool medical = layout == Layout::Medical;
    if (!medical) {
        if (TStatementRow* row = FindTotal(rows, "6180")) row->name = "販売費及び一般管理費";
    } else if (TStatementRow* row = FindTotal(rows, "4800")) {
        row->name = "売上高";
    }
    Currency incomeTaxes;
    bool incomeTaxesOpen = false;
    return Pass(rows, layout, TRange::ProfitAndLoss, [&](TWorkList& w, TStatementRow& r, int c) {
        auto section = [&](const char* key, const char* tag, const char* label) {
            w.SectionFromRow(key, 0, tag, label, r);
        };
        if (In(c, 4100, 4110))
            w.Item(r, 1, false);
        else if (medical &&
                 (In(c, 4111, 4170) || In(c, 4200, 4270) || In(c, 4300, 4370) || In(c, 4400, 4470)))
            w.Item(r, 1, false);
        else if (c == 4800)
            section("4100000", "NetSales", "売上高");
        else if (In(c, 5100, 5290))
            w.Item(r, 1, false);
        else if (c == 5300)
            w.Item(r, 1, IsDebitSide(r.taishaku));
        else if (c == 5400)
            section("5100000", "CostOfSales", "売上原価");
        else if (c == 5900)
            section("5900000", "GrossProfit", "売上総利益");
        else if (In(c, 6100, 6170))
            w.Item(r, 1, false);
        else if (c == 6180)
            section("6100000", "SellingGeneralAndAdministrativeExpenses", "販売費及び一般管理費");
        else if (c == 6200) {
            if (medical)
                w.Item(r, 1, false);
            else
                section("6200000", "OperatingIncome", "営業利益");
        } else if (medical &&
                   (In(c, 6201, 6270) || In(c, 6300, 6370) || In(c, 6400, 6470) || In(c, 6500, 6570) ||
                    In(c, 6600, 6670) || In(c, 6700, 6770) || In(c, 6800, 6870))) {
            w.Item(r, 1, false);
        } else if (medical && c == 6950)
            section("6900000", "OperatingIncome", "営業利益");
        else if (c == 7100)
            w.Item(r, 1, false);
        else if (c == 7180)
            section("7100000", "NonOperatingIncome", "営業外収益");
        else if (c == 7200)
            w.Item(r, 1, false);
        else if (c == 7280)
            section("7200000", "NonOperatingExpenses", "営業外費用");
        else if (c == 7300)
            section("7300000", "OrdinaryIncome", "経常利益");
        else if (c == 8100)
            w.Item(r, 1, false);
        else if (c == 8180)
            section("8100000", "ExtraordinaryIncome", "特別利益");
        else if (c == 8200)
            w.Item(r, 1, false);
        else if (c == 8280)
            section("8200000", "ExtraordinaryLoss", "特別損失");
        else if (!medical && c == 8290)
            section("8290000", "IncomeBeforeIncomeTaxes", "税引前当期利益");
        else if (c == 8300) {
            if (medical) {
                section("8290000", "IncomeBeforeIncomeTaxes", "税引前当期利益");
                return;
            }
            // Income taxes: a section whose amount is the running sum of its rows, each also an item.
            if (!incomeTaxesOpen) {
                w.SectionFromValue("8300000", 0, "IncomeTaxes", "法人税等", {});
                incomeTaxesOpen = true;
            }
            w.Item(r, 1, false);
            if (r.taishaku == 1 || r.taishaku == 3)
                incomeTaxes += r.closing;
            else if (r.taishaku == 2 || r.taishaku == 4)
                incomeTaxes -= r.closing;
            w.SetAmount("8300000", incomeTaxes.ToYenText());
        } else if (!medical && c == 8400)
            section("8400000", "NetIncome", "当期純利益");
        else if (medical && c == 9280)
            section("8400000", "NetIncome", "当期純利益");
    });
}

THojinZeiItemList MakeCostReport(std::vector<TStatementRow*>& rows, Layout layout) {
    if (layout != Layout::Corporation) return {};
    return Pass(rows, layout, TRange::ProfitAndLoss, [](TWorkList& w, TStatementRow& r, int c) {
        auto section = [&](const char* key, const char* tag, const char* label) {
            w.SectionFromRow(key, 0, tag, label, r);
        };
        if (In(c, 5500, 5520))
            w.Item(r, 1, false);
        else if (c == 5530)
            w.Item(r, 1, IsDebitSide(r.taishaku));
        else if (In(c, 5540, 5570))
            w.Item(r, 1, false);
        else if (c == 5580)
            section("5500000", "MaterialCost", "材料費");
        else if (c == 5600)
            w.Item(r, 1, false);
        else if (c == 5680)
            section("5600000", "LaborCost", "労務費");
        else if (c == 5685)
            w.Item(r, 1, false);
        else if (c == 5688)
            section("5680000", "SubcontractCost", "外注費");
        else if (c == 5700)
            w.Item(r, 1, false);
        else if (c == 5780)
            section("5700000", "OverheadExpenses", "経費");
        else if (c == 5810) {
            section("5810000", "WorkProcessBeginningInventories", "期首仕掛品たな卸高");
            w.Item(r, 1, false);
        } else if (c == 5820) {
            const bool negate = IsDebitSide(r.taishaku);
            w.SectionFromValue("5820000", 0, "WorkProcessClosingInventories", "期末仕掛品たな卸高",
                               negate ? -r.closing : r.closing);
            w.Item(r, 1, negate);
        } else if (c == 5880) {
            w.Item(r, 0, false);
        }
    });
}

} // namespace shosei
