#include "screen/message_panel.h"

#include <cstddef>
#include <span>

#include "console/output.h"
#include "screen/ansi_control.h"
#include "screen/repaint.h"

namespace {

struct PlacedText {
    std::int16_t row;
    std::int16_t column;
    const char* text;
};

constexpr char PANEL_BLANK[] = "                      ";
static_assert(sizeof PANEL_BLANK - 1 == PANEL_WIDTH);

constexpr PlacedText PRESS_KEY[] = {{20, 65, "Press a key"}, {21, 65, "to continue"}};

constexpr PlacedText CLEAR_PANEL[] = {{PANEL_FIRST_ROW, PANEL_FIRST_COLUMN, PANEL_BLANK},
                                      {PANEL_FIRST_ROW + 1, PANEL_FIRST_COLUMN, PANEL_BLANK},
                                      {PANEL_LAST_ROW, PANEL_FIRST_COLUMN, PANEL_BLANK}};

constexpr PlacedText SELECT_OPTION[] = {{17, 13, "Please select option"}};

constexpr PlacedText ASK_TEMPERATURE[] = {{16, 13, "Please enter"}, {17, 15, "Temperature:  "}};

constexpr PlacedText ASK_HUMIDITY[] = {{16, 13, "Please enter"}, {17, 15, "Humidity:  "}};

constexpr PlacedText RESULT_MINOR[] = {
    {16, 13, "You can expect..."}, {17, 15, "Minor discomfort."}, {18, 13, "Please select option"}};

constexpr PlacedText RESULT_MODERATE[] = {{16, 13, "You can expect..."},
                                          {17, 14, "Moderate discomfort."},
                                          {18, 13, "Please select option"}};

constexpr PlacedText RESULT_SEVERE[] = {{16, 13, "Very Uncomfortable"},
                                        {17, 15, "A/C is Recommended"},
                                        {18, 13, "Please select option"}};

// The BEL at the end of the first line makes the terminal beep with the message.
constexpr PlacedText TEMPERATURE_RANGE[] = {
    {16, 13, "Out of range.\a"}, {17, 15, "Must be 70 to 140."}, {18, 16, "(Press a key)"}};

constexpr PlacedText HUMIDITY_RANGE[] = {
    {16, 13, "Out of range.\a"}, {17, 15, "Must be 0 to 100."}, {18, 16, "(Press a key)"}};

// A repaint writes the words again but does not beep again.
enum Bell { WITH_BELL, WITHOUT_BELL };

void write_text(const char* text, Bell bell) {
    if (bell == WITH_BELL) {
        put_text(text);
        return;
    }
    char quiet[PANEL_WIDTH + 1];
    std::size_t length = 0;
    for (; *text != '\0' && length < PANEL_WIDTH; ++text) {
        if (*text != '\a') {
            quiet[length++] = *text;
        }
    }
    quiet[length] = '\0';
    put_text(quiet);
}

void write_placed(std::span<const PlacedText> texts, Bell bell) {
    for (const PlacedText& placed : texts) {
        ansi_control(CTL_MOVE_TO, placed.row, placed.column);
        write_text(placed.text, bell);
    }
}

void write_message(MessageCode code, Bell bell) {
    switch (code) {
        case MSG_PANEL_COLOURS:
            ansi_control(CTL_SET_ATTRIBUTE, 33);
            ansi_control(CTL_SET_ATTRIBUTE, 1);
            ansi_control(CTL_SET_ATTRIBUTE, 41);
            break;
        case MSG_PRESS_KEY:
            write_placed(PRESS_KEY, bell);
            break;
        case MSG_CLEAR_PANEL:
            write_placed(CLEAR_PANEL, bell);
            break;
        case MSG_SELECT_OPTION:
            write_placed(SELECT_OPTION, bell);
            break;
        case MSG_ASK_TEMPERATURE:
            write_placed(ASK_TEMPERATURE, bell);
            break;
        case MSG_ASK_HUMIDITY:
            write_placed(ASK_HUMIDITY, bell);
            break;
        case MSG_RESULT_MINOR:
            write_placed(RESULT_MINOR, bell);
            break;
        case MSG_RESULT_MODERATE:
            write_placed(RESULT_MODERATE, bell);
            break;
        case MSG_RESULT_SEVERE:
            write_placed(RESULT_SEVERE, bell);
            break;
        case MSG_TEMPERATURE_RANGE:
            write_placed(TEMPERATURE_RANGE, bell);
            break;
        case MSG_HUMIDITY_RANGE:
            write_placed(HUMIDITY_RANGE, bell);
            break;
        default:
            break;
    }
}

}  // namespace

void show_message(MessageCode code) {
    note_message(code);
    write_message(code, WITH_BELL);
}

void show_message_again(MessageCode code) {
    write_message(code, WITHOUT_BELL);
}
