#include "screen/shown.h"

#include "console/output/ending.h"
#include "console/output/output.h"
#include "console/start/start.h"
#include "console/terminal/sequences.h"
#include "console/terminal/terminal.h"
#include "screen/ansi_control.h"

namespace {

const char* picture = nullptr;
std::int16_t message = 0;
bool hidden = false;

}  // namespace

// A new picture has no message yet, and sets the cursor itself.
void note_picture(const char* name) {
    picture = name;
    message = 0;
    hidden = false;
}

void note_message(std::int16_t code) {
    message = code;
}

const char* shown_picture() {
    return picture;
}

std::int16_t shown_message() {
    return message;
}

bool cursor_hidden() {
    return hidden;
}

void hide_cursor() {
    hidden = true;
    put_sequence(SEQ_HIDE_CURSOR);
}

void show_cursor() {
    hidden = false;
    put_sequence(SEQ_SHOW_CURSOR);
}

void clear_screen_and_end() {
    (void)stop_while_in_background();
    note_screen_cleared_for_end();
    ansi_control(CTL_SET_ATTRIBUTE, SGR_PLAIN);
    ansi_control(CTL_CLEAR_SCREEN);
    ansi_control(CTL_MOVE_TO, 1, 1);
    end_program(END_ON_CLEARED_SCREEN);
}
