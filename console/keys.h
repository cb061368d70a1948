#pragma once

// One key: a byte as the keyboard sends it, a UTF-8 character (its first byte comes back, with
// none of the others left over), or a key that sends a whole escape sequence (a cursor or
// function key, with or without a modifier, Alt with a key, a mouse report), a string the
// terminal sends by itself (a reply to a query, a report), or a lone Esc, which all come back as
// ESC (27) with none of their bytes left over; so do their 8-bit forms (CSI as 0x9B, SS3 as 0x8F,
// and the others), where the byte is no part of a UTF-8 character. Ctrl-C comes back as 3,
// Ctrl-Z as 26. End of input ends the program.

inline constexpr int KEY_ESCAPE = 27;
inline constexpr int KEY_CTRL_C = 3;

// Returned by next_key, instead of a key, once the screen has been painted again after a stop,
// a continue or a resize.
inline constexpr int KEY_SCREEN_REPAINTED = 256;

// Returned by key_or_interruption, instead of a key, when a signal came while it waited for the
// key's first byte; what the signal asked for has been seen to, and a repaint may be due.
inline constexpr int KEY_INTERRUPTED = 257;

int next_key();

// Waits for one key as next_key does, but a signal that comes while it waits for the key's first
// byte ends the wait with KEY_INTERRUPTED, for the caller to see to; it never paints the screen
// again itself.
int key_or_interruption();

// Waits for one key, without echo and without Enter, and returns its code (0 to 255).
int read_key();
