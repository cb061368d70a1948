#pragma once

#include <cstdlib>

// The ordinary end: writes out the standard output stream, gives the terminal back as it was
// found, and ends the process. A picture that cannot be shown ends it with EXIT_FAILURE, so
// that whoever started the program can tell.
[[noreturn]] void end_program(int status = EXIT_SUCCESS);

// The same after the farewell, which leaves the screen cleared: the cursor stays where it is.
[[noreturn]] void end_program_on_cleared_screen();

// The end when the screen can no longer be written to: gives the terminal back and ends the
// process with a failure status.
[[noreturn]] void end_on_lost_output();
