#pragma once

#include <ctime>

// Signals. Every signal that would end the program gives the terminal back first and then
// ends it the same way; a second one while that is under way ends it at once. A stop gives
// the terminal back; the continue takes it again and has the screen painted anew, but only in
// the foreground: continued in the background the program stops again at once, as touching
// the terminal from there would stop it, and waits to be brought back. A resize has the
// screen painted anew too. Signals that were ignored when the program started stay ignored.
void catch_signals(void (*repaint)());

// After a continue or a resize, once: paints the screen again and says so. Called wherever
// the program waits, outside any signal handler.
bool repaint_if_continued();

// The same without the painting, for a wait that paints for itself: true once after each
// continue or resize.
bool take_repaint_due();

// When the screen stopped being the one the program painted (a stop, a resize), for a pause
// that must not be eaten by it. Meaningful while a repaint is due.
timespec screen_lost_at();
