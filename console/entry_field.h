#pragma once

#include <span>

// Reads one typed line into the field, with the program's own echo and line editing. Only
// printable characters are kept, as many as the field holds beside its terminator, and only
// what is kept is shown: the echo never leaves the field. Backspace (DEL, Ctrl-H or the
// terminal's erase character), the kill character (Ctrl-U) and word erase (Ctrl-W) edit it;
// every other key is ignored, and Enter ends the line. The echo goes to the keyboard's
// terminal; with no terminal there is none. End of input ends the program.
void read_typed_line(std::span<char> field);
