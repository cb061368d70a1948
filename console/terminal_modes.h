#pragma once

// The keyboard stays in key mode for the whole run: one key at a time, no echo, and Ctrl-C,
// Ctrl-Z and Ctrl-S/Ctrl-Q arrive as ordinary keys. The entry field echoes and edits on top of
// it. When standard input is not a terminal no mode is ever changed.

// Notes the modes the program found, arranges for them to come back on every way out (signals
// included), enters key mode, and keeps `repaint` to paint the screen again after a stop or a
// resize.
void start_console(void (*repaint)());

void enter_key_mode();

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

// True while another process group has the keyboard's terminal: the program must not touch it
// then. Never true without a terminal. Safe to call from a signal handler.
bool in_background();

// The one teardown, for good: the modes the program found first (that needs no output to get
// through), then plain attributes and a visible cursor, and on a terminal the cursor on a line
// of its own at the bottom, so that whatever is written next does not land inside a picture.
// The words are written only if the screen takes them without waiting: a screen that has
// stopped reading cannot keep the program from ending. Safe to call from a signal handler and
// more than once.
void restore_terminal();

// The same where the program has just cleared the screen itself: the cursor stays where it is.
void restore_terminal_on_cleared_screen();

// The same for a stop: the terminal is given back until resume_terminal takes it again.
void suspend_terminal();

// After a continue: key mode again, unless the program is in the background or is ending.
// True when the terminal is the program's again. Safe to call from a signal handler.
bool resume_terminal();
