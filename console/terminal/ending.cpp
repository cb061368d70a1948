#include "console/terminal/ending.h"

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/signals/signals.h"

namespace {

[[noreturn]] void end_with(bool restored, int status) {
    if (!restored) {
        complain("the terminal's modes could not be given back", errno);
        status = EXIT_FAILURE;
    }
    std::exit(status);
}

}  // namespace

// Standard error that cannot be written to leaves the status to say it.
void write_error(const char* text) {
    for (std::size_t left = std::strlen(text); left > 0;) {
        const ssize_t written = write(STDERR_FILENO, text, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

void complain(const char* what, int error) {
    const char* parts[] = {"comfort-advisor: ", what, ": ", std::strerror(error), "\n"};
    for (const char* part : parts) {
        write_error(part);
    }
}

void end_process(CursorAtEnd where, int status) {
    hold_ending_signals();
    const bool restored = tear_down(where);
    // An ending signal that came meanwhile ends the program now, as that signal.
    let_ending_signals_through();
    end_with(restored, status);
}

void end_process_unseen(int status) {
    hold_ending_signals();
    const bool restored = give_modes_back();
    let_ending_signals_through();
    end_with(restored, status);
}
