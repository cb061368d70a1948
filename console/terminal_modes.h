#pragma once

// The keyboard stays in key mode for the whole run: one key at a time, no echo, and Ctrl-C,
// Ctrl-Z and Ctrl-S/Ctrl-Q arrive as ordinary keys. The entry field echoes and edits on top of
// it. When standard input is not a terminal no mode is ever changed.

// Notes the modes the program found, arranges for them to come back on every way out (signals
// included), enters key mode, and keeps `repaint` to paint the screen again after a stop.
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

// The one teardown: gives back the modes the program found and plain attributes, for good.
// Safe to call from a signal handler and more than once.
void restore_terminal();

// The same for a stop: the terminal is given back until resume_terminal takes it again.
void suspend_terminal();

// After a continue: key mode again, unless the program is still in the background (it is
// then stopped again when it next reads) or is ending. True when the terminal is the
// program's again. Safe to call from a signal handler.
bool resume_terminal();
