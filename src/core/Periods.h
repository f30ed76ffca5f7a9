#pragma once
// Accounting periods, Japanese eras and the date texts of the accounting programs.
//
// A fiscal year has 16 periods, numbered 1..16: three months followed by a closing-adjustment period,
// four times over (1-3 months, 4 adjustment, 5-7, 8, 9-11, 12, 13-15, 16 the year-end adjustment).
// Screens show them as cells 0..15 (cell = period number - 1, cell 15 the year-end adjustment).
// A month of the fiscal year is named by its position m (1..12) or its offset k = m - 1.
//
// The closing day of a company (`SIME`) is 1..28 when its accounting months end on that day of the
// calendar month, 99 when they end at the month end; any other value means no closing-day adjustment.
#include "core/Currency.h"
#include "core/Date.h"

#include <string>
#include <string_view>
#include <vector>

namespace shosei {

constexpr int kPeriodCount = 16;
constexpr int kMonthEndClosingDay = 99;

// Periods 4, 8, 12 and 16 are the closing-adjustment periods after each quarter.
bool IsAdjustmentPeriod(int period);

// Period number of the month with 0-based offset k: k + 1 + k div 3 for k = 0..11, else -1.
int MonthToPeriod(int monthOffset);
// 0-based period index (cell) of the month at position m: (m-1) + (m-1) div 3 for m = 1..12, else 0.
int MonthNoToPeriodIndex(int monthNo);

// The date n months later (earlier for negative n); a day beyond the target month's length becomes
// that month's last day. The null date stays null.
TDate AddMonthsClamped(int months, const TDate& date);
// The closing date of the accounting month that contains the date, moved by n months. A closing day
// outside 1..28 and other than 99 returns the date unchanged.
TDate ClosingDate(int months, int closingDay, const TDate& date);
// Months from the accounting month of a to that of b (both taken to their closing dates first).
int MonthsBetween(int closingDay, const TDate& b, const TDate& a);
// Period number (1..16, or -1 outside the year) of the earlier of b and c in the fiscal year that starts
// at `fiscalStart`. With adjustmentFlag 1 a quarter's last month gives the adjustment period after it,
// and b equal to c gives the year-end adjustment period 16.
int DateToPeriod(int closingDay, int adjustmentFlag, const TDate& b, const TDate& c,
                 const TDate& fiscalStart);
int DayOfDate(const TDate& date);

// One era: its name ("平成"), its sign ("H"), its first day and its first Western year (the
// `YEAROFFSET` of the era table).
struct TGengoRec {
    std::string name;
    std::string sign;
    TDate startDate;
    int firstYear = 0;
};
// Newest era first.
using TGengoList = std::vector<TGengoRec>;

// The built-in eras, used when the era table of the system database gives none.
const TGengoList& DefaultGengoList();

// A date in the era calendar.
struct TWarekiRec {
    std::string name;
    std::string sign;
    int year = 0;
    int month = 0;
    int day = 0;
};

// The era date of a date under the given era list (newest first). A date before every era keeps the
// oldest era (its year may then be 0 or negative); an empty list gives the Western year and no era.
// The null date gives year, month and day 0 and no era.
TWarekiRec ToWareki(const TDate& date, const TGengoList& eras);

// What the date texts depend on: whether the operator shows era dates and the era list.
struct TEraSettings {
    bool showEra = false;
    TGengoList gengo = DefaultGengoList();
};

// The process-wide settings: filled from the operator's display options and the era table.
TEraSettings& EraSettings();
// Replaces the process-wide era list; an empty list brings back the built-in one.
void SetGengoList(TGengoList eras);
// The era display option: bit 10 (counted from 1) of the operator's display options (`Reserve4`).
bool EraDisplayOption(int displayOptions);

TWarekiRec ToWareki(const TDate& date);

// "yymmdd" (exactly six digits) as a date whose year is yy + yearBase; the null date for any other
// text or an invalid date.
TDate ShortDateToDate(std::string_view text, int yearBase);

struct TTimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Formats a date by a picture: "yyyy" four-digit year, "yy" or "y" two-digit year, "mm"/"m" month,
// "dd"/"d" day, "ddd"/"dddd" short/long Japanese weekday name, "hh"/"h" hour, "nn"/"n" minute
// ("mm"/"m" right after an hour also means minutes), "ss"/"s" second; text in double or single quotes
// and every other character are copied as they stand.
std::string FormatDatePicture(std::string_view picture, const TDate& date, const TTimeOfDay& time = {});

// Era text kinds for the date texts: 0 none, 1 the era name, 2 the era sign (3: the sign, and every
// space removed from the result; date texts with 年月日 know only 0..2).
// Date texts by format code ("yyyy/mm/dd", "yy/m/d", ...). With era display on the date is written in
// the era calendar, otherwise in the Western calendar. The null date gives an empty text.
std::string FormatDateText(std::string_view formatCode, int eraKind, const TDate& date,
                           const TEraSettings& settings);
std::string FormatDateText(std::string_view formatCode, int eraKind, const TDate& date);
// The same for codes with 年, 月 and 日 ("yyyy年m月d日", "yy年m月", ...).
std::string FormatKanjiDateText(std::string_view formatCode, int eraKind, const TDate& date,
                                const TEraSettings& settings);
std::string FormatKanjiDateText(std::string_view formatCode, int eraKind, const TDate& date);
// "from ～ to", each date as "yyyy/mm/dd" or, with era display, as era name and two-digit era year,
// month and day.
std::string FormatPeriodText(const TDate& from, const TDate& to, const TEraSettings& settings);
std::string FormatPeriodText(const TDate& from, const TDate& to);

// The date as the settings rows store it: style 2 "yy/mm/dd", 4 "yyyy/mm/dd", any other
// "yyyy/mm/dd hh:nn"; empty for the null date.
std::string FormatRegistryDate(int style, const TDate& date, const TTimeOfDay& time = {});

// Rounds an amount to whole yen: mode 0 toward zero, mode 1 half away from zero, mode 2 up (away from
// zero) whenever a fraction is present; any other mode truncates like 0. Throws ECurrencyOverflow when
// the result does not fit.
Currency RoundAmount(int mode, Currency amount);
// A quotient as a percentage with one decimal, rounded half away from zero (0.123456 -> 12.3).
double RoundPermille(double quotient);
// The same from an exact fraction, in tenths of a percent (1 of 8 -> 125, i.e. 12.5 %); 0 when the
// denominator is 0.
int64_t RoundPermilleTenths(int64_t numerator, int64_t denominator);

} // namespace shosei
