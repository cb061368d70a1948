#pragma once

// The terminal's life, in one place. The keyboard stays in key mode for the whole run: one key
// at a time, no echo, and Ctrl-C, Ctrl-Z and Ctrl-S/Ctrl-Q arrive as ordinary keys; the entry
// field echoes and edits on top of it. When standard input is not a terminal no mode is ever
// changed.
//
//   untouched --enter_key_mode--> key mode --give_back_for_stop--> given back
//       |                          |    ^                               |
//       |                          |    +--enter_key_mode (continued)---+
//       +-------------+------------+------------------------------------+
//                     | tear_down, or an ending signal's tear_down_in_handler
//                     v
//                  ending (for good)
//
// The state says "key mode" from just before key mode is set until just after the modes the
// program found are back, so an ending signal that lands at any moment of a change gives them
// back.

// Notes the modes the program found and what the keyboard and the screen are. False, with
// errno, when the keyboard is a terminal whose modes cannot be read.
bool start_terminal();

// False, with errno, when the terminal refuses key mode.
bool enter_key_mode();

// Before a stop: the modes the program found, and on the screen plain attributes, a visible
// cursor and the cursor below the picture, unless the screen is someone else's by now.
void give_back_for_stop();

// True while another process group has the foreground of the keyboard's terminal or of the
// screen's: the program must not touch either then. Never true of a terminal with no
// foreground to tell (not the program's own, or hung up). Calls tcgetpgrp and getpgrp only.
bool in_background();

// The screen holds something the program painted, which whatever is written after the end
// must not land inside.
void note_screen_painted();
bool screen_painted();

// Whether standard output was a terminal at start.
bool screen_is_terminal();

// Where the one teardown leaves the cursor: on a fresh line below the picture (after a stop,
// a signal or the end of input), on the next line (after a message that stands on a line of
// its own), or where it is (on a screen the program has just cleared). Before anything is
// written at all, nothing is written at the end either.
enum CursorAtEnd { CURSOR_BELOW_PICTURE, CURSOR_ON_NEXT_LINE, CURSOR_WHERE_IT_IS, NOTHING_WRITTEN };

// The one teardown, for good: the modes the program found first (that needs no output to get
// through), then plain attributes and a visible cursor, and the cursor as asked. The words are
// written only if the screen takes them within a moment: a screen that has stopped reading
// cannot keep the program from ending. False, with errno, when the terminal refused its modes.
bool tear_down(CursorAtEnd where);

// The same from an ending signal's handler: the cursor below the picture, by the last size the
// main flow read. Calls tcsetattr, tcgetpgrp, getpgrp, sigprocmask, poll, select and write only.
void tear_down_in_handler();

// The bytes that put the cursor on a fresh line below the picture: ESC [rows;1f and a line end,
// the bottom row, scrolled up so it is empty.
struct BelowPicture {
    char bytes[16];
    unsigned length;
};
BelowPicture below_the_picture(int rows);

// The terminal's own editing characters, for the entry field; NO_EDITING_KEY where the
// terminal has none. Without a terminal: DEL, Ctrl-U and Ctrl-W.
inline constexpr int NO_EDITING_KEY = -1;
struct EditingKeys {
    int erase;
    int kill;
    int word_erase;
};
EditingKeys editing_keys();

// Where the entry field's echo goes: the terminal the keys come from, or -1 with no terminal.
int echo_file();
