#pragma once

#include <cstdint>
#include <span>

// The value a typed line stands for: leading white space, an optional sign, then the decimal
// digits up to the first other character. No digits gives 0. A number beyond a 16-bit integer
// gives the nearest end of that range, never a wrapped value.
std::int16_t convert_number(const char* text);

// Reads one typed line into the field and converts it.
std::int16_t read_number(std::span<char> field);
