#include "screen/message_panel.h"

#include <cstddef>
#include <span>

#include "console/output/output.h"
#include "console/terminal/sequences.h"
#include "screen/ansi_control.h"
#include "screen/shown.h"

namespace {

// The panel's colours: bold yellow on red.
constexpr int SGR_BOLD = 1;
constexpr int SGR_YELLOW = 33;
constexpr int SGR_RED_BACKGROUND = 41;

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

// A repaint writes the text again but does not beep again.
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

// The message table: which texts each code writes, and where. The panel colours and any code
// outside the table write no text.
std::span<const PlacedText> placed_texts(MessageCode code) {
    switch (code) {
        case MSG_PRESS_KEY:
            return PRESS_KEY;
        case MSG_CLEAR_PANEL:
            return CLEAR_PANEL;
        case MSG_SELECT_OPTION:
            return SELECT_OPTION;
        case MSG_ASK_TEMPERATURE:
            return ASK_TEMPERATURE;
        case MSG_ASK_HUMIDITY:
            return ASK_HUMIDITY;
        case MSG_RESULT_MINOR:
            return RESULT_MINOR;
        case MSG_RESULT_MODERATE:
            return RESULT_MODERATE;
        case MSG_RESULT_SEVERE:
            return RESULT_SEVERE;
        case MSG_TEMPERATURE_RANGE:
            return TEMPERATURE_RANGE;
        case MSG_HUMIDITY_RANGE:
            return HUMIDITY_RANGE;
        default:
            return {};
    }
}

void write_message(MessageCode code, Bell bell) {
    if (code == MSG_PANEL_COLOURS) {
        // Bold yellow on red, three sequences in that order.
        ansi_control(CTL_SET_ATTRIBUTE, SGR_YELLOW);
        ansi_control(CTL_SET_ATTRIBUTE, SGR_BOLD);
        ansi_control(CTL_SET_ATTRIBUTE, SGR_RED_BACKGROUND);
        return;
    }
    write_placed(placed_texts(code), bell);
}

// Every message that writes text stands alone: each is written on a fresh picture or a
// cleared panel. Clearing the panel leaves none.
void record(MessageCode code) {
    if (code == MSG_CLEAR_PANEL) {
        note_message(0);
    } else if (!placed_texts(code).empty()) {
        note_message(code);
    }
}

}  // namespace

void show_message(MessageCode code) {
    record(code);
    write_message(code, WITH_BELL);
}

void show_message_again(MessageCode code) {
    write_message(code, WITHOUT_BELL);
}
