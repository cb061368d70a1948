/*
 * Folds the monotonic clock's seconds and nanoseconds into one nanosecond count.
 */
#include "console/clock.h"

long long monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * NANOSECONDS_PER_SECOND + now.tv_nsec;
}
