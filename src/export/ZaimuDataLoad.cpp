#include "export/ZaimuDataLoad.h"

#include "db/AccInfo.h"

#include <stdexcept>

namespace shosei {

void TZaimuDataLoad::NormalisePeriod(int kaisino, int lastCellOfData, int& start, int& end) {
    // A data set that begins after the first month is totalled from the first cell.
    if (kaisino > 1) start = 0;
    // Choosing the last cell the data has reached means the whole year with its year-end adjustment.
    if (lastCellOfData != 15 && lastCellOfData == end) end = 15;
    // Any other partial period becomes the first half-year: months 1 to 6 with their two adjustments.
    if (end < 15) {
        start = 0;
        end = 7;
    }
}

void TZaimuDataLoad::LoadZaimuData() {
    rowCount = GetBalanceRowCount();
    rows.assign(static_cast<size_t>(rowCount), TBALANCE{});
    order.assign(static_cast<size_t>(rowCount), TQSORT{});
    rangeKind = 7;
    NormalisePeriod(AccInfo().kaisiNo, lastCell, startCell, endCell);
    if (!LoadTrialBalance(rows, rowCount - 1, order, jigyouMask, taxMode, rowCount - 1))
        throw std::runtime_error("試算表の読み込みに失敗しました。");
    rowCount = static_cast<int>(rows.size()); // a larger chart has made the tables longer
    CalcBalanceTotals(rows, rowCount - 1, 0, jigyouMask, startCell + 1, endCell + 1, rangeKind);
}

} // namespace shosei
