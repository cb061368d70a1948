#include "console/signals/wait.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <ctime>

#include "console/signals/signals.h"

namespace {

int wake_reader = -1;
int wake_writer = -1;

#if COMFORT_HAVE_TIMER_CREATE
// A signal whose default action is to ignore it and that nobody sends a terminal program: its
// handler does nothing, and only cuts short the call it lands in.
constexpr int WAKE_TIMER_SIGNAL = SIGURG;
constexpr long WAKE_TIMER_NANOSECONDS = 20 * NANOSECONDS_PER_MILLISECOND;

timer_t wake_timer{};
volatile sig_atomic_t have_wake_timer = 0;
// Set by the handler that arms the timer, cleared once it is stopped: one that is armed already
// is left as it is, so that a storm of signals does not keep putting its first tick off. A
// signal that lands while the timer is being stopped is taken by the look at the record that
// follows, or ends the wait it interrupts.
volatile sig_atomic_t waking = 0;

void on_wake_timer(int) {}

// Calls timer_settime only, which is async-signal-safe.
void keep_waking() {
    if (have_wake_timer == 0 || waking != 0) {
        return;
    }
    waking = 1;
    itimerspec every{};
    every.it_value.tv_nsec = WAKE_TIMER_NANOSECONDS;
    every.it_interval.tv_nsec = WAKE_TIMER_NANOSECONDS;
    (void)timer_settime(wake_timer, 0, &every, nullptr);
}

void stop_waking() {
    if (waking != 0) {
        const itimerspec never{};
        (void)timer_settime(wake_timer, 0, &never, nullptr);
        waking = 0;
    }
}
#else
void keep_waking() {}
void stop_waking() {}
#endif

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

void start_wake_timer() {
#if COMFORT_HAVE_TIMER_CREATE
    // Its handler's mask, which holds only the signal itself, is also the set to let through,
    // in case whoever started the program left it blocked.
    static struct sigaction action;
    action.sa_handler = on_wake_timer;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, WAKE_TIMER_SIGNAL);
    action.sa_flags = 0;  // no SA_RESTART: the point is to cut a blocked write short
    static sigevent event;
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = WAKE_TIMER_SIGNAL;
    if (sigaction(WAKE_TIMER_SIGNAL, &action, nullptr) == 0 &&
        sigprocmask(SIG_UNBLOCK, &action.sa_mask, nullptr) == 0 &&
        timer_create(CLOCK_MONOTONIC, &event, &wake_timer) == 0) {
        have_wake_timer = 1;
    }
#endif
}

void wake_main_flow() {
    if (wake_writer >= 0) {
        const char wake = 1;
        // A full pipe is awake already, so a write that fails changes nothing.
        const ssize_t written = write(wake_writer, &wake, 1);
        (void)written;
    }
    keep_waking();
}

void drain_wake_pipe() {
    // Stopped first: a signal that lands after this arms it again.
    stop_waking();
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
