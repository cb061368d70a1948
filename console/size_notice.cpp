#include "console/size_notice.h"

#include "console/events.h"
#include "console/keys.h"
#include "console/output.h"
#include "console/process_end.h"
#include "console/screen_size.h"
#include "console/sequences.h"
#include "console/terminal.h"

namespace {

void (*instead_of_notice)() = nullptr;

void show_notice(ScreenSize size) {
    if (instead_of_notice != nullptr) {
        instead_of_notice();
    }
    // Plain attributes, an empty screen, the cursor hidden (nothing is typed here), and short
    // lines that still read on a narrow screen.
    note_screen_painted();
    put_text(SEQ_PLAIN);
    put_text(SEQ_CLEAR);
    put_text(SEQ_HIDE_CURSOR);
    put_text(SEQ_TOP_LEFT);
    put_text("The advisor needs 80 columns and 24 rows;");
    put_formatted("\033[2;1fthis terminal has %d column%s and %d row%s.", size.columns,
                  size.columns == 1 ? "" : "s", size.rows, size.rows == 1 ? "" : "s");
    put_text("\033[3;1fEnlarge it to go on, or press Q to quit.");
}

[[noreturn]] void quit_at_notice() {
    put_text(SEQ_PLAIN);
    put_text(SEQ_CLEAR);
    put_text(SEQ_TOP_LEFT);
    end_program_on_cleared_screen();
}

}  // namespace

void end_instead_of_notice(void (*end)()) {
    instead_of_notice = end;
}

void wait_until_screen_fits() {
    ScreenSize size = screen_size();
    if (screen_fits(size)) {
        return;
    }
    show_notice(size);
    for (;;) {
        // A resize, or a continue after a stop, whether it came during the notice's own words,
        // alone or with a key: the notice again or, now that it fits, the picture.
        if (take_repaint_due()) {
            size = screen_size();
            if (screen_fits(size)) {
                return;
            }
            show_notice(size);
            continue;
        }
        const int key = key_or_interruption();
        if (key == 'Q' || key == 'q' || key == KEY_CTRL_C) {
            quit_at_notice();
        }
    }
}
