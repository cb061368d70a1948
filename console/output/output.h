#pragma once

#include <cstddef>

// Screen output. Everything is written at once, without buffering, so whatever the program has
// written is on the screen before it next waits for a key or a line.
//
// What these put on the screen is painted: the screen shows it until a stop, a continue or a
// resize, after which it is painted anew. So on a screen that has stopped taking bytes, while
// such an event is waiting for the main flow's next wait, a paint is given up at the next
// boundary between two characters rather than waited on. A bell is never given up, since no
// repaint rings it again, and nothing is once the end is under way.

void put_char(unsigned char byte);

// The same for a picture's byte: false when the paint was given up there, the byte unwritten.
bool paint_char(unsigned char byte);
void put_text(const char* text);

// Only the "%d" conversion is used.
void put_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A control sequence: ESC, then what follows it (console/terminal/sequences.h).
void put_sequence(const char* rest);

// The same to the file the entry field's echo goes to.
void put_to(int file, const char* bytes, std::size_t count);

// Writes every byte to the file, whole: going on after interrupted and partial writes, and
// waiting for room on a file that was left non-blocking. A write that fails for good (a
// hung-up terminal, a closed pipe) ends the program as lost output.
void write_whole(int file, const char* bytes, std::size_t count);

// The standard output stream, kept for the few texts that end the program or say goodbye: on a
// terminal every character goes out at once, otherwise they are held until the end, or until
// other output comes, which they go out before, in the order they were written. Never given
// up.
void print_stream(const char* text);

// Writes out whatever the stream still holds.
void flush_print_stream();
