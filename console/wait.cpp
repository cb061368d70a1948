#include "console/wait.h"

#include <poll.h>
#include <cerrno>

namespace {

WaitResult wait_for(int file, short events, int milliseconds) {
    pollfd watched{file, events, 0};
    const int ready = poll(&watched, 1, milliseconds);
    if (ready > 0) {
        return WAIT_READY;
    }
    if (ready == 0) {
        return WAIT_TIMED_OUT;
    }
    return errno == EINTR ? WAIT_INTERRUPTED : WAIT_READY;  // the read or write tells what failed
}

}  // namespace

WaitResult wait_readable(int file, int milliseconds) {
    return wait_for(file, POLLIN, milliseconds);
}

WaitResult wait_writable(int file, int milliseconds) {
    return wait_for(file, POLLOUT, milliseconds);
}
