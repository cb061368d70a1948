#pragma once

#include <cerrno>

// The program's handlers are installed without SA_RESTART, so that a wait ends when a signal
// asks for something; every other call that a signal can cut short (open, tcgetattr,
// tcsetattr, fcntl, ioctl) is made again through this. Reads and writes of the keyboard and
// the screen have loops of their own, which act on the signal before they go on. close() is
// never made again: on Linux the descriptor is gone even when it reports EINTR.
template <typename Call>
auto retried(Call call) {
    for (;;) {
        const auto result = call();
        if (result != -1 || errno != EINTR) {
            return result;
        }
    }
}
