#pragma once

#include "console/terminal/terminal.h"

// The one way the program ends itself: every ending signal held, so that nothing cuts the end
// short, then the teardown (terminal.h) and the end of the process with the status, or by an
// ending signal that came meanwhile, once the teardown is done. A terminal
// that refuses its modes back is said so on standard error, and the status is EXIT_FAILURE.
[[noreturn]] void end_process(CursorAtEnd where, int status);

// The same before anything was written: the modes alone, and nothing on the screen.
[[noreturn]] void end_process_unseen(int status);

// One line on standard error: "comfort-advisor: ", what failed, and the reason in `error`.
void complain(const char* what, int error);

// Text on standard error, as it stands.
void write_error(const char* text);
