#include "screen/repaint.h"

#include <cstddef>

#include "console/keys/entry_field.h"
#include "console/keys/keys.h"
#include "console/signals/events.h"
#include "console/signals/wait.h"
#include "screen/cursor.h"
#include "screen/message_panel.h"
#include "screen/picture.h"
#include "screen/shown.h"
#include "screen/size_notice.h"

bool repaint_screen() {
    take_screen_back();
    const char* picture = shown_picture();
    if (picture == nullptr) {
        return true;
    }
    if (!paint_picture(picture)) {
        return false;
    }
    const MessageCode message = shown_message();
    if (message != 0) {
        show_message_again(MSG_PANEL_COLOURS);
        show_message_again(message);
    }
    if (cursor_hidden()) {
        hide_cursor();
    }
    return true;
}

int read_key() {
    for (;;) {
        const int key = wait_for_key();
        if (key != KEY_SCREEN_LOST) {
            return key;
        }
        (void)repaint_screen();
    }
}

void read_typed_line(std::span<char> field) {
    if (field.empty()) {
        return;
    }
    std::size_t stored = 0;
    for (;;) {
        const int key = wait_for_key();
        if (key == KEY_SCREEN_LOST) {
            // The prompt is back: so is what was typed after it.
            if (repaint_screen()) {
                echo_typed_again(field, stored);
            }
        } else if (take_typed_key(field, stored, key)) {
            return;
        }
    }
}

void pause_seconds(int count) {
    if (picture_left_out()) {
        return;  // nothing to look at: the end it leads to comes at once
    }
    // An absolute deadline: a signal that cuts the wait short does not restart it from zero.
    const long long start = monotonic_now();
    long long deadline = start + count * NANOSECONDS_PER_SECOND;
    while (!pause_until(deadline)) {
        const long long lost = screen_lost_at();
        const long long taken = lost > start ? lost : start;
        const long long left = deadline > taken ? deadline - taken : 0;
        if (!repaint_screen()) {
            return;
        }
        deadline = monotonic_now() + left;
    }
}
