/*
 * Accounting-period arithmetic, era conversion and date formatting. The months of a fiscal year
 * map to period numbers in quarters of three months, each followed by an adjustment period.
 * ClosingDate moves a date to the closing day of its accounting month, and MonthsBetween and
 * DateToPeriod count months from those closing dates. ToWareki walks a newest-first era list kept
 * in one static TEraSettings, which every overload without a settings argument reads. Date texts
 * come from a Western and a kanji rule table matched by format code, with FormatDatePicture
 * interpreting pictures as the fallback.
 */
#include "core/Periods.h"

#include "core/TextRoutines.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace shosei {
namespace {

int FloorDiv(int a, int b) {
    // Rounds toward minus infinity where C++ division truncates: -1 / 12 is 0, but FloorDiv gives
    // -1, so a negative month count still yields the right year.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

bool IsClosingDay(int closingDay) {
    return (closingDay >= 1 && closingDay <= 28) || closingDay == kMonthEndClosingDay;
}

// printf into a std::string; the formats are the fixed ones of the date text tables below.
template <typename... Args> std::string Printf(const char* format, Args... args) {
    // The first call only measures; the buffer has room for the terminating null and is cut back
    // to length afterwards.
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<size_t>(length));
    return text;
}

// Formats with one, two or three integers (year, month, day) after an optional text.
std::string FormatFields(const char* format, int fields, const std::string* text, int a, int b, int c) {
    // `fields` must match the integer conversions of the format; any count other than 1 or 2
    // passes all three.
    if (text) {
        switch (fields) {
        case 1:
            return Printf(format, text->c_str(), a);
        case 2:
            return Printf(format, text->c_str(), a, b);
        default:
            return Printf(format, text->c_str(), a, b, c);
        }
    }
    switch (fields) {
    case 1:
        return Printf(format, a);
    case 2:
        return Printf(format, a, b);
    default:
        return Printf(format, a, b, c);
    }
}

// One row of a date text table. The era output is `eraFormat` (null: an empty text) filled with the era
// text, era year, month and day; the Western output is `westernFormat` filled with year, month and day
// (the year cut to two digits when `twoDigitYear`), or, without a format, `picture` (null: the code
// itself) as a date picture.
struct TDateTextRule {
    std::string_view codes[2];
    const char* eraFormat;
    int fields;
    const char* westernFormat;
    bool twoDigitYear;
    const char* picture;
};

// Era-mode rows print the era year. Rows without an era format, such as "y/m/", give an empty text
// while the era is shown. "yy2/mm/dd" puts no space after the era and otherwise uses the
// "yy/mm/dd" picture.
constexpr TDateTextRule kDateTextRules[] = {
    {{"yyyy/mm/dd", "yy/mm/dd"}, "%s %.2d/%.2d/%.2d", 3, nullptr, false, nullptr},
    {{"yyyy/mm", "yy/mm"}, "%s %.2d/%.2d", 2, nullptr, false, nullptr},
    {{"yyyy", "yy"}, "%s %.2d", 1, nullptr, false, nullptr},
    {{"yyyy/m/d", {}}, "%s %2d/%2d/%2d", 3, "%4d/%2d/%2d", false, nullptr},
    {{"yy/m/d", "y/m/d"}, "%s %2d/%2d/%2d", 3, "%2d/%2d/%2d", true, nullptr},
    {{"yyyy/m", {}}, "%s %2d/%2d", 2, "%4d/%2d", false, nullptr},
    {{"yy/m", {}}, "%s %2d/%2d", 2, "%2d/%2d", true, nullptr},
    {{"y/m", {}}, "%s %2d/%2d", 2, nullptr, false, nullptr},
    {{"y/m/", {}}, nullptr, 2, "%2d/%2d", true, nullptr},
    {{"y", {}}, "%s %2d", 1, nullptr, false, nullptr},
    {{"yy2/mm/dd", {}}, "%s%.2d/%.2d/%.2d", 3, nullptr, false, "yy/mm/dd"},
};

// With twoDigitYear the Western year is year % 100, so "yy年m月" turns 2024-03 into "24年 3月". Spaced
// codes leave month and day unpadded.
constexpr TDateTextRule kKanjiDateTextRules[] = {
    {{"yyyy年mm月dd日", "yy年mm月dd日"}, "%s %.2d年%.2d月%.2d日", 3, nullptr, false, nullptr},
    {{"yyyy年mm月", "yy年mm月"}, "%s %.2d年%.2d月", 2, nullptr, false, nullptr},
    {{"yyyy年", "yy年"}, "%s %.2d年", 1, nullptr, false, nullptr},
    {{"yyyy年m月d日", {}}, "%s %2d年%2d月%2d日", 3, "%4d年%2d月%2d日", false, nullptr},
    {{"yy年m月d日", "y年m月d日"}, "%s %2d年%2d月%2d日", 3, "%2d年%2d月%2d日", true, nullptr},
    {{"yyyy年m月", {}}, "%s %2d年%2d月", 2, "%4d年%2d月", false, nullptr},
    {{"yy年m月", "y年m月"}, "%s %2d年%2d月", 2, "%.2d年%2d月", true, nullptr},
    {{"y", {}}, "%s %2d年", 1, nullptr, false, nullptr},
    {{"yyyy年 m月 d日", {}}, "%s %2d年 %d月 %d日", 3, "%4d年 %d月 %d日", false, nullptr},
    {{"yy年 m月 d日", "y年 m月 d日"}, "%s %2d年 %d月 %d日", 3, "%.2d年 %d月 %d日", true, nullptr},
    {{"yyyy年 m月", {}}, "%s %2d年 %d月", 2, "%4d年 %d月", false, nullptr},
    {{"yy年 m月", "y年 m月"}, "%s %2d年 %d月", 2, "%.2d年 %d月", true, nullptr},
};

template <size_t N> const TDateTextRule* FindRule(const TDateTextRule (&rules)[N], std::string_view code) {
    for (auto& rule : rules)
        if (rule.codes[0] == code || (!rule.codes[1].empty() && rule.codes[1] == code)) return &rule;
    return nullptr;
}

std::string EraText(int eraKind, const TWarekiRec& wareki, int highestKind) {
    // Kind 1 gives the era name, kinds 2 up to highestKind give the sign, and any other kind gives
    // no era text. The kanji table passes 2, so kind 3 gets none there.
    if (eraKind == 1) return wareki.name;
    if (eraKind >= 2 && eraKind <= highestKind) return wareki.sign;
    return {};
}

template <size_t N>
std::string FormatByRules(const TDateTextRule (&rules)[N], std::string_view code, int eraKind,
                          const TDate& date, const TEraSettings& settings, int highestKind,
                          std::string_view fallback) {
    // A null date prints nothing and an invalid one prints the fallback picture, before any rule
    // is looked up.
    if (date.IsNull()) return {};
    if (!date.IsValid()) return FormatDatePicture(fallback, date);
    const TDateTextRule* rule = FindRule(rules, code);
    if (settings.showEra) {
        if (!rule || !rule->eraFormat) return {};
        const TWarekiRec wareki = ToWareki(date, settings.gengo);
        const std::string era = EraText(eraKind, wareki, highestKind);
        std::string text =
            FormatFields(rule->eraFormat, rule->fields, &era, wareki.year, wareki.month, wareki.day);
        // Kind 3 with the Western table drops every space; an empty era text goes through TrimWide
        // instead.
        if (eraKind == 3 && highestKind >= 3) return RemoveAllSpaces(text);
        if (era.empty()) return TrimWide(text);
        return text;
    }
    // Example without era: "yyyy年m月" for 2024-03-31 uses "%4d年%2d月" and gives "2024年 3月". Codes
    // without a Western format use the rule's picture, or else serve as the picture themselves.
    if (rule && rule->westernFormat) {
        const int year = rule->twoDigitYear ? date.year % 100 : date.year;
        return FormatFields(rule->westernFormat, rule->fields, nullptr, year, date.month, date.day);
    }
    if (rule && rule->picture) return FormatDatePicture(rule->picture, date);
    return FormatDatePicture(code, date);
}

char AsciiLowerChar(char ch) {
    // Only ASCII letters change, so the bytes of kanji in a picture pass through untouched.
    return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
}

const char* const kShortDayNames[] = {"日", "月", "火", "水", "木", "金", "土"};

} // namespace

