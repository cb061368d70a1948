#pragma once

// Waiting on the keyboard or the screen until it is ready, for the few places that cannot
// simply block in a read or a write: the rest of a key's sequence, a keyboard or screen left
// non-blocking by another program, and the last words of the teardown.

inline constexpr int WAIT_FOREVER = -1;

enum WaitResult {
    WAIT_READY,        // a byte can be read, or at least one written, without blocking
    WAIT_TIMED_OUT,    // nothing within the time given
    WAIT_INTERRUPTED,  // a signal came first
};

// At most `milliseconds`, or WAIT_FOREVER. Safe to call from a signal handler.
WaitResult wait_readable(int file, int milliseconds);
WaitResult wait_writable(int file, int milliseconds);
