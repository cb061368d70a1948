#pragma once

#include <cstdlib>

// The ordinary ends: each writes out the standard output stream, gives the terminal back as it
// was found (see end_process), and ends the process.

// The end of input, or any end that leaves the picture on the screen: the cursor on a line of
// its own below it.
[[noreturn]] void end_program(int status = EXIT_SUCCESS);

// After the farewell or a quit at the size notice, which leave the screen cleared: the cursor
// stays where it is.
[[noreturn]] void end_program_on_cleared_screen();

// A failure that cannot be carried on from (a picture that cannot be shown): the message through
// the standard output stream, on a line of its own and in sight, below the picture where one is
// on the screen; then the end with EXIT_FAILURE.
[[noreturn]] void end_with_message(const char* message);

// A keyboard that is a terminal but cannot be set up: says so on standard error, in one line
// with the reason in errno, and ends with EXIT_FAILURE, the terminal as it was.
[[noreturn]] void end_at_start(const char* what);