bool IsAdjustmentPeriod(int period) {
    return period >= 1 && period <= kPeriodCount && period % 4 == 0;
}

int MonthToPeriod(int monthOffset) {
    if (monthOffset < 0 || monthOffset > 11) return -1;
    // Offsets 0..11 give 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15; offset 3 gives 3 + 1 + 1 = 5.
    // The multiples of four are left for IsAdjustmentPeriod.
    return monthOffset + 1 + monthOffset / 3;
}

int MonthNoToPeriodIndex(int monthNo) {
    if (monthNo < 1 || monthNo > 12) return 0;
    // Zero-based form of the same map: month 4 gives 4 and month 12 gives 14. A month out of range
    // gives 0, as month 1 does.
    return (monthNo - 1) + (monthNo - 1) / 3;
}

TDate AddMonthsClamped(int months, const TDate& date) {
    if (date.IsNull()) return date;
    // One month count from year 0 yields both year and month through a single floor division. The
    // day is then cut to fit, so 2024-01-31 plus one month is 2024-02-29.
    const int target = date.year * 12 + (date.month - 1) + months;
    const int year = FloorDiv(target, 12);
    const int month = target - year * 12 + 1;
    const int length = TDate::DaysInMonth(year, month);
    return TDate{year, month, date.day > length ? length : date.day};
}

