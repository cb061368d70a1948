#include "console/pause.h"

#include "console/clock.h"
#include "console/events.h"
#include "console/wait.h"

void pause_seconds(int count) {
    // An absolute deadline: a signal that cuts the wait short does not restart it from zero.
    const long long start = monotonic_now();
    long long deadline = start + count * NANOSECONDS_PER_SECOND;
    for (;;) {
        // Read before the repaint takes it: the moment a stop or a resize took the screen.
        const long long lost = screen_lost_at();
        if (repaint_if_due()) {
            const long long taken = lost > start ? lost : start;
            const long long left = deadline > taken ? deadline - taken : 0;
            deadline = monotonic_now() + left;
            continue;
        }
        const long long now = monotonic_now();
        if (now >= deadline) {
            return;
        }
        // Whole milliseconds, rounded up, so the wait never ends before the deadline.
        const long long left = deadline - now;
        const auto milliseconds = static_cast<int>((left + NANOSECONDS_PER_MILLISECOND - 1) /
                                                   NANOSECONDS_PER_MILLISECOND);
        if (wait_for_wake(milliseconds) == WAIT_WOKEN) {
            act_on_signals();
        }
    }
}
