#pragma once
// The conditions of a link run that the wizard's pages settle and the headless export settles alike:
// the chosen data set's description handed to the export object, the calculation period (its start
// fixed, its end snapped to the first half or the whole year), and the assignments of the net-assets
// statement with the defaults the assignment page proposes. One implementation, so that a script gets
// the file a person gets in the wizard.
#include <string>

namespace shosei {

struct TAccInfo;
class THojinZeiDataExport;
class THojinZeiKabunusiSihonHendouKeisansyo;

// The end cell of the first half of a year that begins with the fiscal year (months 1 to 6 with the
// adjustment cells of both quarters).
inline constexpr int kFirstHalfEndCell = 7;
// The notice given when data begun during the year are asked for less than the whole year.
inline constexpr const char* kMidYearWholeYearText = "期中開始のため、計算対象期間は通期に設定します。\r";

// The period selector's cells of a data set: the cell of the month in which its data begin, and the
// year-end cell after the fiscal year's last month (15 for a twelve-month year).
int FirstPeriodCellOf(const TAccInfo& info);
int LastPeriodCellOf(const TAccInfo& info);

struct TKikanRange {
    int startCell = 0;
    int endCell = 0;
    // Data begun during the year were asked for less than the whole year and take the whole year.
    bool midYearWholeYear = false;
};

// The range a calculation period settles on. The start is always the data set's first cell. Data that
// begin with the fiscal year (start month 1) take the first half when the asked end is cell 7 or
// earlier and the whole year otherwise; data begun during the year (start month above 1) always take
// the whole year. No end lies beyond the last cell.
TKikanRange SettleKikanRange(int startMonthNo, int firstCell, int lastCell, int askedEndCell);

// Hands the chosen data set's description to the export object, with the whole year as its period and
// the data set's own tax treatment.
void TakeDataSet(THojinZeiDataExport& exp, const TAccInfo& info, int firstCell, int lastCell);

// The assignments as the assignment page prepares them: the company's net-assets accounts and change
// reasons with their stored assignments, and every item still unassigned given its default (the form
// name equal to its own name, spaces ignored, else "do not assign"). Medical-corporation data have no
// such statement: the lists are emptied and the statement is not made.
struct TAssignmentPreparation {
    bool loaded = false; // false: a list could not be read (the failure has been shown)
    int defaulted = 0;   // items that took their default
};
TAssignmentPreparation PrepareAssignments(THojinZeiKabunusiSihonHendouKeisansyo& keisansyo, int dataType);

} // namespace shosei