TDate ClosingDate(int months, int closingDay, const TDate& date) {
    if (!IsClosingDay(closingDay) || date.IsNull()) return date;
    // A day after the closing day already belongs to the next accounting month.
    const int extra = closingDay < date.day ? 1 : 0;
    // Example with closing day 20 and months 0: 2024-03-25 becomes 2024-04-20, while 2024-03-10
    // becomes 2024-03-20.
    TDate moved = AddMonthsClamped(months + extra, date);
    moved.day = closingDay == kMonthEndClosingDay ? TDate::DaysInMonth(moved.year, moved.month) : closingDay;
    return moved;
}

int MonthsBetween(int closingDay, const TDate& b, const TDate& a) {
    const TDate closingB = ClosingDate(0, closingDay, b);
    const TDate closingA = ClosingDate(0, closingDay, a);
    // Both dates are first moved to their closing dates, so two days of the same accounting month
    // are zero months apart.
    return (closingB.year - closingA.year) * 12 + closingB.month - closingA.month;
}

int DateToPeriod(int closingDay, int adjustmentFlag, const TDate& b, const TDate& c,
                 const TDate& fiscalStart) {
    const int toC = MonthsBetween(closingDay, c, fiscalStart);
    const int toB = MonthsBetween(closingDay, b, fiscalStart);
    const int g = toC < toB ? toC : toB;
    int flag = 0;
    if (adjustmentFlag == 1) {
        // Under the flag, equal dates mean the adjustment period kPeriodCount, returned before the
        // range check.
        if (b == c) return kPeriodCount;
        // A quarter's last month moves into the adjustment period after it: offset 2 gives 2 + 1 +
        // 0 + 1 = 4.
        flag = (g == 2 || g == 5 || g == 8 || g == 11) ? 1 : 0;
    }
    if (g < 0 || g > 11) return -1;
    return g + 1 + g / 3 + flag;
}

int DayOfDate(const TDate& date) {
    return date.day;
}

const TGengoList& DefaultGengoList() {
    static const TGengoList eras = {
        {"令和", "R", TDate{2019, 5, 1}, 2019},   {"平成", "H", TDate{1989, 1, 8}, 1989},
        {"昭和", "S", TDate{1926, 12, 25}, 1926}, {"大正", "T", TDate{1912, 7, 30}, 1912},
        {"明治", "M", TDate{1868, 9, 8}, 1868},
    };
    return eras;
}

TWarekiRec ToWareki(const TDate& date, const TGengoList& eras) {
    TWarekiRec wareki;
    wareki.year = date.year;
    wareki.month = date.month;
    wareki.day = date.day;
    if (date.IsNull()) return wareki;
    // The first era that starts on or before the date wins. 2019-04-30 passes 令和, which starts
    // 2019-05-01, and takes 平成 with year 2019 - 1989 + 1 = 31. A date before every era keeps the
    // values of the oldest entry.
    for (auto& era : eras) {
        wareki.name = era.name;
        wareki.sign = era.sign;
        wareki.year = date.year - era.firstYear + 1;
        if (era.startDate <= date) break;
    }
    return wareki;
}

