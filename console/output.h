#pragma once

#include <cstddef>

// Screen output. Everything is written at once, without buffering, so whatever the program has
// written is on the screen before it next waits for a key or a line.

void put_char(unsigned char byte);
void put_text(const char* text);

// Only the "%d" conversion is used.
void put_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes every byte to standard output (see write_all).
void write_output(const char* bytes, std::size_t count);

// Writes every byte to the file, going on after interrupted and partial writes and waiting for
// room on a file that was left non-blocking; a stop that comes meanwhile is taken between two
// bytes. A write that fails for good (a hung-up terminal, a closed pipe) gives the terminal
// back and ends the program with a failure status.
void write_all(int file, const char* bytes, std::size_t count);
