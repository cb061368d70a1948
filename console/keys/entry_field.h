#pragma once

#include <cstddef>
#include <span>

// The entry field: one typed line, with the program's own echo and line editing. Only printable
// characters are kept, as many as the field holds beside its terminator, and only what is kept
// is shown: the echo never leaves the field. Backspace (DEL, Ctrl-H or the terminal's erase
// character), the kill character (Ctrl-U) and word erase (Ctrl-W) edit it; every other key is
// ignored, and Enter ends the line. The echo goes where the screen is seen (terminal.h); with
// no terminal there is none.

// Takes one key into the line, of which `stored` characters are in the field so far. True when
// the key was Enter: the line is then ended, with its terminator after the stored characters.
bool take_typed_key(std::span<char> field, std::size_t& stored, int key);

// Shows the stored characters again, after the screen was painted anew with the prompt.
void echo_typed_again(std::span<const char> field, std::size_t stored);
