#pragma once

// Signals. The handlers of a stop, a continue and a resize only record what came, in the order
// it came, and wake the main flow, which sees to it at its next wait (events.h). Every signal
// that would end the program gives the terminal back in its handler, since the main flow may
// never run again, and then ends the program the same way: the found modes are back before any
// second ending signal can end it, which may then end it at once, during the last words.
// Signals that were ignored when the program started stay ignored. SIGPIPE is ignored: a
// closed pipe shows as a failed write.
void catch_signals();

// What the signals asked for since the last call; each is taken once. A stop that a continue
// came after is no longer asked for: the continue ended it.
struct Signalled {
    int stop;         // the stop signal to take, or 0
    int stop_number;  // where that stop came among the signals (see signals_so_far)
    bool continued;   // a continue came
    bool resized;     // the screen's size changed
};
Signalled take_signalled();

// Whether anything has come that take_signalled has not taken yet: loads only.
bool anything_signalled();

// How many stops, continues and resizes have come so far: a stop the program makes itself is
// ended by any continue that comes after this.
int signals_so_far();

// Stops the program, with the rest of its process group, by the signal's default action,
// whatever its handler, unless a continue that came after signal number `since` has ended the
// stop already; back here once it is continued. A continue that lands at any moment ends the
// stop: none is lost. False when the stop was discarded (an orphaned process group cannot
// stop) and no continue came.
bool stop_by(int signal_number, int since);

// Stops, as touching the terminal from the background would (SIGTTOU), until the program's
// process group has the foreground again. False when such a stop was discarded (an orphaned
// process group), and the program is still in the background.
bool wait_for_the_foreground();

// Every ending signal held, for an end under way in the main flow: the modes and the last words
// go out whole.
void hold_ending_signals();

// And then let through again: one that came meanwhile ends the program at once, as itself.
void let_ending_signals_through();
