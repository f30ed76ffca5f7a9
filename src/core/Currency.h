#pragma once
// Money: a signed 64-bit count of 1/10000 yen, the fixed-point form the accounting databases store
// (NUMERIC(18,4)). Sums are exact; an overflow is detected and reported, never wrapped.
#include <compare>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace shosei {

class ECurrencyOverflow : public std::overflow_error {
public:
    using std::overflow_error::overflow_error;
};

class Currency {
public:
    static constexpr int64_t kScale = 10000;

    constexpr Currency() = default;
    static constexpr Currency FromRaw(int64_t raw) { return Currency(raw); }
    // Whole yen; throws ECurrencyOverflow when the amount does not fit.
    static Currency FromYen(int64_t yen);
    // Reads "-1234", "1234.5", "1,234" style texts; throws std::invalid_argument on anything else.
    static Currency Parse(const std::string& text);

    constexpr int64_t Raw() const { return raw_; }
    constexpr bool IsZero() const { return raw_ == 0; }

    Currency operator+(Currency other) const;
    Currency operator-(Currency other) const;
    Currency operator-() const;
    Currency& operator+=(Currency other) { return *this = *this + other; }
    Currency& operator-=(Currency other) { return *this = *this - other; }
    constexpr auto operator<=>(const Currency&) const = default;

    // Whole yen, rounded half away from zero.
    int64_t RoundedYen() const;
    // The "#" display form: whole yen as digits with a leading "-" when negative, no separators, and an
    // empty text for an amount that rounds to zero.
    std::string ToYenText() const;
    // Full precision form, e.g. "-12.3400" -> "-12.34", "5" (for logs and settings rows).
    std::string ToText() const;

private:
    constexpr explicit Currency(int64_t raw) : raw_(raw) {}
    int64_t raw_ = 0;
};

} // namespace shosei
