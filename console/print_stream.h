#pragma once

// The standard output stream, kept for the few texts that end the program or say goodbye:
// on a terminal every character goes out at once, otherwise they are held until the end.
void print_stream(const char* text);

// Writes out whatever the stream still holds.
void flush_print_stream();
