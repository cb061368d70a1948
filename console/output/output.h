#pragma once

#include <cstddef>

// Screen output. Everything is written at once, without buffering, so whatever the program has
// written is on the screen before it next waits for a key or a line. While the screen is lost
// (events.h) nothing is written: what is under way is painted anew once it is taken back.

void put_char(unsigned char byte);
void put_text(const char* text);

// Only the "%d" conversion is used.
void put_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A control sequence: ESC, then what follows it (sequences.h).
void put_sequence(const char* rest);

// Writes every byte to standard output.
void write_output(const char* bytes, std::size_t count);

// Writes every byte to the file (standard output, or the terminal the echo goes to), going on
// after interrupted and partial writes and waiting for room on a file that was left
// non-blocking; a stop, a continue or a resize that comes while it waits loses the screen, and
// the rest is dropped. A write that fails for good (a hung-up terminal, a closed pipe) gives the
// terminal back and ends the program with a failure status.
void write_to(int file, const char* bytes, std::size_t count);

// The standard output stream, kept for the few texts that end the program or say goodbye: on a
// terminal every character goes out at once, otherwise they are held until the end, or until
// other output comes, which they go out before, in the order they were written.
void print_stream(const char* text);

// Writes out whatever the stream still holds.
void flush_print_stream();
