#pragma once

#include "console/terminal/sequences.h"

// The terminal's modes, its foreground and its clean-up. The keyboard stays in raw mode for the
// whole run (one key at a time, no echo, Ctrl-C, Ctrl-Z and Ctrl-S/Ctrl-Q as ordinary keys); the
// entry field echoes and edits on top of it. A keyboard that is no terminal is never set.
//
//   untouched --enter_key_mode--> key mode --restore_terminal_for_stop--> restored
//       |                          |    ^                                |
//       |                          |    +--enter_key_mode (continued)----+
//       +-------------+------------+-------------------------------------+
//                     | tear_down, or an ending signal's handler
//                     v
//                  torn down (for good)
//
// The screen is standard output. A pipe there with the keyboard a terminal (`| cat`, `| tee log`)
// is taken to end on the keyboard's terminal.

// Saves the terminal's modes and notes what the keyboard and the screen are. False, with errno,
// when the keyboard is a terminal whose modes cannot be read.
bool start_terminal();

// False, with errno, when the terminal refuses key mode; false too in the background.
bool enter_key_mode();

// Before a stop: the saved modes restored, and on the screen plain attributes, a visible cursor
// and the cursor below the picture, unless the terminal is someone else's by now.
void restore_terminal_for_stop();

// True while another process group has the foreground of the keyboard's terminal or of the
// screen's: the program must not touch either then. Never true of a terminal with no
// foreground to tell (not the program's own, or hung up). Calls tcgetpgrp and getpgrp only.
bool in_background();

// The screen holds something the program painted, which whatever is written after the end
// must not land inside.
void note_screen_painted();
bool screen_painted();

// The screen is about to be cleared for the end: from here nothing painted is given up, and an
// ending signal leaves it cleared with the cursor at the top left, as the end it cuts short
// would have.
void note_screen_cleared_for_end();

// Whether the end is under way: the screen is being cleared for it, or the teardown has begun.
bool ending_under_way();

// Whether standard output was a terminal at start.
bool screen_is_terminal();

// Where the teardown leaves the cursor: on a fresh line below the picture (after a stop, a
// signal or the end of input), on the next line (after a message that stands on a line of its
// own), or where it is (on a screen the program has just cleared).
enum CursorAtEnd { CURSOR_BELOW_PICTURE, CURSOR_ON_NEXT_LINE, CURSOR_WHERE_IT_IS };

// The clean-up, once: the saved modes first, with what the keyboard still holds for the program
// discarded (that needs no output to get through), then plain attributes, a visible cursor, and
// the cursor as asked. These sequences are written only if the screen takes them within a
// moment: a screen that has stopped reading cannot keep the program from ending.
// `restore_screen` false leaves the screen alone (an end before anything was written). False,
// with errno, when the terminal refused its modes. Any later teardown does nothing.
bool tear_down(CursorAtEnd where, bool restore_screen);

// The same in two halves for an ending signal's handler, by the last size the main flow read:
// the modes (false, doing nothing, once a teardown has begun), then the screen. Call
// tcgetpgrp, getpgrp, tcgetattr, tcsetattr, tcflush, sigemptyset, sigaddset, sigprocmask, poll,
// select and write only, and, through a pipe, ioctl(FIONREAD) to see whether the pipe was read.
bool restore_modes_in_handler();
void restore_screen_in_handler();

// Adds the bytes that put the cursor on a fresh line below the picture: ESC [rows;1f and a line
// end, the bottom row, scrolled up so it is empty. Without a height, the usual 24 rows.
void append_below_the_picture(Composed& composed, int rows);

// The terminal's own editing characters, for the entry field; NO_EDITING_KEY where the
// terminal has none. Without a terminal: DEL, Ctrl-U and Ctrl-W.
inline constexpr int NO_EDITING_KEY = -1;
struct EditingKeys {
    int erase;
    int kill;
    int word_erase;
};
EditingKeys editing_keys();

// Where the entry field's echo goes: the keyboard's terminal, as the terminal's own echo would,
// even where the screen is a file; into the screen's pipe where that ends on the keyboard's
// terminal, behind what was painted; -1 where the keyboard is no terminal.
int echo_file();
