/*
 * Tests the calendar and fiscal-period routines. These cover the mapping from accounting months to
 * periods with an adjustment period after each quarter, month arithmetic clamped to month ends,
 * and closing dates for a given closing day. They also cover Gregorian day arithmetic, Japanese
 * era conversion from a built-in or replaceable era list, and date texts in western, era and kanji
 * forms. Rounding of amounts and percentages is checked last. SetGengoList changes a global list
 * that the one-argument ToWareki reads.
 */
#include "core/Periods.h"

#include <gtest/gtest.h>
#include <limits>

namespace shosei {
namespace {

// Shorthand constructor only; it does no validation, so invalid dates can be built on purpose.
TDate D(int y, int m, int d) {
    return TDate{y, m, d};
}

// Era display switched on; every other field keeps its default.
TEraSettings EraOn() {
    TEraSettings settings;
    settings.showEra = true;
    return settings;
}

// Default-constructed settings, used throughout as the western, era-off case.
TEraSettings EraOff() {
    return TEraSettings{};
}

} // namespace

// Offset k maps to period k + k/3 + 1, which skips 4, 8, 12 and 16. For example, k = 3 gives 3 + 1
// + 1 = 5 and k = 11 gives 15. MonthNoToPeriodIndex takes a 1-based month and returns that period
// minus one.
TEST(Periods, MonthsMapToPeriodsWithAnAdjustmentPeriodAfterEachQuarter) {
    const int periodOfOffset[] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
    const int indexOfMonthNo[] = {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14};
    for (int k = 0; k < 12; ++k) {
        EXPECT_EQ(MonthToPeriod(k), periodOfOffset[k]) << k;
        EXPECT_EQ(MonthNoToPeriodIndex(k + 1), indexOfMonthNo[k]) << k + 1;
        EXPECT_FALSE(IsAdjustmentPeriod(periodOfOffset[k])) << k;
    }
    // Offsets outside 0..11 give -1, while month numbers outside 1..12 give index 0.
    EXPECT_EQ(MonthToPeriod(-1), -1);
    EXPECT_EQ(MonthToPeriod(12), -1);
    EXPECT_EQ(MonthNoToPeriodIndex(0), 0);
    EXPECT_EQ(MonthNoToPeriodIndex(13), 0);
    for (int period : {4, 8, 12, 16})
        EXPECT_TRUE(IsAdjustmentPeriod(period)) << period;
    EXPECT_FALSE(IsAdjustmentPeriod(0));
    // Only 4, 8, 12 and 16 are adjustment periods; 20, although a multiple of 4, is not.
    EXPECT_FALSE(IsAdjustmentPeriod(20));
}

// The day is clamped to the target month's length. For example, 30 November 2004 plus 3 months
// lands in February 2005, which has 28 days, so the result is the 28th. An invalid TDate{} stays
// invalid.
TEST(Periods, AddMonthsClampedKeepsTheDayWithinTheTargetMonth) {
    struct Case {
        int months;
        TDate from, expected;
    } cases[] = {
        {1, D(2004, 1, 31), D(2004, 2, 29)},
        {1, D(2003, 1, 31), D(2003, 2, 28)},
        {-1, D(2004, 1, 15), D(2003, 12, 15)},
        {3, D(2004, 11, 30), D(2005, 2, 28)},
        {-13, D(2004, 3, 31), D(2003, 2, 28)},
        {12, D(2004, 2, 29), D(2005, 2, 28)},
        {0, D(2004, 4, 30), D(2004, 4, 30)},
        {-12, D(2000, 12, 1), D(1999, 12, 1)},
        {5, TDate{}, TDate{}},
    };
    for (auto& c : cases)
        EXPECT_EQ(AddMonthsClamped(c.months, c.from), c.expected) << c.from.ToYmd() << " " << c.months;
}

// With closing day 20, 25 March lies after the 20th, so it belongs to the month closing on 20
// April, while 20 March closes on itself. Closing day 99 means month end, for example 29 February
// 2004. With 0 or 31 the date comes back as it is. For 21 November with closing day 20 and +2
// months: the month closes on 20 December, and two months on gives 20 February.
TEST(Periods, ClosingDateIsTheEndOfTheAccountingMonthHoldingTheDate) {
    struct Case {
        int months, closingDay;
        TDate from, expected;
    } cases[] = {
        {0, 20, D(2004, 3, 25), D(2004, 4, 20)},  {0, 20, D(2004, 3, 20), D(2004, 3, 20)},
        {0, 99, D(2004, 2, 10), D(2004, 2, 29)},  {0, 99, D(2003, 2, 10), D(2003, 2, 28)},
        {0, 31, D(2004, 3, 25), D(2004, 3, 25)},  {0, 0, D(2004, 3, 25), D(2004, 3, 25)},
        {2, 20, D(2004, 11, 21), D(2005, 2, 20)}, {-1, 99, D(2004, 3, 31), D(2004, 2, 29)},
        {0, 28, D(2004, 1, 31), D(2004, 2, 28)},  {1, 15, D(2004, 12, 15), D(2005, 1, 15)},
    };
    for (auto& c : cases)
        EXPECT_EQ(ClosingDate(c.months, c.closingDay, c.from), c.expected)
            << c.from.ToYmd() << " months " << c.months << " closing " << c.closingDay;
}

// The argument order is later date then earlier date; swapping them negates the count. April 2004
// to March 2005 is 11 accounting months.
TEST(Periods, MonthsBetweenCountsAccountingMonths) {
    EXPECT_EQ(MonthsBetween(99, D(2005, 3, 31), D(2004, 4, 1)), 11);
    EXPECT_EQ(MonthsBetween(99, D(2004, 4, 1), D(2005, 3, 31)), -11);
    // With closing day 20, 21 March already belongs to the April month.
    EXPECT_EQ(MonthsBetween(20, D(2004, 3, 21), D(2004, 1, 20)), 3);
    EXPECT_EQ(MonthsBetween(20, D(2004, 3, 20), D(2004, 1, 20)), 2);
}

// Arguments are the closing day, the flag, two dates and the fiscal-year start; only the earlier
// of the two dates counts. The period is the month offset mapped as MonthToPeriod does. With the
// flag, a quarter's last month moves to the adjustment period after it (offset 2: 3 becomes 4;
// offset 11: 15 becomes 16), while offset 3 stays at 5.
TEST(Periods, DateToPeriodFindsThePeriodOfTheEarlierDate) {
    const TDate start = D(2004, 4, 1), end = D(2005, 3, 31);
    struct Case {
        int flag;
        TDate b, c;
        int expected;
    } cases[] = {
        {0, end, end, 15},                       // last month of a full year
        {1, end, end, 16},                       // equal dates with the flag: year-end adjustment
        {1, D(2004, 6, 30), D(2004, 9, 30), 4},  // g = 2: the first adjustment period
        {1, D(2004, 7, 31), D(2004, 9, 30), 5},  // g = 3: no adjustment after month 4
        {0, D(2004, 6, 30), D(2004, 9, 30), 3},  // without the flag the month itself
        {0, D(2004, 12, 31), D(2004, 8, 15), 6}, // the earlier date counts
        {0, D(2005, 4, 30), D(2005, 4, 30), -1}, // outside the year
        {1, D(2004, 3, 31), D(2004, 5, 31), -1}, // before the year
        {0, D(2004, 9, 30), D(2004, 9, 30), 7},  // a six-month first year ends in period 7
    };
    for (auto& c : cases)
        EXPECT_EQ(DateToPeriod(99, c.flag, c.b, c.c, start), c.expected) << c.b.ToYmd() << " " << c.c.ToYmd();
    // Closing day 20: a fiscal year from 21 April; 25 June lies in the third accounting month.
    EXPECT_EQ(DateToPeriod(20, 0, D(2004, 6, 25), D(2004, 6, 25), D(2004, 4, 21)), 3);
    EXPECT_EQ(DayOfDate(D(2004, 6, 25)), 25);
}

// 2000 is a leap year because it divides by 400, 1900 is not because it divides by 100 but not by
// 400, and 2004 is because it divides by 4. Month 13 has 0 days. Year 0, month 0 and TDate{} are
// all invalid.
TEST(Dates, CalendarArithmeticFollowsTheGregorianRules) {
    EXPECT_TRUE(TDate::IsLeapYear(2000));
    EXPECT_FALSE(TDate::IsLeapYear(1900));
    EXPECT_TRUE(TDate::IsLeapYear(2004));
    EXPECT_EQ(TDate::DaysInMonth(2004, 2), 29);
    EXPECT_EQ(TDate::DaysInMonth(1900, 2), 28);
    EXPECT_EQ(TDate::DaysInMonth(2004, 13), 0);
    EXPECT_TRUE(D(2004, 2, 29).IsValid());
    for (TDate bad : {D(2003, 2, 29), D(2004, 4, 31), D(2004, 0, 1), D(0, 1, 1), TDate{}})
        EXPECT_FALSE(bad.IsValid()) << bad.ToYmd();

    EXPECT_EQ(D(2004, 3, 1).AddDays(-1), D(2004, 2, 29));
    EXPECT_EQ(D(2004, 12, 31).AddDays(1), D(2005, 1, 1));
    EXPECT_EQ(D(2004, 4, 1).AddDays(365), D(2005, 4, 1));
    // The span crosses February 2005, which is not a leap month, so it is 365 days.
    EXPECT_EQ(D(2005, 4, 1).ToDayNumber() - D(2004, 4, 1).ToDayNumber(), 365);
    // Day arithmetic on an invalid date returns the invalid date unchanged.
    EXPECT_EQ(TDate{}.AddDays(3), TDate{});
    // Day numbers round-trip from 1 January 1 to 31 December 9999, including a leap day in a year
    // divisible by 400.
    for (TDate day : {D(1, 1, 1), D(1600, 2, 29), D(1989, 1, 8), D(9999, 12, 31)})
        EXPECT_EQ(TDate::FromDayNumber(day.ToDayNumber()), day) << day.ToYmd();

    // DayOfWeek counts 1 for Sunday through 7 for Saturday.
    EXPECT_EQ(D(2004, 2, 29).DayOfWeek(), 1); // a Sunday
    EXPECT_EQ(D(2019, 5, 1).DayOfWeek(), 4);  // a Wednesday
    EXPECT_EQ(D(1989, 1, 7).DayOfWeek(), 7);  // a Saturday
    EXPECT_TRUE(D(2004, 2, 29) < D(2004, 3, 1));
    EXPECT_TRUE(TDate::Today().IsValid());
}

// ToWareki picks the latest era whose start date is on or before the date. 7 January 1989 is
// therefore still Showa 64, and the next day is Heisei 1.
TEST(Eras, ToWarekiNamesTheEraThatHasBegunByTheDate) {
    struct Case {
        TDate date;
        const char* name;
        const char* sign;
        int year;
    } cases[] = {
        {D(1989, 1, 7), "昭和", "S", 64},  {D(1989, 1, 8), "平成", "H", 1},
        {D(2019, 4, 30), "平成", "H", 31}, {D(2019, 5, 1), "令和", "R", 1},
        {D(1926, 12, 25), "昭和", "S", 1}, {D(1912, 7, 29), "明治", "M", 45},
        {D(1868, 1, 1), "明治", "M", 1}, // before every era: the oldest era is kept
    };
    for (auto& c : cases) {
        const TWarekiRec wareki = ToWareki(c.date, DefaultGengoList());
        EXPECT_EQ(wareki.name, c.name) << c.date.ToYmd();
        EXPECT_EQ(wareki.sign, c.sign) << c.date.ToYmd();
        EXPECT_EQ(wareki.year, c.year) << c.date.ToYmd();
        EXPECT_EQ(wareki.month, c.date.month);
        EXPECT_EQ(wareki.day, c.date.day);
    }

    // Eras as the era table delivers them (newest first) take the place of the built-in list.
    const TGengoList table = {{"新元", "N", D(2030, 1, 1), 2030}, {"令和", "R", D(2019, 5, 1), 2019}};
    EXPECT_EQ(ToWareki(D(2031, 6, 1), table).name, "新元");
    EXPECT_EQ(ToWareki(D(2031, 6, 1), table).year, 2);
    EXPECT_EQ(ToWareki(D(2029, 6, 1), table).year, 11);

    // An empty list gives the western year with an empty name and sign.
    const TWarekiRec western = ToWareki(D(2004, 4, 1), TGengoList{});
    EXPECT_EQ(western.year, 2004);
    EXPECT_TRUE(western.name.empty() && western.sign.empty());
    // An invalid date gives year 0 and no name.
    const TWarekiRec none = ToWareki(TDate{}, DefaultGengoList());
    EXPECT_TRUE(none.name.empty());
    EXPECT_EQ(none.year, 0);
}

// SetGengoList replaces the global list that EraSettings holds, and an empty list restores the
// built-in one. This test leaves the built-in list in place for later tests.
TEST(Eras, AnEmptyEraTableBringsBackTheBuiltInListAndOptionTenSelectsEraDates) {
    SetGengoList({{"新元", "N", D(2030, 1, 1), 2030}});
    EXPECT_EQ(EraSettings().gengo.size(), 1u);
    SetGengoList({});
    EXPECT_EQ(EraSettings().gengo.size(), DefaultGengoList().size());
    EXPECT_EQ(ToWareki(D(1989, 1, 8)).name, "平成");

    // Option ten counts bits from one, so it is 1 << 9. Bit 11 (1 << 10) and no bits both give
    // false.
    EXPECT_TRUE(EraDisplayOption(1 << 9));
    EXPECT_FALSE(EraDisplayOption(1 << 10));
    EXPECT_FALSE(EraDisplayOption(0));
}

// The six digits read as YYMMDD, with the year taken as base + YY: 1900 + 99 = 1999, and 1988 + 16
// = 2004. A wrong length, non-digits, an impossible date or all zeros give TDate{}.
TEST(Dates, ShortDateToDateReadsSixDigitsAgainstAYearBase) {
    struct Case {
        const char* text;
        int base;
        TDate expected;
    } cases[] = {
        {"990101", 1900, D(1999, 1, 1)},
        {"160401", 1988, D(2004, 4, 1)},
        {"9901", 1900, TDate{}},
        {"9901011", 1900, TDate{}},
        {"990230", 1900, TDate{}},
        {"16a401", 1988, TDate{}},
        {"", 1988, TDate{}},
        {"000000", 1988, TDate{}},
    };
    for (auto& c : cases)
        EXPECT_EQ(ShortDateToDate(c.text, c.base), c.expected) << c.text;
}

TEST(DateTexts, WesternTextsFollowTheFormatCode) {
    const TDate date = D(2004, 4, 1);
    const std::pair<const char*, const char*> cases[] = {
        {"yyyy/mm/dd", "2004/04/01"},
        {"yy/mm/dd", "04/04/01"},
        {"yyyy/mm", "2004/04"},
        {"yy/mm", "04/04"},
        {"yyyy", "2004"},
        {"yy", "04"},
        {"yyyy/m/d", "2004/ 4/ 1"},
        {"yy/m/d", " 4/ 4/ 1"},
        {"y/m/d", " 4/ 4/ 1"},
        {"yyyy/m", "2004/ 4"},
        {"yy/m", " 4/ 4"},
        {"y/m", "04/4"},
        {"y/m/", " 4/ 4"},
        {"y", "04"},
        {"yy2/mm/dd", "04/04/01"},
        {"mm月dd日", "04月01日"},
    };
    // With era display off, kinds 0 and 1 produce the same western text.
    for (auto& [code, expected] : cases) {
        EXPECT_EQ(FormatDateText(code, 1, date, EraOff()), expected) << code;
        EXPECT_EQ(FormatDateText(code, 0, date, EraOff()), expected) << code;
    }
    // An empty date gives empty text.
    EXPECT_EQ(FormatDateText("yyyy/mm/dd", 1, TDate{}, EraOff()), "");
    // An impossible date skips the single-letter spacing and is written zero-padded as it is.
    EXPECT_EQ(FormatDateText("yyyy/m/d", 1, D(2004, 2, 30), EraOff()), "2004/02/30")
        << "invalid date: fallback";
}

// The era year for 2004 is Heisei 2004 - 1989 + 1 = 16. Kind 1 puts the era name and a space
// before the text, kind 2 the sign and a space, kind 3 the sign with no space, and kind 0 nothing.
// The yy2 code drops the space for both names and signs.
TEST(DateTexts, EraTextsCarryTheEraNameOrSignByKind) {
    const TDate date = D(2004, 4, 1); // 平成16年
    struct Case {
        const char* code;
        int kind;
        const char* expected;
    } cases[] = {
        {"yyyy/mm/dd", 1, "平成 16/04/01"},
        {"yyyy/mm/dd", 0, "16/04/01"},
        {"yyyy/mm/dd", 2, "H 16/04/01"},
        {"yy/mm/dd", 3, "H16/04/01"},
        {"yyyy/m/d", 1, "平成 16/ 4/ 1"},
        {"y/m/d", 3, "H16/4/1"},
        {"yyyy/m/d", 0, "16/ 4/ 1"},
        {"yyyy/mm", 2, "H 16/04"},
        {"yy", 1, "平成 16"},
        {"y/m", 1, "平成 16/ 4"},
        {"yy/m", 2, "H 16/ 4"},
        {"y/m/", 1, ""},
        {"y", 1, "平成 16"},
        {"yy2/mm/dd", 2, "H16/04/01"},
        {"yy2/mm/dd", 1, "平成16/04/01"},
        {"mm月dd日", 1, ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(FormatDateText(c.code, c.kind, date, EraOn()), c.expected) << c.code << " " << c.kind;
    // Era year 1 pads to 01 in the two-digit forms and to a space-led 1 in the single-letter
    // forms.
    EXPECT_EQ(FormatDateText("yyyy/mm/dd", 1, D(1989, 1, 8), EraOn()), "平成 01/01/08");
    EXPECT_EQ(FormatDateText("yyyy/m/d", 1, D(1989, 1, 8), EraOn()), "平成  1/ 1/ 8");
    EXPECT_EQ(FormatDateText("yyyy/m/d", 3, D(2019, 5, 1), EraOn()), "R1/5/1");
}

// Western kanji texts put 年, 月 and 日 after the numbers. The single-letter codes pad with a space,
// as the slash forms do.
TEST(DateTexts, KanjiTextsInBothCalendars) {
    const TDate date = D(2004, 4, 1);
    const std::pair<const char*, const char*> western[] = {
        {"yyyy年mm月dd日", "2004年04月01日"},
        {"yy年mm月dd日", "04年04月01日"},
        {"yyyy年mm月", "2004年04月"},
        {"yy年", "04年"},
        {"yyyy年m月d日", "2004年 4月 1日"},
        {"yy年m月d日", " 4年 4月 1日"},
        {"y年m月d日", " 4年 4月 1日"},
        {"yyyy年m月", "2004年 4月"},
        {"yy年m月", "04年 4月"},
        {"y年m月", "04年 4月"},
        {"y", "04"},
        {"yyyy年 m月 d日", "2004年 4月 1日"},
        {"yy年 m月 d日", "04年 4月 1日"},
        {"yyyy年 m月", "2004年 4月"},
        {"y年 m月", "04年 4月"},
    };
    for (auto& [code, expected] : western)
        EXPECT_EQ(FormatKanjiDateText(code, 1, date, EraOff()), expected) << code;

    struct Case {
        const char* code;
        int kind;
        const char* expected;
    } era[] = {
        {"yyyy年m月d日", 1, "平成 16年 4月 1日"},
        {"yyyy年m月d日", 0, "16年 4月 1日"},
        {"yyyy年m月d日", 2, "H 16年 4月 1日"},
        {"yy年m月", 1, "平成 16年 4月"},
        {"yyyy年mm月dd日", 1, "平成 16年04月01日"},
        {"yyyy年", 2, "H 16年"},
        {"y", 1, "平成 16年"},
        {"yyyy年 m月 d日", 1, "平成 16年 4月 1日"},
        {"y年 m月", 0, "16年 4月"},
        {"yyyy/mm/dd", 1, ""},
    };
    // Under era display a code without 年, such as the slash form, gives empty text, while the bare
    // y code gains 年.
    for (auto& c : era)
        EXPECT_EQ(FormatKanjiDateText(c.code, c.kind, date, EraOn()), c.expected) << c.code << " " << c.kind;
}

// Each end of the period is converted on its own. 1 April 2019 is still Heisei 31, while 31 March
// 2020 is Reiwa 2.
TEST(DateTexts, PeriodAndRegistryTexts) {
    EXPECT_EQ(FormatPeriodText(D(2004, 4, 1), D(2005, 3, 31), EraOff()), "2004/04/01 ～ 2005/03/31");
    EXPECT_EQ(FormatPeriodText(D(2019, 4, 1), D(2020, 3, 31), EraOn()), "平成 31/04/01 ～ 令和 02/03/31");

    // The first argument picks a two-digit year (2) or a four-digit year (4). With 0, the date is
    // written with a four-digit year and the given time is added as HH:MM. An empty date gives
    // empty text.
    EXPECT_EQ(FormatRegistryDate(2, D(2004, 4, 1)), "04/04/01");
    EXPECT_EQ(FormatRegistryDate(4, D(2004, 4, 1)), "2004/04/01");
    EXPECT_EQ(FormatRegistryDate(0, D(2004, 4, 1), {9, 5, 0}), "2004/04/01 09:05");
    EXPECT_EQ(FormatRegistryDate(4, TDate{}), "");

    EXPECT_EQ(FormatDatePicture("yyyy-mm-dd", D(2004, 4, 1)), "2004-04-01");
    // In the picture, m right after an hour is read as minutes, ddd writes the short weekday name,
    // and quoted text is kept literally.
    EXPECT_EQ(FormatDatePicture("h:mm", D(2004, 4, 1), {7, 3, 0}), "7:03") << "m after an hour is minutes";
    EXPECT_EQ(FormatDatePicture("m/d(ddd) 'yy'", D(2004, 2, 29)), "2/29(日) yy");
}

// Mode 0 truncates toward zero, so -0.5 gives 0. Mode 1 rounds halves away from zero. Mode 2
// rounds any fraction away from zero, so 0.0001 gives 1.
TEST(Rounding, RoundAmountTruncatesRoundsOrRoundsUpAwayFromZero) {
    struct Case {
        const char* amount;
        const char* truncated;
        const char* rounded;
        const char* up;
    } cases[] = {
        {"12.5", "12", "13", "13"},        {"-12.5", "-12", "-13", "-13"}, {"12.4999", "12", "12", "13"},
        {"-12.0001", "-12", "-12", "-13"}, {"12", "12", "12", "12"},       {"0.0001", "0", "0", "1"},
        {"-0.5", "0", "-1", "-1"},
    };
    for (auto& c : cases) {
        const Currency amount = Currency::Parse(c.amount);
        EXPECT_EQ(RoundAmount(0, amount), Currency::Parse(c.truncated)) << c.amount;
        EXPECT_EQ(RoundAmount(1, amount), Currency::Parse(c.rounded)) << c.amount;
        EXPECT_EQ(RoundAmount(2, amount), Currency::Parse(c.up)) << c.amount;
    }
}

// RoundPermille turns a fraction into a percentage with one decimal: 0.123456 becomes 12.3456 and
// then 12.3. Infinity gives 0.
TEST(Rounding, RoundPermilleGivesAPercentageWithOneDecimal) {
    EXPECT_DOUBLE_EQ(RoundPermille(0.123456), 12.3);
    EXPECT_DOUBLE_EQ(RoundPermille(0.12351), 12.4);
    EXPECT_DOUBLE_EQ(RoundPermille(-0.12351), -12.4);
    EXPECT_DOUBLE_EQ(RoundPermille(std::numeric_limits<double>::infinity()), 0.0);
    // Tenths of a percent are numerator * 1000 / denominator, rounded. For example, 2/3 gives
    // 666.67 and so 667, and 1/2000 gives 0.5, rounded away from zero to 1. A negative denominator
    // flips the sign, and a zero denominator gives 0.
    const struct {
        int64_t numerator, denominator, tenths;
    } exact[] = {{1, 8, 125},  {1, 3, 333},    {2, 3, 667}, {-1, 8, -125},
                 {1, 2000, 1}, {1, -2000, -1}, {5, 0, 0}};
    for (auto& c : exact)
        EXPECT_EQ(RoundPermilleTenths(c.numerator, c.denominator), c.tenths)
            << c.numerator << "/" << c.denominator;
}

} // namespace shosei
