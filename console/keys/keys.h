#pragma once

// One key: a byte as the keyboard sends it, a UTF-8 character (its first byte comes back, with
// none of the others left over), or a key that sends a whole escape sequence (a cursor or
// function key, with or without a modifier, Alt with a key, a mouse report), a string the
// terminal sends by itself (a reply to a query, a report), or a lone Esc, which all come back as
// ESC (27) with none of their bytes left over; so do their 8-bit forms (CSI as 0x9B, SS3 as 0x8F,
// and the others), where the byte is no part of a UTF-8 character. Ctrl-C comes back as 3,
// Ctrl-Z as 26. End of input ends the program.
//
// The wait for a key says instead when a signal recorded something first (a stop, a continue
// or a resize), also while the rest of a key's sequence is awaited: the caller acts on it and
// waits again, and a key cut across so goes on where it stood, one key still, with what was left
// of its wait.

inline constexpr int KEY_ESCAPE = 27;
inline constexpr int KEY_CTRL_C = 3;

// Returned instead of a key when a signal recorded something before the key was whole, or when
// the keyboard cannot be read from the background. A key that is already in (the byte that
// ended the last one) comes first.
inline constexpr int KEY_EVENT = 256;

// Waits for one key, without echo and without Enter, and returns its code (0 to 255), or
// KEY_EVENT. The end of input ends the program.
int wait_for_key();
