#pragma once

// The size of the terminal standard output is on: rows and columns, both 0 where it has no
// size to tell (no terminal, or a terminal nobody has given a size). For the main flow only
// (it asks the terminal with ioctl).
struct ScreenSize {
    int rows;
    int columns;
};
ScreenSize screen_size();

// The rows of the keyboard's terminal, 0 where it tells none: where a pipe between them hides the
// screen's own size.
int keyboard_rows();

// The rows of the size the main flow read last, 0 before it read any. Safe in a signal handler.
int last_known_rows();

// The pictures' size, which the screen must have at least.
inline constexpr int PICTURE_ROWS = 24;
inline constexpr int PICTURE_COLUMNS = 80;

// False only for a terminal known to be smaller than the pictures. A terminal that tells only
// one of its dimensions is of unknown size.
bool screen_fits(ScreenSize size);
