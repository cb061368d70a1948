#pragma once

// The control sequences the console writes itself, beside those of the pictures and the
// message panel (screen/ansi_control.h): the size notice, the cursor and the teardown.
inline constexpr char SEQ_PLAIN[] = "\033[0m";          // SGR 0: plain attributes
inline constexpr char SEQ_CLEAR[] = "\033[2J";          // erase the whole display
inline constexpr char SEQ_TOP_LEFT[] = "\033[1;1f";     // the cursor to row 1, column 1
inline constexpr char SEQ_HIDE_CURSOR[] = "\033[?25l";  // DECTCEM off
inline constexpr char SEQ_SHOW_CURSOR[] = "\033[?25h";  // DECTCEM on
// The cursor to row n, column 1 is ESC [n;1f (see below_the_picture in terminal.h).
