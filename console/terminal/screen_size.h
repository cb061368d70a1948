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
