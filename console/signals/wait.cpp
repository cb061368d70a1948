#include "console/signals/wait.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <unistd.h>
#include <cerrno>
#include <ctime>

namespace {

int wake_reader = -1;
int wake_writer = -1;

enum Direction { FOR_READING, FOR_WRITING };

WaitResult from_count(int ready) {
    if (ready > 0) {
        return WAIT_READY;
    }
    if (ready == 0) {
        return WAIT_TIMED_OUT;
    }
    return errno == EINTR ? WAIT_WOKEN : WAIT_FAILED;
}

timeval as_timeval(int milliseconds) {
    timeval limit{};
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
    return limit;
}

// select() waits on terminals everywhere, but only on descriptors below FD_SETSIZE.
WaitResult select_for(int file, Direction direction, int waker, int milliseconds) {
    if (file >= FD_SETSIZE || waker >= FD_SETSIZE) {
        return WAIT_READY;
    }
    fd_set readable;
    fd_set writable;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    int highest = -1;
    if (file >= 0) {
        FD_SET(file, direction == FOR_READING ? &readable : &writable);
        highest = file;
    }
    if (waker >= 0) {
        FD_SET(waker, &readable);
        highest = waker > highest ? waker : highest;
    }
    timeval limit = as_timeval(milliseconds);
    const int ready = select(highest + 1, &readable, &writable, nullptr,
                             milliseconds == WAIT_FOREVER ? nullptr : &limit);
    if (ready > 0 && waker >= 0 && FD_ISSET(waker, &readable)) {
        return WAIT_WOKEN;
    }
    return from_count(ready);
}

// Some systems' poll() does not wait on devices and answers POLLNVAL for a terminal at once;
// select() then waits instead. Deciding on that answer, rather than always using select(),
// keeps one system call per wait where poll() works, and needs no knowledge of which systems
// those are. A poll() that fails outright is given select() too. Where POLLNVAL means a closed
// descriptor, select() fails as well and the read or write that follows tells what is wrong.
WaitResult wait_for(int file, Direction direction, int waker, int milliseconds) {
    pollfd watched[2];
    nfds_t count = 0;
    if (file >= 0) {
        watched[count++] = {file, static_cast<short>(direction == FOR_READING ? POLLIN : POLLOUT),
                            0};
    }
    if (waker >= 0) {
        watched[count++] = {waker, POLLIN, 0};
    }
    const int ready = poll(watched, count, milliseconds);
    if (ready < 0 && errno != EINTR) {
        return select_for(file, direction, waker, milliseconds);
    }
    if (ready > 0) {
        for (nfds_t index = 0; index < count; ++index) {
            if ((watched[index].revents & POLLNVAL) != 0) {
                return select_for(file, direction, waker, milliseconds);
            }
        }
        if (waker >= 0 && watched[count - 1].revents != 0) {
            return WAIT_WOKEN;
        }
    }
    return from_count(ready);
}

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
    // is empty. Kept from the programs a picture could name, had it any.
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

WaitResult wait_readable(int file, int milliseconds) {
    return wait_for(file, FOR_READING, wake_reader, milliseconds);
}

WaitResult wait_writable(int file, int milliseconds) {
    return wait_for(file, FOR_WRITING, wake_reader, milliseconds);
}

WaitResult wait_for_wake(int milliseconds) {
    return wait_for(-1, FOR_READING, wake_reader, milliseconds);
}

WaitResult wait_writable_alone(int file, int milliseconds) {
    return wait_for(file, FOR_WRITING, -1, milliseconds);
}

long long monotonic_now() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * NANOSECONDS_PER_SECOND + now.tv_nsec;
}
