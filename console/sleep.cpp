#include "console/sleep.h"

#include <cerrno>

timespec monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

#if COMFORT_ABSOLUTE_SLEEP

bool sleep_until(const timespec& deadline) {
    return clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != EINTR;
}

#else

namespace {

bool reached(const timespec& now, const timespec& deadline) {
    return now.tv_sec > deadline.tv_sec ||
           (now.tv_sec == deadline.tv_sec && now.tv_nsec >= deadline.tv_nsec);
}

}  // namespace

// Without a sleep to an absolute time on the monotonic clock: sleep for what is left, measured
// again on that clock before every sleep, so a signal neither stretches the pause nor restarts
// it, and a sleep that ends early is simply continued.
bool sleep_until(const timespec& deadline) {
    for (;;) {
        const timespec now = monotonic_now();
        if (reached(now, deadline)) {
            return true;
        }
        timespec left{deadline.tv_sec - now.tv_sec, deadline.tv_nsec - now.tv_nsec};
        if (left.tv_nsec < 0) {
            left.tv_nsec += 1'000'000'000;
            --left.tv_sec;
        }
        if (nanosleep(&left, nullptr) != 0 && errno == EINTR) {
            return false;
        }
    }
}

#endif
