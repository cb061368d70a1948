#pragma once

// Sets the console up for the run: descriptors 0, 1 and 2 that are closed are opened on
// /dev/null (a closed keyboard is then the end of input, a closed screen takes and drops what
// is painted), notes the terminal as the program found it, arranges for it to come back on
// every way out (signals included), waits to be in the foreground, and enters key mode. A
// keyboard that is a terminal but cannot be set up ends the program here, before anything is
// painted.
void start_console();
