/*
 * Gathers text in a small buffer that goes out through write_output when full, at the end of each
 * print_stream call on a terminal, or when flushed.
 */
#include "console/print_stream.h"

#include <cstddef>

#include "console/output.h"
#include "console/terminal.h"

namespace {

char held[256];
std::size_t held_count = 0;

}  // namespace

void print_stream(const char* text) {
    const bool at_once = screen_is_terminal();
    for (; *text != '\0'; ++text) {
        if (held_count == sizeof held) {
            flush_print_stream();
        }
        held[held_count++] = *text;
    }
    if (at_once) {
        flush_print_stream();
    }
}

void flush_print_stream() {
    const std::size_t count = held_count;
    // Zeroed before the write, so the same text is not sent twice should the write lead back here.
    held_count = 0;
    write_output(held, count);
}
