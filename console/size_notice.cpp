#include "console/size_notice.h"

#include "console/keys.h"
#include "console/output.h"
#include "console/process_end.h"
#include "console/screen_size.h"
#include "console/signals.h"

namespace {

constexpr int CTRL_C = 3;

void show_notice(ScreenSize size) {
    // Plain attributes, an empty screen, and short lines that still read on a narrow one.
    put_text("\033[0m\033[2J\033[1;1fThe advisor needs 80 columns and 24 rows;");
    put_formatted("\033[2;1fthis terminal has %d columns and %d rows.", size.columns, size.rows);
    put_text("\033[3;1fEnlarge it to go on, or press Q to quit.");
}

}  // namespace

void wait_until_screen_fits() {
    ScreenSize size = screen_size();
    if (screen_fits(size)) {
        return;
    }
    show_notice(size);
    for (;;) {
        const int key = key_or_interruption();
        if (key == 'Q' || key == 'q' || key == CTRL_C) {
            end_program();
        }
        // A resize, or a continue after a stop: the notice or, now that it fits, the picture.
        if (key == KEY_INTERRUPTED && take_repaint_due()) {
            size = screen_size();
            if (screen_fits(size)) {
                return;
            }
            show_notice(size);
        }
    }
}
