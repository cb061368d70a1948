#pragma once

#include <cerrno>

// Waiting on one file, and on a second one to be woken by (the signals' wake-up pipe), with
// poll() where it waits on the file and select() where it does not: some systems' poll()
// answers POLLNVAL for a terminal at once. Nothing here acts on what woke the wait.

inline constexpr int WAIT_FOREVER = -1;

enum WaitResult {
    WAIT_READY,      // a byte can be read, or at least one written, without blocking
    WAIT_TIMED_OUT,  // nothing within the time given
    WAIT_WOKEN,      // the waker became readable first, or a signal cut the wait short
    WAIT_FAILED,     // the file cannot be waited on at all: neither poll() nor select() takes it
};

enum Direction { FOR_READING, FOR_WRITING };

// At most `milliseconds`, or WAIT_FOREVER. `file` or `waker` may be -1 for none. Calls poll()
// and select() only, so a signal handler may use it.
WaitResult wait_on(int file, Direction direction, int waker, int milliseconds);

// The program's handlers are installed without SA_RESTART, so that a wait ends when a signal
// comes; every other call that a signal can cut short (open, tcgetattr, tcsetattr, fcntl,
// ioctl) is made again through this. close() is never made again: on Linux the descriptor is
// gone even when it reports EINTR.
template <typename Call>
auto retried(Call call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) {
            return result;
        }
    }
}