TEraSettings& EraSettings() {
    static TEraSettings settings;
    return settings;
}

void SetGengoList(TGengoList eras) {
    // An empty list falls back to the default eras.
    EraSettings().gengo = eras.empty() ? DefaultGengoList() : std::move(eras);
}

bool EraDisplayOption(int displayOptions) {
    return TestBit(displayOptions, 10);
}

TWarekiRec ToWareki(const TDate& date) {
    return ToWareki(date, EraSettings().gengo);
}

TDate ShortDateToDate(std::string_view text, int yearBase) {
    if (text.size() != 6) return {};
    for (char ch : text)
        if (ch < '0' || ch > '9') return {};
    // "240315" with yearBase 2000 gives 2024-03-15; "240230" is not a real date and gives the null
    // date.
    auto number = [&](size_t pos) { return (text[pos] - '0') * 10 + (text[pos + 1] - '0'); };
    const TDate date{number(0) + yearBase, number(2), number(4)};
    return date.IsValid() ? date : TDate{};
}

std::string FormatDatePicture(std::string_view picture, const TDate& date, const TTimeOfDay& time) {
    std::string out;
    bool afterHour = false; // "m" right after an hour stands for minutes
    size_t i = 0;
    while (i < picture.size()) {
        const char ch = picture[i];
        if (ch == '"' || ch == '\'') {
            const size_t end = picture.find(ch, i + 1);
            const size_t stop = end == std::string_view::npos ? picture.size() : end;
            out.append(picture.substr(i + 1, stop - i - 1));
            i = end == std::string_view::npos ? picture.size() : end + 1;
            continue;
        }
        const char lower = AsciiLowerChar(ch);
        if (lower != 'y' && lower != 'm' && lower != 'd' && lower != 'h' && lower != 'n' && lower != 's') {
            out += ch;
            ++i;
            continue;
        }
        // A run of one letter, in either case, is one token, so "yyyy" counts 4.
        size_t count = 1;
        while (i + count < picture.size() && AsciiLowerChar(picture[i + count]) == lower)
            ++count;
        i += count;
        auto number = [&](int value, bool pad) { out += Printf(pad ? "%.2d" : "%d", value); };
        switch (lower) {
        case 'y':
            out += count <= 2 ? Printf("%.2d", date.year % 100) : Printf("%.4d", date.year);
            break;
        case 'm':
            // Literal characters skip the update of afterHour below, so it survives them and the
            // "mm" of "hh:mm" is minutes.
            if (afterHour && count <= 2)
                number(time.minute, count == 2);
            else if (count <= 2)
                number(date.month, count == 2);
            else
                out += Printf("%d月", date.month);
            break;
        case 'd': {
            const int weekday = date.DayOfWeek();
            // Three d's give the short weekday, four add 曜日, five give the date as yyyy/mm/dd and
            // six or more give it in kanji. An invalid date prints nothing for three or four.
            if (count <= 2)
                number(date.day, count == 2);
            else if (count <= 4 && weekday > 0)
                out += count == 3 ? std::string(kShortDayNames[weekday - 1])
                                  : std::string(kShortDayNames[weekday - 1]) + "曜日";
            else if (count == 5)
                out += FormatDatePicture("yyyy/mm/dd", date);
            else if (count >= 6)
                out += FormatDatePicture("yyyy年m月d日", date);
            break;
        }
        case 'h':
            number(time.hour, count >= 2);
            break;
        case 'n':
            number(time.minute, count >= 2);
            break;
        case 's':
            number(time.second, count >= 2);
            break;
        }
        afterHour = lower == 'h';
    }
    return out;
}

std::string FormatDateText(std::string_view formatCode, int eraKind, const TDate& date,
                           const TEraSettings& settings) {
    return FormatByRules(kDateTextRules, formatCode, eraKind, date, settings, 3, "yyyy/mm/dd");
}

