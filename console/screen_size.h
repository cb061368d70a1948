#pragma once

// The size of the terminal standard output is on: rows and columns, both 0 where it has no
// size to tell (no terminal, or a terminal nobody has given a size).
struct ScreenSize {
    int rows;
    int columns;
};
// Safe to call from a signal handler.
ScreenSize screen_size();

// The pictures' size, which the screen must have at least.
inline constexpr int PICTURE_ROWS = 24;
inline constexpr int PICTURE_COLUMNS = 80;

// False only for a terminal known to be smaller than the pictures.
bool screen_fits(ScreenSize size);
