#include "console/output/ending.h"

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/output/output.h"
#include "console/signals/signals.h"
#include "console/terminal/file_wait.h"
#include "console/terminal/screen_size.h"
#include "console/terminal/terminal.h"

namespace {

// Set once the end has begun: a write that fails on the way ends it without starting again.
bool ending = false;

// Standard error that cannot be written to, or has no room at once, leaves the status to say it.
void write_error(const char* text) {
    const std::size_t length = std::strlen(text);
    (void)write_loop(
        STDERR_FILENO, text, length, [&](std::size_t done, bool) { return length - done; },
        [](std::size_t) { return false; });
}

// One line on standard error: "comfort-advisor: ", what failed, and the reason, if any.
void complain(const char* what, int error) {
    write_error("comfort-advisor: ");
    write_error(what);
    if (error != 0) {
        write_error(": ");
        write_error(std::strerror(error));
    }
    write_error("\n");
}

// Written before the clean-up, which may still wait for a slow screen.
void write_out(Ending how, const char* message) {
    if (how == END_WITH_MESSAGE && message != nullptr) {
        // Below the picture where there is one, so that the message stays in sight.
        if (screen_is_terminal() && screen_painted()) {
            Composed below{{}, 0};
            append_below_the_picture(below, screen_size().rows);
            write_whole(STDOUT_FILENO, below.bytes, below.length);
        }
        print_stream(message);
    }
    flush_print_stream();
}

CursorAtEnd cursor_at_end(Ending how) {
    switch (how) {
        case END_ON_CLEARED_SCREEN:
            return CURSOR_WHERE_IT_IS;
        case END_WITH_MESSAGE:
            return CURSOR_ON_NEXT_LINE;
        default:
            return CURSOR_BELOW_PICTURE;
    }
}

}  // namespace

void end_program(Ending how, const char* message, int error) {
    int status =
        how == END_BELOW_PICTURE || how == END_ON_CLEARED_SCREEN ? EXIT_SUCCESS : EXIT_FAILURE;
    if (!ending) {
        ending = true;
        if (how == END_REFUSED) {
            complain(message, error);
        } else {
            write_out(how, message);
        }
    }
    hold_ending_signals();
    const bool restored = tear_down(cursor_at_end(how), how != END_REFUSED);
    const int saved_errno = errno;
    // An ending signal that came meanwhile ends the program now, as that signal.
    let_ending_signals_through();
    if (deferred_ending() != 0) {
        end_by_deferred_signal();  // the signal that came inside a unit ends the program, as itself
    }
    if (!restored) {
        complain("the terminal's modes could not be given back", saved_errno);
        status = EXIT_FAILURE;
    }
    std::exit(status);
}
