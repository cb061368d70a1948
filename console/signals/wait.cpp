#include "console/signals/wait.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>

#include "console/signals/signals.h"

namespace {

int wake_reader = -1;
int wake_writer = -1;

#if !COMFORT_HAVE_PIPE2
bool set_flag(int file, int get, int set, int flag) {
    const int flags = retried([&] { return fcntl(file, get); });
    return flags >= 0 && retried([&] { return fcntl(file, set, flags | flag); }) == 0;
}

// Where there is no pipe2(): the same flags, one end and one call at a time.
int open_pipe(int ends[2]) {
    if (pipe(ends) != 0) {
        return -1;
    }
    for (int end = 0; end < 2; ++end) {
        if (!set_flag(ends[end], F_GETFL, F_SETFL, O_NONBLOCK) ||
            !set_flag(ends[end], F_GETFD, F_SETFD, FD_CLOEXEC)) {
            close(ends[0]);
            close(ends[1]);
            return -1;
        }
    }
    return 0;
}
#else
int open_pipe(int ends[2]) {
    return pipe2(ends, O_NONBLOCK | O_CLOEXEC);
}
#endif

}  // namespace

bool open_wake_pipe() {
    // Non-blocking both ways: a handler never waits on a full pipe, and a drain stops when it
    // is empty.
    int ends[2];
    if (open_pipe(ends) != 0) {
        return false;
    }
    wake_reader = ends[0];
    wake_writer = ends[1];
    return true;
}

void wake_main_flow() {
    if (wake_writer >= 0) {
        const char wake = 1;
        // A full pipe is awake already, so a write that fails changes nothing.
        const ssize_t written = write(wake_writer, &wake, 1);
        (void)written;
    }
}

void drain_wake_pipe() {
    if (wake_reader < 0) {
        return;
    }
    char taken[64];
    while (read(wake_reader, taken, sizeof taken) > 0) {
    }
}

namespace {

// Where neither poll() nor select() can wait, the clock alone still can: a pause lasts its
// time. A signal still cuts the sleep short (no SA_RESTART), so what it recorded is seen, though
// one that lands just before the sleep waits for its end.
WaitResult sleep_for(int milliseconds) {
    const long long deadline = monotonic_now() + milliseconds * NANOSECONDS_PER_MILLISECOND;
    for (;;) {
        const long long left = deadline - monotonic_now();
        if (left <= 0) {
            return WAIT_TIMED_OUT;
        }
        const timespec span{static_cast<time_t>(left / NANOSECONDS_PER_SECOND),
                            static_cast<long>(left % NANOSECONDS_PER_SECOND)};
        if (nanosleep(&span, nullptr) != 0 && errno != EINTR) {
            return WAIT_FAILED;
        }
        if (events_waiting()) {
            return WAIT_WOKEN;
        }
    }
}

}  // namespace

// A record not yet taken wakes the wait at once, even where its wake-up was drained. A wake-up
// whose record was taken already (it landed between the drain and the look) is drained here,
// so that it wakes no wait again.
WaitResult wait_or_wake(int file, Direction direction, int milliseconds) {
    if (events_waiting()) {
        return WAIT_WOKEN;
    }
    const WaitResult result = wait_on(file, direction, wake_reader, milliseconds);
    if (result == WAIT_FAILED && file < 0 && milliseconds != WAIT_FOREVER) {
        return sleep_for(milliseconds);
    }
    if (result == WAIT_WOKEN && !events_waiting()) {
        drain_wake_pipe();
    }
    return result;
}

long long monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * NANOSECONDS_PER_SECOND + now.tv_nsec;
}
