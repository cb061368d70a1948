#include "console/clock.h"

#include "console/signals.h"
#include "console/sleep.h"

namespace {

constexpr long long NANOSECONDS = 1000000000LL;

long long nanoseconds(const timespec& time) {
    return static_cast<long long>(time.tv_sec) * NANOSECONDS + time.tv_nsec;
}

timespec from_nanoseconds(long long count) {
    timespec time{};
    time.tv_sec = static_cast<time_t>(count / NANOSECONDS);
    time.tv_nsec = static_cast<long>(count % NANOSECONDS);
    return time;
}

}  // namespace

void pause_seconds(int count) {
    // An absolute deadline: a signal that interrupts the sleep does not restart it from zero.
    const long long start = nanoseconds(monotonic_now());
    long long deadline = start + count * NANOSECONDS;
    for (;;) {
        // Read before the repaint takes it: the moment a stop or a resize took the screen.
        const long long lost = nanoseconds(screen_lost_at());
        if (repaint_if_continued()) {
            // A stop, or a screen too small for the picture, does not eat the pause: what was
            // left of it then is still to come once the picture is back.
            const long long taken = lost > start ? lost : start;
            const long long left = deadline > taken ? deadline - taken : 0;
            deadline = nanoseconds(monotonic_now()) + left;
            continue;
        }
        if (sleep_until(from_nanoseconds(deadline))) {
            return;
        }
    }
}
