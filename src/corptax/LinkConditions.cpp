#include "corptax/LinkConditions.h"

#include "core/Periods.h"
#include "core/TextRoutines.h"
#include "corptax/HojinZeiDataExport.h"
#include "corptax/Keisansyo.h"
#include "db/AccInfo.h"

#include <algorithm>
#include <vector>

namespace shosei {
namespace {

// Gives the items that are still unassigned their default: the form name equal to the item's own name
// (spaces ignored), else "do not assign". Returns how many items took a default.
int AssignDefaults(std::vector<THojinZeiWariateItem>& items, const std::vector<std::string>& targets,
                   int noneIndex, bool reasons) {
    int defaulted = 0;
    for (THojinZeiWariateItem& item : items) {
        if (!RemoveAllSpaces(item.AssignName).empty()) continue;
        ++defaulted;
        item.AssignName = kWariateSinai;
        item.AssignIndex = noneIndex;
        std::string name = RemoveAllSpaces(item.PrintName);
        // A net loss is entered under the form's net income.
        if (reasons && (name == "当期純損失" || name == "当期純利益金額" || name == "当期純損失金額"))
            name = "当期純利益";
        for (size_t i = 0; i < targets.size(); ++i) {
            if (targets[i] != name) continue;
            item.AssignName = targets[i];
            item.AssignIndex = static_cast<int>(i);
            break;
        }
    }
    return defaulted;
}

} // namespace

int FirstPeriodCellOf(const TAccInfo& info) {
    return MonthNoToPeriodIndex(info.kaisiNo);
}

int LastPeriodCellOf(const TAccInfo& info) {
    // The cell after the last month; the last month's cell is its period number - 1, at most 14.
    return info.lastPeriodNo > 0 ? std::min(info.lastPeriodNo - 1, 14) + 1 : 15;
}

TKikanRange SettleKikanRange(int startMonthNo, int firstCell, int lastCell, int askedEndCell) {
    TKikanRange range;
    range.startCell = firstCell;
    range.endCell = askedEndCell;
    if (startMonthNo == 1) {
        range.endCell = askedEndCell <= kFirstHalfEndCell ? kFirstHalfEndCell : lastCell;
    } else if (startMonthNo > 1 && askedEndCell != lastCell) {
        range.endCell = lastCell;
        range.midYearWholeYear = true;
    }
    range.endCell = std::min(range.endCell, lastCell);
    return range;
}

void TakeDataSet(THojinZeiDataExport& exp, const TAccInfo& info, int firstCell, int lastCell) {
    exp.CompanyName = info.shougou;
    exp.fiscalTerm = info.nendo;
    exp.periodFrom = info.kishu;
    exp.periodTo = info.kimatu;
    exp.closingDay = info.sime;
    exp.startCell = firstCell;
    exp.endCell = lastCell;
    exp.lastCell = lastCell;
    exp.taxMode = info.taxDefUH;
    exp.dataType = info.dataType;
}

TAssignmentPreparation PrepareAssignments(THojinZeiKabunusiSihonHendouKeisansyo& keisansyo, int dataType) {
    TAssignmentPreparation result;
    if (dataType == kDataTypeIryouHoujin) {
        // Nothing of a data set chosen before may be saved as this one's assignments.
        keisansyo.KamokuItems.clear();
        keisansyo.JiyuuItems.clear();
        keisansyo.SakuseiKubun = 0;
        result.loaded = true;
        return result;
    }
    if (!keisansyo.LoadLists()) return result;
    keisansyo.LoadAssignments();
    result.loaded = true;
    result.defaulted =
        AssignDefaults(keisansyo.KamokuItems, HojinZeiKamokuList(), kKamokuWariateSinaiIndex, false) +
        AssignDefaults(keisansyo.JiyuuItems, HojinZeiJiyuuList(), kJiyuuWariateSinaiIndex, true);
    return result;
}

} // namespace shosei
