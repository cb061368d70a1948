#include "screen/repaint.h"

#include <cstddef>

#include "console/keys/entry_field.h"
#include "console/keys/keys.h"
#include "console/output/output.h"
#include "console/signals/signals.h"
#include "console/signals/wait.h"
#include "console/start/start.h"
#include "console/terminal/terminal.h"
#include "screen/message_panel.h"
#include "screen/picture.h"
#include "screen/shown.h"
#include "screen/size_notice.h"

namespace {

// Acts on what the signals recorded, the only place that does, and on a foreground lost with
// no signal to say so. True when the screen must be painted anew: after an event, and after a
// paint that was given up for one, whose event may have been taken elsewhere (a stop waiting
// for the foreground). Paints are written again from the first look at the events: one that
// comes after it gives the next paint up again.
bool handle_events() {
    bool changed = resume_painting();
    for (;;) {
        const Events events = take_events();
        if (events.stop == 0 && !events.continued && !events.resized) {
            if (!stop_while_in_background()) {
                return changed;
            }
            changed = true;
            continue;
        }
        changed = true;
        if (events.stop != 0) {
            restore_terminal_for_stop();
            // Also when the stop was discarded (an orphaned process group): no continue comes.
            (void)stop_by(events.stop, events.stop_number);
        }
        if ((events.stop != 0 || events.continued) && !stop_while_in_background()) {
            (void)enter_key_mode();
        }
    }
}

// The screen as it was last shown: the picture, the message over it in the panel colours
// (without its beep), and the cursor as the program left it; or the notice instead. False
// while the picture is not on the screen.
bool repaint_screen() {
    const char* picture = shown_picture();
    if (picture == nullptr) {
        return true;
    }
    (void)stop_while_in_background();
    if (show_notice_if_too_small() != FITS) {
        return false;
    }
    paint_picture(picture);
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

// Returned instead of a key once the screen was painted anew and shows the picture again.
constexpr int KEY_REPAINTED = KEY_EVENT;

// One key for the flow, or KEY_REPAINTED. While the notice stands, keys are its own.
int next_key() {
    for (;;) {
        const int key = wait_for_key();
        if (key != KEY_EVENT) {
            if (!notice_shown()) {
                return key;
            }
            take_key_at_notice(key);
        } else if (handle_events() && (repaint_screen() || !notice_shown())) {
            return KEY_REPAINTED;
        }
    }
}

}  // namespace

void show_noted_screen() {
    if (repaint_screen()) {
        return;
    }
    while (notice_shown()) {
        (void)next_key();
    }
}

int read_key() {
    for (;;) {
        const int key = next_key();
        if (key != KEY_REPAINTED) {
            return key;
        }
    }
}

void read_typed_line(std::span<char> field) {
    if (field.empty()) {
        return;
    }
    std::size_t stored = 0;
    for (;;) {
        const int key = next_key();
        if (key == KEY_REPAINTED) {
            // The prompt is back: so is what was typed after it.
            echo_typed_again(field, stored);
        } else if (take_typed_key(field, stored, key)) {
            return;
        }
    }
}

void pause_seconds(int count) {
    // An absolute deadline: a signal that cuts the wait short does not restart it from zero.
    const long long start = monotonic_now();
    long long deadline = start + count * NANOSECONDS_PER_SECOND;
    while (!picture_left_out()) {
        const long long now = monotonic_now();
        if (now >= deadline) {
            return;
        }
        // Whole milliseconds, rounded up, so the wait never ends before the deadline.
        const auto milliseconds = static_cast<int>(
            (deadline - now + NANOSECONDS_PER_MILLISECOND - 1) / NANOSECONDS_PER_MILLISECOND);
        const WaitResult woken = wait_or_wake(-1, FOR_READING, milliseconds);
        if (woken == WAIT_FAILED) {
            return;  // not even the clock can wait: the pause is over rather than a loop
        }
        if (woken == WAIT_WOKEN) {
            const long long left = deadline - monotonic_now();
            if (handle_events()) {
                show_noted_screen();
                deadline = monotonic_now() + (left > 0 ? left : 0);
            }
        }
    }
}
