/*
 * Reads a line into the caller's field and parses it in an int, wider than the result, so that a
 * value out of range can be clamped at the end.
 */
#include "advisor/number_entry.h"

#include <limits>

#include "screen/repaint.h"

namespace {

constexpr int SMALLEST = std::numeric_limits<std::int16_t>::min();
constexpr int LARGEST = std::numeric_limits<std::int16_t>::max();

bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

std::int16_t convert_number(const char* text) {
    while (is_white_space(*text)) {
        ++text;
    }
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+') {
        ++text;
    }
    // Counting stops just past the 16-bit range, so any run of digits saturates.
    int magnitude = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        // Tested before multiplying, so the magnitude never exceeds 327689 and cannot overflow:
        // 999999 stops growing at 99999, and its last digit is only stepped over.
        if (magnitude <= LARGEST + 1) {
            magnitude = magnitude * 10 + (*text - '0');
        }
    }
    const int value = negative ? -magnitude : magnitude;
    if (value < SMALLEST) {
        return SMALLEST;
    }
    if (value > LARGEST) {
        return LARGEST;
    }
    return static_cast<std::int16_t>(value);
}

std::int16_t read_number(std::span<char> field) {
    read_typed_line(field);
    return convert_number(field.data());
}
