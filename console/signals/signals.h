#pragma once

// Signals. The handlers of a stop, a continue and a resize only record what came, in the order
// it came, and wake the main flow's wait; the main flow acts on the record at one place (its
// event loop). Every signal that would end the program restores the terminal in its handler,
// since the main flow may never run again, and then ends the program by its default action: a
// second ending signal is held until the modes are back, and may then end it at once, during
// the clean-up of the screen. A stop or an ending signal that the parent ignored stays ignored;
// a continue and a resize are caught whatever the parent left, since a continue continues the
// process and a resize changes the screen either way. Every signal caught is let through even
// where the parent left it blocked. SIGPIPE is ignored: a closed pipe shows as a failed write.
void catch_signals();

// Where a signal came among those recorded. The numbers wrap.
using SignalCount = unsigned int;

// What the signals recorded since the last look; each is taken once. A stop that a continue
// came after is no longer asked for: the continue ended it.
struct Events {
    int stop;                 // the stop signal to take, or 0
    SignalCount stop_number;  // where that stop came among the signals, for stop_by
    bool continued;           // a continue came
    bool resized;             // the screen's size changed
};
Events take_events();

// Whether anything has come that take_events has not taken yet: loads only, for a check
// between two characters of a picture.
bool events_waiting();

// Stops the program, with the rest of its process group, by the signal's default action,
// whatever its handler, unless a continue that came after signal number `since` has ended the
// stop already; back here once it is continued, with that continue taken. Only a continue that
// lands inside the system's own stop call is lost, which discards it. False when the stop was
// discarded (an orphaned process group cannot stop) and no continue came.
bool stop_by(int signal_number, SignalCount since);

// Stops, as touching the terminal from the background would (SIGTTOU), until the program's
// process group has the foreground. False when it can never have it: it is in the background
// of an orphaned process group, whose stops the system discards.
bool wait_for_the_foreground();

// Every ending signal held, for an end under way in the main flow: the modes and the screen's
// clean-up go out whole.
void hold_ending_signals();

// And then let through again: one that came meanwhile ends the program at once, as itself.
void let_ending_signals_through();

// Output marks the screen as standing, or perhaps standing, inside a sequence or a character:
// an ending signal then leaves the screen's clean-up to the main flow, which finishes that unit
// first, so that the terminal's parser takes the clean-up from its ground.
void note_screen_unit_open(bool open);

// The ending signal that came while the screen stood inside a unit; 0 while none has.
int deferred_ending();

// Ends the program by that signal, as its handler would have.
[[noreturn]] void end_by_deferred_signal();
