#pragma once
// The base of every object that turns one company's bookkeeping data into figures for an export: it
// owns the balance rows and the order table, normalises the calculation period chosen in the wizard and
// has the trial balance loaded and totalled for it.
#include "db/TrialBalance.h"

#include <vector>

namespace shosei {

class TZaimuDataLoad {
public:
    virtual ~TZaimuDataLoad() = default;

    // Inputs, set before LoadZaimuData.
    int startCell = 0;  // first period cell, 0..15
    int endCell = 15;   // last period cell, 0..15 (15 the year-end adjustment)
    int lastCell = 15;  // last cell the data set has reached
    int taxMode = 0;    // 0 tax included, 1 tax excluded
    int rangeKind = 7;  // always "the given periods"
    int jigyouMask = 0; // 16 for medical-corporation data, else 0

    int rowCount = 0;
    std::vector<TQSORT> order;
    std::vector<TBALANCE> rows;

    // Sizes the tables, normalises the period (whole year, or the first half-year) and loads and totals
    // the trial balance. Throws std::runtime_error when the load failed (already reported) and lets
    // database failures propagate.
    void LoadZaimuData();
    // The period as LoadZaimuData normalises it (exposed for the summary and tests).
    static void NormalisePeriod(int kaisino, int lastCell, int& startCell, int& endCell);
};

} // namespace shosei
