#pragma once
// A calendar date without time. The null date (all zero) stands for "not set".
#include <compare>
#include <cstdint>
#include <string>

namespace shosei {

struct TDate {
    int year = 0, month = 0, day = 0;

    bool IsNull() const { return year == 0 && month == 0 && day == 0; }
    // A real day of the Gregorian calendar (years 1..9999); the null date is not valid.
    bool IsValid() const;
    // "yyyymmdd"; empty for the null date.
    std::string ToYmd() const;
    auto operator<=>(const TDate&) const = default;

    // Days since 0001-01-01 (which is day 0) of a valid date, and back. FromDayNumber gives the null
    // date for a number outside years 1..9999.
    int64_t ToDayNumber() const;
    static TDate FromDayNumber(int64_t dayNumber);
    // The date `days` days later (earlier when negative); the null date stays null.
    TDate AddDays(int64_t days) const;
    // 1 = Sunday .. 7 = Saturday, the numbering the accounting programs use; 0 for an invalid date.
    int DayOfWeek() const;

    static bool IsLeapYear(int year);
    // 28..31; 0 for a month outside 1..12.
    static int DaysInMonth(int year, int month);
    // The local calendar date of today.
    static TDate Today();
};

} // namespace shosei
