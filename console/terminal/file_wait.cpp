#include "console/terminal/file_wait.h"

#include <poll.h>
#include <sys/select.h>

namespace {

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

// select() waits on terminals everywhere, but only on descriptors below FD_SETSIZE: beyond
// that there is no wait to be had, and saying so keeps a non-blocking file from being tried
// again and again.
WaitResult select_for(int file, Direction direction, int waker, int milliseconds) {
    if (file >= FD_SETSIZE || waker >= FD_SETSIZE) {
        return WAIT_FAILED;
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

}  // namespace

// Deciding on poll()'s answer, rather than always using select(), keeps one system call per
// wait where poll() works, and needs no knowledge of which systems those are. A poll() that
// fails outright is given select() too. Where POLLNVAL means a closed descriptor, select()
// fails as well and the read or write that follows tells what is wrong.
WaitResult wait_on(int file, Direction direction, int waker, int milliseconds) {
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
