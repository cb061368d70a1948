/*
 * Looks the level up in a fixed table with one row per temperature, matched exactly, whose two
 * humidity thresholds separate minor, moderate and severe.
 */
#include "advisor/discomfort_table.h"

namespace {

// Thresholds are inclusive. NEVER lies above and EVERY below any humidity there can be.
constexpr int NEVER = 32768;
constexpr int EVERY = -32768;

struct DiscomfortRow {
    std::int16_t temperature;
    int moderate_from;
    int severe_from;
};

constexpr DiscomfortRow DISCOMFORT_TABLE[] = {
    {70, 80, NEVER},  {75, 60, NEVER},  {80, 50, NEVER},  {85, 40, NEVER},  {90, 35, 95},
    {95, 30, 85},     {100, 25, 75},    {105, 25, 65},    {110, EVERY, 50}, {115, EVERY, 45},
    {120, EVERY, 25}, {125, EVERY, 25}, {130, EVERY, 15}, {135, EVERY, 10}, {140, EVERY, 5},
};

}  // namespace

DiscomfortLevel discomfort_level(std::int16_t temperature, std::int16_t humidity) {
    for (const DiscomfortRow& row : DISCOMFORT_TABLE) {
        if (row.temperature != temperature) {
            continue;
        }
        // Severe is tested first, because a humidity that reaches it has passed the moderate
        // threshold too: at 90, a humidity of 95 is severe, 94 moderate and 34 minor.
        if (humidity >= row.severe_from) {
            return LEVEL_SEVERE;
        }
        if (humidity >= row.moderate_from) {
            return LEVEL_MODERATE;
        }
        return LEVEL_MINOR;
    }
    return LEVEL_MINOR;
}
