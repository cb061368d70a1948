#pragma once

#include <cerrno>

// Every wait of the program: for a key, for the rest of a key's sequence, for a keyboard or a
// screen left non-blocking by another program, and the pauses. Each also wakes when a signal
// has asked the main flow for something (a stop, a continue, a resize), however close to the
// start of the wait the signal lands: its handler writes a byte into a pipe that every wait
// watches beside its own file (the self-pipe). That works the same on the poll() and the
// select() paths, and needs no signal mask around a wait, which would have to leave SIGTTIN and
// SIGTTOU alone for a read from the background to stop the program rather than fail.

inline constexpr int WAIT_FOREVER = -1;

enum WaitResult {
    WAIT_READY,      // a byte can be read, or at least one written, without blocking
    WAIT_TIMED_OUT,  // nothing within the time given
    WAIT_WOKEN,      // a signal came first: see to what it asked for (events.h)
    WAIT_FAILED,     // the file cannot be waited on at all: neither poll() nor select() takes it
};

// Opens the pipe, once, before any handler that wakes the main flow is installed. False when
// the system has no pipe to give.
bool open_wake_pipe();

// For a signal handler: wakes the main flow at its current or next wait. Calls write() only.
void wake_main_flow();

// Takes every wake-up out of the pipe; called before looking at what the signals recorded, so
// that one landing after that look wakes the next wait, and none left over wakes a wait for
// nothing.
void drain_wake_pipe();

// At most `milliseconds`, or WAIT_FOREVER.
WaitResult wait_readable(int file, int milliseconds);
WaitResult wait_writable(int file, int milliseconds);
// Nothing but the clock and the signals: for the pauses.
WaitResult wait_for_wake(int milliseconds);

// For the teardown, in the main flow or an ending signal's handler: the screen alone, no
// wake-up. Calls poll() and select() only.
WaitResult wait_writable_alone(int file, int milliseconds);

// The monotonic clock, which setting the wall clock neither moves nor stops, in nanoseconds.
long long monotonic_now();
inline constexpr long long NANOSECONDS_PER_SECOND = 1'000'000'000LL;
inline constexpr long long NANOSECONDS_PER_MILLISECOND = 1'000'000LL;

// The program's handlers are installed without SA_RESTART, so that a wait ends when a signal
// asks for something; every other call that a signal can cut short (open, tcgetattr,
// tcsetattr, fcntl, ioctl) is made again through this. Reads and writes of the keyboard and
// the screen have loops of their own, which see to the signal before they go on. close() is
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
