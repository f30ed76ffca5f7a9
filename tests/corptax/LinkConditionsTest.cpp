// The calculation period a link run settles on, as the conditions page and rendo export settle it.
#include "corptax/LinkConditions.h"

#include <gtest/gtest.h>

namespace shosei {
namespace {

// Each row is a start month, the data's first and last cells, the asked end, and the expected end.
// With start month 1 the end is cell 7 or the last cell. An asked end up to 7 gives 7 and anything
// later gives the last cell, but never past the last cell (asked 3 with last cell 5 gives 5).
TEST(LinkConditionsTest, ThePeriodStartsAtTheFirstCellAndEndsAtTheFirstHalfOrTheWholeYear) {
    const struct {
        const char* name;
        int startMonth, firstCell, lastCell, askedEnd;
        int endCell;
        // Expected only in the case where data begins at cell 4 and the asked end 9 falls short of
        // the last cell 15, so the whole year is taken.
        bool midYear;
    } cases[] = {
        {"an early end gives the first half", 1, 0, 15, 3, 7, false},
        {"cell 7 is the first half", 1, 0, 15, 7, 7, false},
        {"cell 8 gives the whole year", 1, 0, 15, 8, 15, false},
        {"cell 14 gives the whole year", 1, 0, 15, 14, 15, false},
        {"a six-month year: its year-end cell is cell 7", 1, 0, 7, 5, 7, false},
        {"a four-month year: never beyond its year-end cell", 1, 0, 5, 3, 5, false},
        {"a nine-month year", 1, 0, 11, 9, 11, false},
        {"data begun mid-year asked for the whole year", 4, 4, 15, 15, 15, false},
        {"data begun mid-year asked for less", 4, 4, 15, 9, 15, true},
        {"no start month: the asked end stays", 0, 0, 15, 9, 9, false},
        {"no start month: never beyond the last cell", 0, 0, 7, 12, 7, false},
    };
    for (const auto& c : cases) {
        // With start month 0 the asked end is only clamped: 9 stays 9, while 12 against a last
        // cell of 7 becomes 7.
        const TKikanRange range = SettleKikanRange(c.startMonth, c.firstCell, c.lastCell, c.askedEnd);
        EXPECT_EQ(range.startCell, c.firstCell) << c.name;
        EXPECT_EQ(range.endCell, c.endCell) << c.name;
        EXPECT_EQ(range.midYearWholeYear, c.midYear) << c.name;
    }
}

} // namespace
} // namespace shosei
