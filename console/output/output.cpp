#include "console/output/output.h"

#include <unistd.h>
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "console/output/ending.h"
#include "console/signals/signals.h"
#include "console/signals/wait.h"
#include "console/terminal/sequences.h"
#include "console/terminal/terminal.h"

namespace {

char held[256];
std::size_t held_count = 0;

constexpr char BELL = '\a';

enum Giving { WHOLE, PAINT };

// The bytes that finish a character begun before them.
std::size_t character_tail(const char* bytes, std::size_t count) {
    std::size_t tail = 0;
    while (tail < count && (static_cast<unsigned char>(bytes[tail]) & 0xC0) == 0x80) {
        ++tail;
    }
    return tail;
}

// Every byte, unless a paint gives up. A screen that takes them at once is given them all. One
// that does not (it is full, or a signal cut the write short) is waited on; and a paint then
// stops at the next boundary between two characters once an event is waiting, since the screen
// is painted anew anyway. Its wait is woken by a signal's record where it may stop, by the screen
// alone inside a character.
bool write_bytes(int file, const char* bytes, std::size_t count, Giving giving) {
    const bool paint = giving == PAINT && std::memchr(bytes, BELL, count) == nullptr;
    bool stalled = false;
    while (count > 0) {
        const bool stoppable = paint && stalled && !ending_under_way();
        const std::size_t tail = character_tail(bytes, count);
        std::size_t chunk = count;
        if (stoppable && events_waiting()) {
            if (tail == 0) {
                return false;
            }
            chunk = tail;
        }
        const ssize_t written = write(file, bytes, chunk);
        if (written > 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
            stalled = stalled || static_cast<std::size_t>(written) < chunk;
            continue;
        }
        if (written == 0 || (errno != EINTR && errno != EAGAIN)) {
            end_program(END_OUTPUT_LOST);
        }
        stalled = true;
        if (errno == EINTR) {
            continue;
        }
        const bool woken_by_events = paint && !ending_under_way() && tail == 0;
        const WaitResult room = woken_by_events ? wait_or_wake(file, FOR_WRITING, WAIT_FOREVER)
                                                : wait_on(file, FOR_WRITING, -1, WAIT_FOREVER);
        if (room == WAIT_FAILED) {
            end_program(END_OUTPUT_LOST);  // a full screen that cannot be waited on
        }
    }
    return true;
}

}  // namespace

void flush_print_stream() {
    if (held_count > 0) {
        const std::size_t waiting = held_count;
        held_count = 0;
        (void)write_bytes(STDOUT_FILENO, held, waiting, WHOLE);
    }
}

void put_to(int file, const char* bytes, std::size_t count) {
    flush_print_stream();
    (void)write_bytes(file, bytes, count, PAINT);
}

void write_whole(int file, const char* bytes, std::size_t count) {
    flush_print_stream();
    (void)write_bytes(file, bytes, count, WHOLE);
}

bool paint_char(unsigned char byte) {
    flush_print_stream();
    const char one = static_cast<char>(byte);
    return write_bytes(STDOUT_FILENO, &one, 1, PAINT);
}

void put_char(unsigned char byte) {
    (void)paint_char(byte);
}

void put_text(const char* text) {
    put_to(STDOUT_FILENO, text, std::strlen(text));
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
    put_to(STDOUT_FILENO, formatted.bytes, formatted.length);
}

void put_sequence(const char* rest) {
    const Composed sequence = compose(WITH_ESC, rest);
    put_to(STDOUT_FILENO, sequence.bytes, sequence.length);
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
