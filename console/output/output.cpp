#include "console/output/output.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "console/output/ending.h"
#include "console/output/parser_state.h"
#include "console/signals/signals.h"
#include "console/signals/wait.h"
#include "console/terminal/file_wait.h"
#include "console/terminal/sequences.h"
#include "console/terminal/terminal.h"

namespace {

char held[256];
std::size_t held_count = 0;

constexpr char BELL = '\a';

// What may be given up: nothing, a paint once the screen has fallen behind, or a picture.
enum Giving { WHOLE, PAINT, PICTURE };

// Where the screen's parser stands after what the program has written to it. The echo to the
// keyboard's own terminal is written in whole units, so it starts at ground each time.
ParserState screen_parser = AT_GROUND;

// Set when a paint is given up, and cleared only by the event loop once it has taken the events:
// nothing painted in between is written, so no part of a paint lands after a part left out.
bool given_up = false;

// The screen has not taken a paint's bytes at once since the events were last taken.
bool fell_behind = false;

// A bell in a paint given up: no repaint rings it, so it goes out before the next paint that is
// written. A bell is never given up, only rung late.
bool bell_owed = false;

// An ending signal that came inside a unit leaves the rest of that unit to be written first,
// for a moment at most: a screen that has stopped taking bytes is not waited on for it.
long long finish_by = 0;

bool time_to_finish_is_up() {
    const long long now = monotonic_now();
    if (finish_by == 0) {
        finish_by = now + 100 * NANOSECONDS_PER_MILLISECOND;
    }
    return now >= finish_by;
}

// After a write to the screen: the end that an ending signal inside a unit left to the main
// flow, once the unit is whole or its moment is up.
void end_once_at_ground(ParserState parser) {
    note_screen_unit_open(parser != AT_GROUND);
    if (deferred_ending() != 0 && (parser == AT_GROUND || time_to_finish_is_up())) {
        end_by_deferred_signal();
    }
}

bool may_give_up(Giving giving) {
    return (giving == PICTURE || fell_behind) && !ending_under_way() && events_waiting();
}

// Every byte, unless the paint is given up. A screen that takes them at once is given them all.
// Once an event is waiting, a paint that may be given up is written one unit at a time (the rest
// of a character or a sequence under way, whose last byte the terminal needs) and given up at
// the next ground. Waiting for room, it is woken by a signal's record at ground, by the screen
// alone inside a unit. A signal that lands just before a write that then blocks is not the only
// way on: the wait's timer (console/signals/wait.h) cuts such a write short until the events
// are taken. False when the paint was given up.
bool write_bytes(int file, const char* bytes, std::size_t count, Giving giving) {
    if (giving != WHOLE) {
        if (given_up) {
            bell_owed = bell_owed || std::memchr(bytes, BELL, count) != nullptr;
            return false;
        }
        if (bell_owed) {
            bell_owed = false;
            (void)write_bytes(STDOUT_FILENO, &BELL, 1, WHOLE);
        }
    }
    const bool screen = file == STDOUT_FILENO;
    ParserState elsewhere = AT_GROUND;
    ParserState& parser = screen ? screen_parser : elsewhere;
    const ParserState before = parser;
    if (screen) {
        note_screen_unit_open(true);  // until the parser is known to be at ground again
    }
    const Written written = write_loop(
        file, bytes, count,
        [&](std::size_t done, bool behind) -> std::size_t {
            fell_behind = fell_behind || (giving != WHOLE && behind);
            // An ending signal that came inside a unit: the rest of that unit, then the end.
            const bool ending_soon = screen && deferred_ending() != 0;
            if (!ending_soon && (giving == WHOLE || !may_give_up(giving))) {
                return count - done;
            }
            const ParserState here = after_bytes(before, bytes, done);
            if (ending_soon && (here == AT_GROUND || time_to_finish_is_up())) {
                return 0;
            }
            if (here == AT_GROUND) {
                given_up = true;
                bell_owed = std::memchr(bytes + done, BELL, count - done) != nullptr;
                return 0;
            }
            return bytes_to_ground(here, bytes + done, count - done);
        },
        [&](std::size_t done) {
            const bool woken_by_events = giving != WHOLE && !ending_under_way() &&
                                         after_bytes(before, bytes, done) == AT_GROUND;
            const WaitResult room = woken_by_events ? wait_or_wake(file, FOR_WRITING, WAIT_FOREVER)
                                                    : wait_on(file, FOR_WRITING, -1, WAIT_FOREVER);
            return room != WAIT_FAILED;  // a full screen that cannot be waited on fails
        });
    if (written.end == WRITE_FAILED) {
        end_program(END_OUTPUT_LOST);
    }
    parser = after_bytes(before, bytes, written.count);
    if (screen) {
        end_once_at_ground(parser);
    }
    return written.end == WRITE_DONE;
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

bool paint_picture_byte(unsigned char byte) {
    flush_print_stream();
    const char one = static_cast<char>(byte);
    return write_bytes(STDOUT_FILENO, &one, 1, PICTURE);
}

void end_picture_paint() {
    // The program's own next sequence starts afresh, even after a picture left one open.
    end_once_at_ground(AT_GROUND);
}

bool resume_painting() {
    const bool was_given_up = given_up;
    given_up = false;
    fell_behind = false;
    return was_given_up;
}

void put_text(const char* text) {
    put_to(STDOUT_FILENO, text, std::strlen(text));
}

void put_formatted(const char* format, int first, int second) {
    const int numbers[] = {first, second};
    const Composed formatted = compose(WITHOUT_ESC, format, numbers, 2);
    put_to(STDOUT_FILENO, formatted.bytes, formatted.length);
}

void put_sequence(const char* rest, const int* numbers, std::size_t count) {
    const Composed sequence = compose(WITH_ESC, rest, numbers, count);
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
