#pragma once

// The keyboard has two modes while the program runs: key mode (one key at a time, no echo,
// Ctrl-C and Ctrl-S/Ctrl-Q arrive as ordinary keys) and line mode (the terminal's own echo and
// line editing, for one typed line). Neither switch discards typed-ahead input. When standard
// input is not a terminal no mode is ever changed.

// Notes the modes the program found, arranges for them to come back on every way out (signals
// included) and enters key mode.
void start_console();

void enter_key_mode();
void enter_line_mode();

// Gives back the modes the program found and plain attributes. Safe to call from a signal
// handler and more than once.
void restore_terminal();
