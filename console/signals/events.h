#pragma once

// What the main flow does with what the signals recorded, at each of its waits. A stop gives the
// terminal back, stops the program and, once it is continued, takes the terminal again; a
// continue takes it again too (a stop the program could not catch left it as it was).
// Continued in the background, the program stops again at once, as touching the terminal from
// there would stop it, and waits to be brought back.
//
// Each of these and a resize lose the screen: it no longer shows what the program painted. From
// then until the screen is taken back for a repaint, output is dropped: a paint cut short is
// given up rather than finished over a screen that has changed, and every wait returns at
// once to say so.

// Sees to whatever the signals recorded, after a wait was woken. True when the screen is lost.
bool see_to_signals();

// Whether the screen has been lost since it was last taken back.
bool screen_lost();

// When it was first lost since then, on the monotonic clock. Meaningful while it is lost.
long long screen_lost_at();

// Whether a paint under way should be given up: the screen is lost, or a signal has come that
// the next wait will see to (a stop, a continue or a resize), after which the screen is painted
// anew anyway. Loads only, for a check between two bytes of a picture.
bool paint_cut_short();

// The screen is about to be painted anew: output goes out again.
void take_screen_back();

// The pauses' wait: true once the deadline on the monotonic clock has passed, false as soon as
// the screen is lost (at once if it is lost already). Keys pressed meanwhile stay queued.
bool pause_until(long long deadline);
