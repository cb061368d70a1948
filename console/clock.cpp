#include "console/clock.h"

#include <cerrno>
#include <ctime>

#include "console/signals.h"

void pause_seconds(int count) {
    // An absolute deadline on the monotonic clock: setting the wall clock does not stretch or
    // cut the pause, and a signal that interrupts the sleep does not restart it from zero.
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += count;
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
        repaint_if_continued();
    }
}
