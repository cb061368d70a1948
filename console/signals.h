#pragma once

// Signals. Every signal that would end the program gives the terminal back first and then
// ends it the same way; a stop gives the terminal back, and the continue takes it again and
// has the screen painted anew. Signals that were ignored when the program started stay
// ignored.
void catch_signals(void (*repaint)());

// After a continue, once: paints the screen again and says so. Called wherever the program
// waits, outside any signal handler.
bool repaint_if_continued();
