#pragma once

#include <cstdint>

enum DiscomfortLevel : std::int16_t {
    LEVEL_MINOR = 0,
    LEVEL_MODERATE = 1,
    LEVEL_SEVERE = 2,
};

// The level to expect at a temperature (one of 70, 75, ... 140) and a relative humidity.
// A temperature that is not one of the table's rows gives LEVEL_MINOR.
DiscomfortLevel discomfort_level(std::int16_t temperature, std::int16_t humidity);
