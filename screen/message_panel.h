#pragma once

#include <cstdint>

// The message panel: rows 16 to 18, columns 12 to 33, where every prompt, range message and
// answer appears, in bold yellow on red.
inline constexpr std::int16_t PANEL_FIRST_ROW = 16;
inline constexpr std::int16_t PANEL_LAST_ROW = 18;
inline constexpr std::int16_t PANEL_FIRST_COLUMN = 12;
inline constexpr std::int16_t PANEL_WIDTH = 22;

// Message codes. Any other code writes nothing.
using MessageCode = std::int16_t;

inline constexpr MessageCode MSG_PANEL_COLOURS = 1;
inline constexpr MessageCode MSG_PRESS_KEY = 2;
inline constexpr MessageCode MSG_CLEAR_PANEL = 3;
inline constexpr MessageCode MSG_SELECT_OPTION = 4;
inline constexpr MessageCode MSG_ASK_TEMPERATURE = 5;
inline constexpr MessageCode MSG_ASK_HUMIDITY = 6;
inline constexpr MessageCode MSG_RESULT_MINOR = 7;
inline constexpr MessageCode MSG_RESULT_MODERATE = 8;
inline constexpr MessageCode MSG_RESULT_SEVERE = 9;
inline constexpr MessageCode MSG_TEMPERATURE_RANGE = 91;
inline constexpr MessageCode MSG_HUMIDITY_RANGE = 92;

// Writes the message over whatever is on the screen; nothing is cleared first. The cursor stays
// where the last text ends, so a prompt is followed by the value the user types.
void show_message(MessageCode code);

// The message once more, as when the screen is painted again: the same text, no beep.
void show_message_again(MessageCode code);
