/*
 * Overflow-checked arithmetic, rounding, printing and parsing of a raw count of ten-thousandths of
 * a yen. Each product, sum and difference goes through a GCC/Clang overflow builtin, so a result
 * outside int64 throws ECurrencyOverflow. Parse gathers the magnitude as unsigned and checks the
 * signed range last, so the most negative raw value can still be read.
 */
#include "core/Currency.h"

#include <cctype>
#include <limits>

namespace shosei {

Currency Currency::FromYen(int64_t yen) {
    int64_t raw;
    if (__builtin_mul_overflow(yen, kScale, &raw)) throw ECurrencyOverflow("金額が大きすぎます。");
    return Currency(raw);
}

Currency Currency::operator+(Currency other) const {
    int64_t sum;
    if (__builtin_add_overflow(raw_, other.raw_, &sum)) throw ECurrencyOverflow("金額の合計が大きすぎます。");
    return Currency(sum);
}

Currency Currency::operator-(Currency other) const {
    int64_t diff;
    if (__builtin_sub_overflow(raw_, other.raw_, &diff))
        throw ECurrencyOverflow("金額の差額が大きすぎます。");
    return Currency(diff);
}

Currency Currency::operator-() const {
    if (raw_ == std::numeric_limits<int64_t>::min()) throw ECurrencyOverflow("金額が大きすぎます。");
    return Currency(-raw_);
}

int64_t Currency::RoundedYen() const {
    // Truncating division gives the remainder the sign of raw, so each side rounds on its own:
    // 25000 is 2 rest 5000, rounded up to 3; -25000 is -2 rest -5000, rounded down to -3.
    int64_t whole = raw_ / kScale;
    int64_t rest = raw_ % kScale; // same sign as raw_
    if (rest >= kScale / 2)
        ++whole;
    else if (rest <= -kScale / 2)
        --whole;
    return whole;
}

std::string Currency::ToYenText() const {
    int64_t yen = RoundedYen();
    if (yen == 0) return {};
    return std::to_string(yen);
}

std::string Currency::ToText() const {
    // Built from the unsigned magnitude so that the most negative value prints correctly.
    const bool negative = raw_ < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(raw_) : static_cast<uint64_t>(raw_);
    std::string text = std::to_string(magnitude / kScale);
    uint64_t fraction = magnitude % kScale;
    if (fraction != 0) {
        std::string digits = std::to_string(fraction);
        // Example: raw -123400 gives 12 and a fraction of 3400, trimmed to "34", so the text is
        // "-12.34". A fraction of 5 is padded to "0005" first so its digits keep their places.
        digits.insert(0, 4 - digits.size(), '0');
        while (digits.back() == '0')
            digits.pop_back();
        text += '.' + digits;
    }
    return negative ? '-' + text : text;
}

Currency Currency::Parse(const std::string& text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint64_t whole = 0;
    bool anyDigit = false;
    constexpr uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / kScale + 1;
    for (; i < n && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ','); ++i) {
        if (text[i] == ',') continue;
        whole = whole * 10 + static_cast<uint64_t>(text[i] - '0');
        // Checking just above the int64 range after each digit keeps whole * 10 + digit far from
        // uint64 overflow; the exact bound is checked on raw below. Commas among the whole digits
        // are skipped.
        if (whole > limit) throw ECurrencyOverflow("金額が大きすぎます。");
        anyDigit = true;
    }
    uint64_t fraction = 0;
    int fractionDigits = 0;
    if (i < n && text[i] == '.') {
        for (++i; i < n && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            if (fractionDigits < 4) {
                fraction = fraction * 10 + static_cast<uint64_t>(text[i] - '0');
                ++fractionDigits;
            } else if (fractionDigits == 4 && text[i] != '0') {
                throw std::invalid_argument("金額の小数部が4桁を超えています: " + text);
            }
            anyDigit = true;
        }
    }
    while (i < n && text[i] == ' ')
        ++i;
    if (!anyDigit || i != n) throw std::invalid_argument("金額として読めません: " + text);
    for (; fractionDigits < 4; ++fractionDigits)
        fraction *= 10;
    uint64_t raw;
    if (__builtin_mul_overflow(whole, static_cast<uint64_t>(kScale), &raw) ||
        __builtin_add_overflow(raw, fraction, &raw))
        throw ECurrencyOverflow("金額が大きすぎます。");
    const uint64_t maxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    // A negative amount may go one past int64 max, the magnitude of the minimum.
    if (raw > maxPositive + (negative ? 1 : 0)) throw ECurrencyOverflow("金額が大きすぎます。");
    int64_t value = negative ? static_cast<int64_t>(0 - raw) : static_cast<int64_t>(raw);
    return Currency(value);
}

} // namespace shosei
