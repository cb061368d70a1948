#include "screen/size_notice.h"

#include "console/keys/keys.h"
#include "console/output/output.h"
#include "console/output/process_end.h"
#include "console/output/sequences.h"
#include "console/signals/events.h"
#include "console/terminal/screen_size.h"
#include "console/terminal/terminal.h"
#include "screen/ansi_control.h"

namespace {

bool leave_out = false;
bool left_out = false;  // the last picture, for want of room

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

[[noreturn]] void quit_at_notice() {
    ansi_control(CTL_SET_ATTRIBUTE, SGR_PLAIN);
    ansi_control(CTL_CLEAR_SCREEN);
    ansi_control(CTL_MOVE_TO, 1, 1);
    end_program_on_cleared_screen();
}

}  // namespace

void leave_out_pictures_that_do_not_fit() {
    leave_out = true;
}

bool picture_left_out() {
    return left_out;
}

bool wait_until_screen_fits() {
    ScreenSize size = screen_size();
    left_out = leave_out && !screen_fits(size);
    if (screen_fits(size) || left_out) {
        return !left_out;
    }
    show_notice(size);
    for (;;) {
        const int key = wait_for_key();
        // A resize, or a continue after a stop, whether it came during the notice's own words,
        // alone or with a key: the notice again or, now that it fits, the picture.
        if (key == KEY_SCREEN_LOST) {
            take_screen_back();
            size = screen_size();
            if (screen_fits(size)) {
                return true;
            }
            show_notice(size);
        } else if (key == 'Q' || key == 'q' || key == KEY_CTRL_C) {
            quit_at_notice();
        }
    }
}
