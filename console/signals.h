#pragma once

// Signals. The handlers of a stop, a continue and a resize only record what came and wake the
// main flow, which acts on it at its next wait or between two bytes of a paint (events.h).
// Every signal that would end the program gives the terminal back in its handler, since the
// main flow may never run again, and then ends the program the same way; a second one while
// that is under way ends it at once. Signals that were ignored when the program started stay
// ignored. SIGPIPE is ignored: a closed pipe shows as a failed write.
void catch_signals();

// What the signals asked for since the last call; each is taken once.
struct Signalled {
    int stop;        // the stop signal to take, or 0
    bool continued;  // a continue came
    bool resized;    // the screen's size changed
};
Signalled take_signalled();

// Whether anything is recorded, without taking it: loads only.
bool anything_signalled();

// Stops the program, with the rest of its process group, by the signal's default action,
// whatever its handler; back here once it is continued. False when the stop was discarded (an
// orphaned process group cannot stop).
bool stop_by(int signal_number);
