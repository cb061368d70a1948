#include "console/clock.h"

#include "console/signals.h"
#include "console/sleep.h"

void pause_seconds(int count) {
    // An absolute deadline: a signal that interrupts the sleep does not restart it from zero.
    timespec deadline = monotonic_now();
    deadline.tv_sec += count;
    while (!sleep_until(deadline)) {
        repaint_if_continued();
    }
}
