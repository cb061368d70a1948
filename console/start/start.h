#pragma once

// Sets the console up for the run: descriptors 0, 1 and 2 that are closed are opened on
// /dev/null (a closed keyboard is then the end of input, a closed screen takes and drops what
// is painted), notes the terminal as the program found it, arranges for it to come back on
// every way out (signals included), waits to be in the foreground, and enters key mode. A
// keyboard that is a terminal but cannot be set up ends the program here, before anything is
// painted.
void start_console();

// For a process group that lost the foreground with no stop to say so (the shell took the
// terminal back when the script that started the program ended), and after a stop or a
// continue. In the background the program stops until it has the foreground again, with the
// terminal restored meanwhile, then enters key mode: true when it stopped. In the background of
// an orphaned group, which can never have the terminal again, it ends as a start there does:
// the modes restored if they are still the program's own, one line on standard error, status 1.
bool stop_while_in_background();
