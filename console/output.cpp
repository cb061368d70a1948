#include "console/output.h"

#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/events.h"
#include "console/terminal.h"
#include "console/wait.h"

namespace {

// The screen can no longer be written to: the terminal given back, and a failure status.
[[noreturn]] void end_on_lost_output() {
    (void)tear_down(CURSOR_BELOW_PICTURE);
    _exit(EXIT_FAILURE);
}

}  // namespace

void write_all(int file, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = write(file, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            // The terminal is shared with whoever left it non-blocking: wait until it takes more.
            (void)wait_writable(file, WAIT_FOREVER);
        } else if (written == 0 || errno != EINTR) {
            end_on_lost_output();
        }
        // A stop is taken between two bytes of a paint, and the write goes on after it.
        act_on_signals_if_any();
    }
}

void write_output(const char* bytes, std::size_t count) {
    write_all(STDOUT_FILENO, bytes, count);
}

void put_char(unsigned char byte) {
    const char one = static_cast<char>(byte);
    write_output(&one, 1);
}

void put_text(const char* text) {
    write_output(text, std::strlen(text));
}

// printf's own conversions, checked at every call by the format attribute in the header.
void put_formatted(const char* format, ...) {  // NOLINT(cert-dcl50-cpp)
    // Control sequences with two 16-bit numbers fit easily.
    char formatted[64];
    va_list numbers;
    va_start(numbers, format);
    const int length = std::vsnprintf(formatted, sizeof formatted, format, numbers);
    va_end(numbers);
    if (length > 0) {
        const auto size = static_cast<std::size_t>(length);
        write_output(formatted, size < sizeof formatted ? size : sizeof formatted - 1);
    }
}
