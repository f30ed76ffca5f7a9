/*
 * Tests Currency, an exact amount kept as an int64 count of ten-thousandths of a yen. The tests
 * cover sums that stay exact, overflow that throws ECurrencyOverflow instead of wrapping,
 * whole-yen text that is empty for zero, and parsing that rejects malformed text but accepts
 * thousands separators.
 */
#include "core/Currency.h"

#include <gtest/gtest.h>
#include <limits>

namespace shosei {

TEST(Currency, SumsAreExactInTenThousandthsOfAYen) {
    // 0.1 + 0.2 style sums that floating point gets wrong stay exact.
    Currency sum;
    for (int i = 0; i < 1000; ++i)
        sum += Currency::Parse("0.0001");
    EXPECT_EQ(sum, Currency::Parse("0.1"));
    // With four decimal places, 1234567890123.4567 is held as the raw integer 12345678901234567.
    EXPECT_EQ(Currency::Parse("1234567890123.4567").Raw(), 12345678901234567);
    EXPECT_EQ(Currency::FromYen(5) - Currency::Parse("7.5"), Currency::Parse("-2.5"));
}

TEST(Currency, OverflowIsReportedNotWrapped) {
    const Currency max = Currency::FromRaw(std::numeric_limits<int64_t>::max());
    const Currency min = Currency::FromRaw(std::numeric_limits<int64_t>::min());
    EXPECT_THROW(max + Currency::FromRaw(1), ECurrencyOverflow);
    EXPECT_THROW(min - Currency::FromRaw(1), ECurrencyOverflow);
    // Negating int64 min has no positive counterpart in two's complement, so it must throw.
    EXPECT_THROW(-min, ECurrencyOverflow);
    // FromYen scales by 10000, so max/1000 yen needs about ten times the int64 range.
    EXPECT_THROW(Currency::FromYen(std::numeric_limits<int64_t>::max() / 1000), ECurrencyOverflow);
    EXPECT_THROW(Currency::Parse("99999999999999999999"), ECurrencyOverflow);
}

TEST(Currency, YenTextIsWholeYenWithoutSeparatorsAndEmptyForZero) {
    // Rounding is half away from zero: 0.5 gives 1 and -0.5 gives -1. Anything that rounds to
    // zero, including -0.4999, gives the empty text.
    const std::pair<const char*, const char*> cases[] = {
        {"0", ""},
        {"0.4999", ""},
        {"0.5", "1"},
        {"-0.5", "-1"},
        {"-0.4999", ""},
        {"1234567", "1234567"},
        {"-98765.4321", "-98765"},
        {"12.5", "13"},
    };
    for (auto& [value, text] : cases)
        EXPECT_EQ(Currency::Parse(value).ToYenText(), text) << value;
    // ToText keeps all four decimals, so raw int64 min -9223372036854775808 reads as
    // -922337203685477.5808.
    EXPECT_EQ(Currency::FromRaw(std::numeric_limits<int64_t>::min()).ToText(), "-922337203685477.5808");
}

TEST(Currency, ParseRefusesWhatIsNotAnAmount) {
    for (const char* text : {"", "abc", "1.2.3", "12a", "1.00001", "-"})
        EXPECT_THROW(Currency::Parse(text), std::invalid_argument) << text;
    EXPECT_EQ(Currency::Parse("1,234.50"), Currency::Parse("1234.5"));
}

} // namespace shosei
