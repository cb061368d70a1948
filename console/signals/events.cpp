#include "console/signals/events.h"

#include "console/signals/signals.h"
#include "console/signals/wait.h"
#include "console/terminal/terminal.h"

namespace {

// The main flow's own: no handler touches these.
bool lost = false;
long long lost_at = 0;

void lose_screen() {
    // The first loss since the screen was last painted is the one that counts.
    if (!lost) {
        lost = true;
        lost_at = monotonic_now();
    }
}

// Continued: the terminal is the program's again only in the foreground.
void take_terminal_again() {
    if (!wait_for_the_foreground()) {
        return;  // cannot stop (an orphaned process group) and cannot have the terminal
    }
    // A terminal that refuses key mode now shows it at the next key, which needs Enter.
    (void)enter_key_mode();
}

}  // namespace

bool see_to_signals() {
    for (;;) {
        const Signalled signalled = take_signalled();
        if (signalled.stop == 0 && !signalled.continued && !signalled.resized) {
            return lost;
        }
        lose_screen();
        if (signalled.stop != 0) {
            give_back_for_stop();
            // Also when the stop was discarded (an orphaned process group): no continue comes.
            (void)stop_by(signalled.stop, signalled.stop_number);
            take_terminal_again();
        } else if (signalled.continued) {
            take_terminal_again();
        }
    }
}

bool screen_lost() {
    return lost;
}

long long screen_lost_at() {
    return lost_at;
}

bool paint_cut_short() {
    return lost || anything_signalled();
}

void take_screen_back() {
    lost = false;
}

bool pause_until(long long deadline) {
    for (;;) {
        if (lost) {
            return false;
        }
        const long long now = monotonic_now();
        if (now >= deadline) {
            return true;
        }
        // Whole milliseconds, rounded up, so the wait never ends before the deadline.
        const long long left = deadline - now;
        const auto milliseconds = static_cast<int>((left + NANOSECONDS_PER_MILLISECOND - 1) /
                                                   NANOSECONDS_PER_MILLISECOND);
        const WaitResult woken = wait_for_wake(milliseconds);
        if (woken == WAIT_WOKEN) {
            (void)see_to_signals();
        } else if (woken == WAIT_FAILED) {
            return true;  // no wait to be had: the pause is over rather than a loop
        }
    }
}
