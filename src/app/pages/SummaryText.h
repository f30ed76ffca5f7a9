#pragma once
// The summary the last page shows before the file is made: the source data set, the calculation
// conditions, the intermediate file and the restrictions of the link.
#include "core/Date.h"

#include <string>
#include <vector>

namespace shosei {

class THojinZeiDataExport;

// The calculation period as the summary shows it: the month of the start cell, and " ～ " with the
// month of the end cell when the range has more than one cell. A cell's month is dated from the
// fiscal-year start by the closing day; the year-end cell of a year shorter than twelve months
// (lastCell below 15) closes the month of the cell before it.
std::string SummaryPeriodText(int startCell, int endCell, int lastCell, const TDate& fiscalStart,
                              int closingDay);

// The summary's lines for the conditions held by `exp`; the file block only when `withFile` (a wizard
// running by itself), showing the file's full path.
std::vector<std::string> SummaryLines(const THojinZeiDataExport& exp, bool withFile);

} // namespace shosei
