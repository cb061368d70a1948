#pragma once

#include <span>

// Waits for one key, without echo and without Enter, and returns its code (0 to 255).
// Ctrl-C comes back as 3. End of input ends the program.
int read_key();

// Reads one line with the terminal's echo and line editing. The line end is not stored and
// carriage returns are dropped; what does not fit the field (keeping room for the terminator)
// is read and dropped, so it is never taken as a later key or line. End of input ends the
// program.
void read_typed_line(std::span<char> field);
