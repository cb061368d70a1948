/*
 * Checks discomfort_level() against a written-out table of temperature, humidity and expected
 * level. The pairs on either side of a threshold fix the exact humidity at which the level
 * changes, and the last entries fix the answer for temperatures outside the table.
 */
#include "advisor/discomfort_table.h"

#include <gtest/gtest.h>

namespace {

// Short names that keep each table entry on one line and give it the type DiscomfortLevel.
constexpr DiscomfortLevel MINOR = LEVEL_MINOR;
constexpr DiscomfortLevel MODERATE = LEVEL_MODERATE;
constexpr DiscomfortLevel SEVERE = LEVEL_SEVERE;

// One lookup and its answer. A threshold belongs to the higher level: at 90 degrees humidity 94 is
// still MODERATE and 95 is SEVERE.
struct LevelCase {
    std::int16_t temperature;
    std::int16_t humidity;
    DiscomfortLevel level;
};

// Every row at humidity 0 and 100 and at each of its thresholds and one below.
constexpr LevelCase TABLE_CASES[] = {
    {70, 0, MINOR},
    {70, 79, MINOR},
    {70, 80, MODERATE},
    {70, 100, MODERATE},
    {75, 0, MINOR},
    {75, 59, MINOR},
    {75, 60, MODERATE},
    {75, 100, MODERATE},
    {80, 0, MINOR},
    {80, 49, MINOR},
    {80, 50, MODERATE},
    {80, 100, MODERATE},
    {85, 0, MINOR},
    {85, 39, MINOR},
    {85, 40, MODERATE},
    {85, 100, MODERATE},
    {90, 0, MINOR},
    {90, 34, MINOR},
    {90, 35, MODERATE},
    {90, 94, MODERATE},
    {90, 95, SEVERE},
    {90, 100, SEVERE},
    {95, 0, MINOR},
    {95, 29, MINOR},
    {95, 30, MODERATE},
    {95, 84, MODERATE},
    {95, 85, SEVERE},
    {95, 100, SEVERE},
    {100, 0, MINOR},
    {100, 24, MINOR},
    {100, 25, MODERATE},
    {100, 74, MODERATE},
    {100, 75, SEVERE},
    {100, 100, SEVERE},
    {105, 0, MINOR},
    {105, 24, MINOR},
    {105, 25, MODERATE},
    {105, 64, MODERATE},
    {105, 65, SEVERE},
    {105, 100, SEVERE},
    {110, 0, MODERATE},
    {110, 49, MODERATE},
    {110, 50, SEVERE},
    {110, 100, SEVERE},
    {115, 0, MODERATE},
    {115, 44, MODERATE},
    {115, 45, SEVERE},
    {115, 100, SEVERE},
    {120, 0, MODERATE},
    {120, 24, MODERATE},
    {120, 25, SEVERE},
    {120, 100, SEVERE},
    {125, 0, MODERATE},
    {125, 24, MODERATE},
    {125, 25, SEVERE},
    {125, 100, SEVERE},
    {130, 0, MODERATE},
    {130, 14, MODERATE},
    {130, 15, SEVERE},
    {130, 100, SEVERE},
    {135, 0, MODERATE},
    {135, 9, MODERATE},
    {135, 10, SEVERE},
    {135, 100, SEVERE},
    {140, 0, MODERATE},
    {140, 4, MODERATE},
    {140, 5, SEVERE},
    {140, 100, SEVERE},
    // Temperatures that are no row of the table.
    {72, 100, MINOR},
    {141, 50, MINOR},
    {65, 100, MINOR},
    {0, 0, MINOR},
    {-32768, 100, MINOR},
    {32767, 100, MINOR},
};

// The off-table cases also show that a temperature is neither rounded nor clamped to a row: 72 at
// humidity 100 is MINOR where row 70 gives MODERATE, and 141 at 50 is MINOR where row 140 would
// give SEVERE.
TEST(DiscomfortLevel, FollowsTheTableRowByRow) {
    for (const LevelCase& c : TABLE_CASES) {
        EXPECT_EQ(discomfort_level(c.temperature, c.humidity), c.level)
            << "temperature " << c.temperature << ", humidity " << c.humidity;
    }
}

}  // namespace