std::string FormatDateText(std::string_view formatCode, int eraKind, const TDate& date) {
    return FormatDateText(formatCode, eraKind, date, EraSettings());
}

std::string FormatKanjiDateText(std::string_view formatCode, int eraKind, const TDate& date,
                                const TEraSettings& settings) {
    return FormatByRules(kKanjiDateTextRules, formatCode, eraKind, date, settings, 2, "yyyy年mm月dd日");
}

std::string FormatKanjiDateText(std::string_view formatCode, int eraKind, const TDate& date) {
    return FormatKanjiDateText(formatCode, eraKind, date, EraSettings());
}

std::string FormatPeriodText(const TDate& from, const TDate& to, const TEraSettings& settings) {
    auto text = [&](const TDate& date) -> std::string {
        if (date.IsNull()) return {};
        // Each end is formatted on its own; a null end is empty, while the " ～ " separator always
        // stays.
        if (!settings.showEra || !date.IsValid()) return FormatDatePicture("yyyy/mm/dd", date);
        const TWarekiRec wareki = ToWareki(date, settings.gengo);
        return Printf("%s %.2d/%.2d/%.2d", wareki.name.c_str(), wareki.year, wareki.month, wareki.day);
    };
    return text(from) + " ～ " + text(to);
}

std::string FormatPeriodText(const TDate& from, const TDate& to) {
    return FormatPeriodText(from, to, EraSettings());
}

std::string FormatRegistryDate(int style, const TDate& date, const TTimeOfDay& time) {
    if (date.IsNull()) return {};
    // Styles 2 and 4 give the date alone; every other style adds hours and minutes.
    if (style == 2) return FormatDatePicture("yy/mm/dd", date, time);
    if (style == 4) return FormatDatePicture("yyyy/mm/dd", date, time);
    return FormatDatePicture("yyyy/mm/dd hh:nn", date, time);
}

Currency RoundAmount(int mode, Currency amount) {
    const int64_t raw = amount.Raw();
    int64_t whole = raw / Currency::kScale; // toward zero
    const int64_t fraction = raw % Currency::kScale;
    const int64_t direction = raw < 0 ? -1 : 1;
    // Mode 1 rounds half away from zero, mode 2 rounds any fraction away from zero, and other
    // modes keep the truncated yen. Raw -15000 (-1.5 yen) in mode 1: whole -1, fraction -5000,
    // times direction 5000, so the result is -2.
    if (mode == 1 && fraction * direction >= Currency::kScale / 2)
        whole += direction;
    else if (mode == 2 && fraction != 0)
        whole += direction;
    return Currency::FromYen(whole);
}

double RoundPermille(double quotient) {
    if (!std::isfinite(quotient)) return 0;
    const double scaled = quotient * 1000;
    if (std::fabs(scaled) >= static_cast<double>(std::numeric_limits<int64_t>::max())) return 0;
    // Returns quotient * 100 to one decimal place: 0.12345 scales to 123.45, rounds to 123 and
    // returns 12.3. Non-finite input, or input too large once scaled, gives 0.
    return static_cast<double>(static_cast<int64_t>(std::round(scaled))) / 10;
}

int64_t RoundPermilleTenths(int64_t numerator, int64_t denominator) {
    if (denominator == 0) return 0;
    // numerator * 1000 / denominator rounded half away from zero, in 128 bits to stay exact.
    __extension__ typedef __int128 Int128;
    const Int128 scaled = static_cast<Int128>(numerator) * 1000;
    const Int128 divisor = denominator;
    Int128 quotient = scaled / divisor;
    const Int128 remainder = scaled % divisor;
    // For 2 / 3, 2000 / 3 is 666 rest 2, and 2 * 2 >= 3, so the result is 667; 1 / 3 stays 333.
    // Results beyond int64 are clamped to plus or minus its maximum.
    if ((remainder < 0 ? -remainder : remainder) * 2 >= (divisor < 0 ? -divisor : divisor))
        quotient += ((scaled < 0) != (divisor < 0)) ? -1 : 1;
    const Int128 highest = std::numeric_limits<int64_t>::max();
    if (quotient > highest) return std::numeric_limits<int64_t>::max();
    if (quotient < -highest) return -std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(quotient);
}

} // namespace shosei
