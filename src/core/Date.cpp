/*
 * Converts between TDate and a day count from 0001-01-01 in the Gregorian calendar, applied to all
 * years 1..9999. AddDays and DayOfWeek both work through ToDayNumber and FromDayNumber.
 */
#include "core/Date.h"

#include <cstdio>
#include <ctime>

namespace shosei {
namespace {

// 400 years of 365 days plus 97 leap days; the calendar repeats after that many days.
constexpr int64_t kDaysPer400Years = 146097;

// Days from 0001-01-01 to the first of January of `year`.
int64_t DaysBeforeYear(int year) {
    const int64_t y = year - 1;
    // Leap days before `year`: every fourth year, less the centuries, plus every fourth century.
    // Year 1 gives 0, year 2 gives 365.
    return y * 365 + y / 4 - y / 100 + y / 400;
}

} // namespace

bool TDate::IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int TDate::DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TDate::IsValid() const {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= DaysInMonth(year, month);
}

std::string TDate::ToYmd() const {
    if (IsNull()) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", year, month, day);
    return text;
}

int64_t TDate::ToDayNumber() const {
    int64_t days = DaysBeforeYear(year);
    for (int m = 1; m < month; ++m)
        days += DaysInMonth(year, m);
    return days + day - 1;
}

TDate TDate::FromDayNumber(int64_t dayNumber) {
    if (dayNumber < 0 || dayNumber >= DaysBeforeYear(10000)) return {};
    // Whole 400-year cycles first, then years, then months.
    int year = 1 + static_cast<int>(dayNumber / kDaysPer400Years) * 400;
    int64_t rest = dayNumber % kDaysPer400Years;
    while (true) {
        const int length = IsLeapYear(year) ? 366 : 365;
        if (rest < length) break;
        rest -= length;
        ++year;
    }
    int month = 1;
    while (rest >= DaysInMonth(year, month))
        rest -= DaysInMonth(year, month++);
    return TDate{year, month, static_cast<int>(rest) + 1};
}

TDate TDate::AddDays(int64_t days) const {
    if (IsNull()) return {};
    return FromDayNumber(ToDayNumber() + days);
}

int TDate::DayOfWeek() const {
    if (!IsValid()) return 0;
    // 0001-01-01 was a Monday.
    return static_cast<int>((ToDayNumber() + 1) % 7) + 1;
}

TDate TDate::Today() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return TDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

} // namespace shosei
