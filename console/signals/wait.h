#pragma once

#include "console/terminal/file_wait.h"

// Every wait of the main flow: for a key, for the rest of a key's sequence, for a keyboard or a
// screen left non-blocking by another program, and the pauses. Each also wakes when a signal
// has recorded something (a stop, a continue, a resize), however close to the start of the wait
// the signal lands: its handler writes a byte into a pipe that every such wait watches beside
// its own file (the self-pipe). That works the same on the poll() and the select() paths, and
// needs no signal mask around a wait, which would have to leave SIGTTIN and SIGTTOU alone for a
// read from the background to stop the program rather than fail. A wait that is woken says so
// and leaves what woke it to its caller.

// Opens the pipe, once, before any handler that wakes the main flow is installed. False when
// the system has no pipe to give.
bool open_wake_pipe();

// A timer that, from a signal's record until the main flow takes it, sends a do-nothing signal
// every 20 ms, so that a write which blocked after the signal had already come is cut short
// and the write loop sees the event: a full screen never holds a stop, a continue or a resize
// back. It costs nothing while no record waits. Made once at start; where the system has no
// timer_create(), or none can be made, the program goes without it.
void start_wake_timer();

// For a signal handler: wakes the main flow at its current or next wait, and arms the timer.
// Calls write() and timer_settime() only.
void wake_main_flow();

// Takes every wake-up out of the pipe, and stops the timer; called before looking at what the
// signals recorded, so that one landing after that look wakes the next wait, and none left over
// wakes a wait for nothing.
void drain_wake_pipe();

// At most `milliseconds`, or WAIT_FOREVER; `file` -1 waits on nothing but the clock and the
// signals, for the pauses.
WaitResult wait_or_wake(int file, Direction direction, int milliseconds);

// The monotonic clock, which setting the wall clock neither moves nor stops, in nanoseconds.
long long monotonic_now();
inline constexpr long long NANOSECONDS_PER_SECOND = 1'000'000'000LL;
inline constexpr long long NANOSECONDS_PER_MILLISECOND = 1'000'000LL;
