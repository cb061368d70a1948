#pragma once

#include <cstddef>

// Screen output. Everything is written at once, without buffering, so whatever the program has
// written is on the screen before it next waits for a key or a line.
//
// What these put on the screen is painted: the screen shows it until a stop, a continue or a
// resize, after which it is painted anew. So while such an event waits for the main flow, a
// picture is given up, and so is any other paint once the screen has fallen behind, rather
// than waited on. A paint is given up only where the terminal's parser stands at ground
// (between whole characters, outside any control sequence), and from then on nothing painted
// is written until the main flow has taken the events (resume_painting). A bell is never given
// up, since no repaint rings it again: one in a paint given up rings before the next paint
// written. Nothing is given up once the end is under way.

// A picture's byte: false when the paint is given up there, the byte unwritten.
bool paint_picture_byte(unsigned char byte);

// After a picture's last byte written, or its paint given up: an ending signal that came while
// it stood inside one of its own sequences ends the program now.
void end_picture_paint();
void put_text(const char* text);

// The text with its first %d replaced by `first` in decimal, and a second by `second`.
void put_formatted(const char* format, int first, int second = 0);

// A control sequence, composed whole and written as one unit: ESC, then `rest`
// (console/terminal/sequences.h) with each %d replaced by the next number.
void put_sequence(const char* rest, const int* numbers = nullptr, std::size_t count = 0);

// The same to the file the entry field's echo goes to.
void put_to(int file, const char* bytes, std::size_t count);

// For the event loop, once it has taken the events: paints are written again. True when one was
// given up since the last call, so that the screen must be painted anew.
bool resume_painting();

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
