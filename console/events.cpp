#include "console/events.h"

#include <csignal>

#include "console/clock.h"
#include "console/signals.h"
#include "console/terminal.h"

namespace {

// The main flow's own: no handler touches these.
void (*paint_again)() = nullptr;
bool repaint_due = false;
long long lost_at = 0;

// Continued: the terminal is the program's again only in the foreground.
void take_terminal_again() {
    while (in_background()) {
        if (!stop_by(SIGTTOU)) {
            return;  // cannot stop (an orphaned process group) and cannot have the terminal
        }
    }
    // A terminal that refuses key mode now shows it at the next key, which needs Enter.
    (void)enter_key_mode();
}

}  // namespace

void set_repaint(void (*repaint)()) {
    paint_again = repaint;
}

void act_on_signals() {
    for (;;) {
        const Signalled signalled = take_signalled();
        if (signalled.stop == 0 && !signalled.continued && !signalled.resized) {
            return;
        }
        // The first loss since the screen was last painted is the one that counts.
        if (!repaint_due) {
            lost_at = monotonic_now();
        }
        repaint_due = true;
        if (signalled.stop != 0) {
            give_back_for_stop();
            // Also when the stop was discarded (an orphaned process group): no continue comes.
            (void)stop_by(signalled.stop);
            take_terminal_again();
        } else if (signalled.continued) {
            take_terminal_again();
        }
    }
}

void act_on_signals_if_any() {
    if (anything_signalled()) {
        act_on_signals();
    }
}

bool take_repaint_due() {
    const bool due = repaint_due;
    repaint_due = false;
    return due;
}

bool repaint_if_due() {
    if (!take_repaint_due()) {
        return false;
    }
    if (paint_again != nullptr) {
        paint_again();
    }
    return true;
}

long long screen_lost_at() {
    return lost_at;
}
