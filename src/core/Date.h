#pragma once
// A calendar date without time. The null date (all zero) stands for "not set".
#include <compare>
#include <string>

namespace shosei {

struct TDate {
    int year = 0, month = 0, day = 0;

    bool IsNull() const { return year == 0 && month == 0 && day == 0; }
    // "yyyymmdd"; empty for the null date.
    std::string ToYmd() const;
    auto operator<=>(const TDate&) const = default;
};

} // namespace shosei
