#include "console/output/output.h"

#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "console/output/sequences.h"
#include "console/signals/events.h"
#include "console/signals/wait.h"
#include "console/terminal/ending.h"
#include "console/terminal/terminal.h"

namespace {

char held[256];
std::size_t held_count = 0;

// The bytes, to their end unless the screen is lost meanwhile. A screen that takes them never
// waits; one that does not (full, or a write cut short by a signal) is waited on, and that wait
// sees to the signal.
void write_whole(int file, const char* bytes, std::size_t count) {
    for (;;) {
        if (screen_lost()) {
            // Given up, but not inside a character: the terminal would hold its first bytes
            // and show the wreck of it once the screen is painted anew.
            std::size_t rest = 0;
            while (rest < count && (static_cast<unsigned char>(bytes[rest]) & 0xC0) == 0x80) {
                ++rest;
            }
            count = rest;
        }
        if (count == 0) {
            return;
        }
        const ssize_t written = write(file, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
            if (count == 0) {
                return;
            }
        } else if (written == 0 || (errno != EINTR && errno != EAGAIN)) {
            // The screen can no longer be written to.
            end_process(CURSOR_BELOW_PICTURE, EXIT_FAILURE);
        }
        // Not all taken: a screen that fell behind, or a signal that cut the write short. A
        // screen that cannot be waited on takes the failed write as its last.
        const bool full = written < 0 && errno == EAGAIN;
        const WaitResult room = wait_writable(file, WAIT_FOREVER);
        if (room == WAIT_WOKEN) {
            (void)see_to_signals();
        } else if (room == WAIT_FAILED && full) {
            end_process(CURSOR_BELOW_PICTURE, EXIT_FAILURE);
        }
    }
}

}  // namespace

void write_to(int file, const char* bytes, std::size_t count) {
    if (held_count > 0) {
        const std::size_t waiting = held_count;
        held_count = 0;
        write_whole(STDOUT_FILENO, held, waiting);
    }
    write_whole(file, bytes, count);
}

void write_output(const char* bytes, std::size_t count) {
    write_to(STDOUT_FILENO, bytes, count);
}

void put_char(unsigned char byte) {
    const char one = static_cast<char>(byte);
    write_output(&one, 1);
}

void put_text(const char* text) {
    write_output(text, std::strlen(text));
}

// The numbers for each %d, as ints (what a 16-bit number is passed as).
void put_formatted(const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
    int numbers[4] = {};
    std::size_t count = 0;
    va_list arguments;
    va_start(arguments, format);
    for (const char* at = std::strstr(format, "%d"); at != nullptr && count < 4;
         at = std::strstr(at + 2, "%d")) {
        numbers[count++] = va_arg(arguments, int);
    }
    va_end(arguments);
    const Composed formatted = compose(WITHOUT_ESC, format, numbers, count);
    write_output(formatted.bytes, formatted.length);
}

void put_sequence(const char* rest) {
    put_char(static_cast<unsigned char>(ESC));
    put_text(rest);
}

void print_stream(const char* text) {
    for (; *text != '\0'; ++text) {
        if (held_count == sizeof held) {
            flush_print_stream();
        }
        held[held_count++] = *text;
    }
    if (screen_is_terminal()) {
        flush_print_stream();
    }
}

void flush_print_stream() {
    const std::size_t count = held_count;
    held_count = 0;
    write_whole(STDOUT_FILENO, held, count);
}
