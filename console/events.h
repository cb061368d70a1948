#pragma once

// What the main flow does with what the signals recorded, at each wait and between two bytes
// of a paint. A stop gives the terminal back, stops the program and, once it is continued,
// takes the terminal again; a continue takes it again too (a stop the program could not catch
// left it as it was); and each of these and a resize make a repaint due. Continued in the
// background, the program stops again at once, as touching the terminal from there would stop
// it, and waits to be brought back.

// Keeps the function that paints the screen again.
void set_repaint(void (*repaint)());

// Acts on whatever the signals recorded; nothing when they recorded nothing.
void act_on_signals();

// The same, but only a load of the signals' records when there is nothing: for every write.
void act_on_signals_if_any();

// True once after each stop, continue or resize, for a wait that paints for itself.
bool take_repaint_due();

// After a stop, a continue or a resize, once: paints the screen again and says so.
bool repaint_if_due();

// When the screen stopped being the one the program painted (its first stop, continue or
// resize since), on the monotonic clock. Meaningful while a repaint is due.
long long screen_lost_at();
