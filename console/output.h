#pragma once

#include <cstddef>

// Screen output. Everything is written at once, without buffering, so whatever the program has
// written is on the screen before it next waits for a key or a line.

void put_char(unsigned char byte);
void put_text(const char* text);

// Only the "%d" conversion is used.
void put_formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes every byte, retrying interrupted and partial writes; a write that fails for good
// (a hung-up terminal, a closed pipe) ends the program.
void write_output(const char* bytes, std::size_t count);
