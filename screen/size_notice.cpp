#include "screen/size_notice.h"

#include "console/keys/keys.h"
#include "console/output/output.h"
#include "console/terminal/sequences.h"
#include "console/terminal/terminal.h"
#include "screen/ansi_control.h"
#include "screen/picture.h"
#include "screen/shown.h"

namespace {

bool leave_out = false;
bool left_out = false;  // the last picture, for want of room
bool shown = false;

const char* plural(int count) {
    return count == 1 ? "" : "s";
}

// Plain attributes, an empty screen, the cursor hidden (nothing is typed here), and short lines
// that still read on a narrow screen.
void show_notice(ScreenSize size) {
    note_screen_painted();
    ansi_control(CTL_SET_ATTRIBUTE, SGR_PLAIN);
    ansi_control(CTL_CLEAR_SCREEN);
    put_sequence(SEQ_HIDE_CURSOR);
    ansi_control(CTL_MOVE_TO, 1, 1);
    put_formatted("The advisor needs %d columns and %d rows;", PICTURE_COLUMNS, PICTURE_ROWS);
    ansi_control(CTL_MOVE_TO, 2, 1);
    put_formatted("this terminal has %d column", size.columns);
    put_text(plural(size.columns));
    put_formatted(" and %d row", size.rows);
    put_text(plural(size.rows));
    put_text(".");
    ansi_control(CTL_MOVE_TO, 3, 1);
    put_text("Enlarge it to go on, or press Q to quit.");
}

}  // namespace

bool screen_fits(ScreenSize size) {
    const bool known = size.rows > 0 && size.columns > 0;
    return !known || (size.rows >= PICTURE_ROWS && size.columns >= PICTURE_COLUMNS);
}

Fit show_notice_if_too_small() {
    const ScreenSize size = screen_size();
    shown = false;
    left_out = leave_out && !screen_fits(size);
    if (left_out) {
        return LEFT_OUT;
    }
    if (screen_fits(size)) {
        return FITS;
    }
    shown = true;
    show_notice(size);
    return NOTICE_SHOWN;
}

bool notice_shown() {
    return shown;
}

void take_key_at_notice(int key) {
    if (key == 'Q' || key == 'q' || key == KEY_CTRL_C) {
        clear_screen_and_end();
    }
}

void leave_out_pictures_that_do_not_fit() {
    leave_out = true;
}

bool picture_left_out() {
    return left_out;
}
