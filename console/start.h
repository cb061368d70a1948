#pragma once

// Sets the console up for the run: notes the terminal as the program found it, arranges for it
// to come back on every way out (signals included), waits to be in the foreground, and enters
// key mode. `repaint` paints the screen again after a stop, a continue or a resize. A keyboard
// that is a terminal but cannot be set up ends the program here, before anything is painted.
void start_console(void (*repaint)());
