#include "advisor/evaluation.h"

#include <cstdint>
#include <span>

#include "advisor/discomfort_table.h"
#include "advisor/number_entry.h"
#include "console/output/output.h"
#include "screen/message_panel.h"
#include "screen/repaint.h"
#include "screen/shown.h"

namespace {

constexpr std::int16_t LOWEST_TEMPERATURE = 70;
constexpr std::int16_t HIGHEST_TEMPERATURE = 140;
constexpr std::int16_t LOWEST_HUMIDITY = 0;
constexpr std::int16_t HIGHEST_HUMIDITY = 100;
constexpr std::int16_t TEMPERATURE_STEP = 5;

// Asks until the value is in range; each miss shows the range message until a key is pressed.
std::int16_t ask_in_range(MessageCode prompt, MessageCode range_message, std::int16_t lowest,
                          std::int16_t highest, std::span<char> field) {
    for (bool missed = false;; missed = true) {
        show_message(MSG_CLEAR_PANEL);
        show_message(prompt);
        if (missed) {
            show_cursor();  // the question is back: typing goes on at its end
        }
        const std::int16_t value = read_number(field);
        if (value >= lowest && value <= highest) {
            return value;
        }
        show_message(MSG_CLEAR_PANEL);
        show_message(range_message);
        hide_cursor();  // nothing is typed here
        read_key();     // any key, and only to go on: it is not a command
    }
}

void show_answer(DiscomfortLevel level) {
    switch (level) {
        case LEVEL_MINOR:
            show_message(MSG_RESULT_MINOR);
            break;
        case LEVEL_MODERATE:
            show_message(MSG_RESULT_MODERATE);
            break;
        case LEVEL_SEVERE:
            show_message(MSG_RESULT_SEVERE);
            break;
        default:
            break;
    }
}

}  // namespace

void evaluate_comfort() {
    char field[6];  // five typed characters and the terminator
    show_message(MSG_PANEL_COLOURS);
    std::int16_t temperature = ask_in_range(MSG_ASK_TEMPERATURE, MSG_TEMPERATURE_RANGE,
                                            LOWEST_TEMPERATURE, HIGHEST_TEMPERATURE, field);
    // The table has a row for every fifth degree: take the one at or below.
    temperature = static_cast<std::int16_t>(temperature - temperature % TEMPERATURE_STEP);
    const std::int16_t humidity = ask_in_range(MSG_ASK_HUMIDITY, MSG_HUMIDITY_RANGE,
                                               LOWEST_HUMIDITY, HIGHEST_HUMIDITY, field);
    const DiscomfortLevel level = discomfort_level(temperature, humidity);
    show_message(MSG_CLEAR_PANEL);
    put_text("\a");
    show_answer(level);
}
