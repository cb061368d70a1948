#include "console/wait.h"

#include <poll.h>
#include <sys/select.h>
#include <cerrno>

namespace {

WaitResult from_count(int ready) {
    if (ready > 0) {
        return WAIT_READY;
    }
    if (ready == 0) {
        return WAIT_TIMED_OUT;
    }
    return errno == EINTR ? WAIT_INTERRUPTED : WAIT_READY;  // the read or write tells what failed
}

// select() waits on terminals everywhere, but only on descriptors below FD_SETSIZE.
WaitResult select_for(int file, bool for_reading, int milliseconds) {
    if (file < 0 || file >= FD_SETSIZE) {
        return WAIT_READY;
    }
    fd_set watched;
    FD_ZERO(&watched);
    FD_SET(file, &watched);
    timeval limit{};
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = static_cast<suseconds_t>(milliseconds % 1000) * 1000;
    return from_count(select(file + 1, for_reading ? &watched : nullptr,
                             for_reading ? nullptr : &watched, nullptr,
                             milliseconds == WAIT_FOREVER ? nullptr : &limit));
}

// Some systems' poll() does not wait on devices and answers POLLNVAL for a terminal at once;
// select() then waits instead. Deciding on that answer, rather than always using select(),
// keeps one system call per wait where poll() works, and needs no knowledge of which systems
// those are. Where POLLNVAL means a closed descriptor, select() fails too and the read or
// write that follows tells what is wrong.
WaitResult wait_for(int file, short events, int milliseconds) {
    pollfd watched{file, events, 0};
    const int ready = poll(&watched, 1, milliseconds);
    if (ready > 0 && (watched.revents & POLLNVAL) != 0) {
        return select_for(file, events == POLLIN, milliseconds);
    }
    return from_count(ready);
}

}  // namespace

WaitResult wait_readable(int file, int milliseconds) {
    return wait_for(file, POLLIN, milliseconds);
}

WaitResult wait_writable(int file, int milliseconds) {
    return wait_for(file, POLLOUT, milliseconds);
}
