/*
 * Ends the process after giving the terminal back. The ordinary ends and the one with a message
 * meet in end_with, which flushes the held text, tears the terminal down and exits; they differ in
 * status and in where the cursor is left. A failed start skips the flush and reports its error
 * first.
 */
#include "console/process_end.h"

#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "console/output.h"
#include "console/print_stream.h"
#include "console/screen_size.h"
#include "console/terminal.h"

namespace {

// One line on standard error: what failed and why. Standard error that cannot be written to
// leaves the status to say it.
void complain(const char* what, int error) {
    const char* parts[] = {"comfort-advisor: ", what, ": ", std::strerror(error), "\n"};
    for (const char* part : parts) {
        for (std::size_t left = std::strlen(part); left > 0;) {
            const ssize_t written = write(STDERR_FILENO, part, left);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                return;
            }
            // After a short write the next one starts at the first byte not yet taken.
            part += written;
            left -= static_cast<std::size_t>(written);
        }
    }
}

[[noreturn]] void end_with(int status, CursorAtEnd where) {
    flush_print_stream();
    // The held text must be out before this. A failed teardown turns even a success status into a
    // failure.
    if (!tear_down(where)) {
        complain("the terminal's modes could not be given back", errno);
        status = EXIT_FAILURE;
    }
    std::exit(status);
}

}  // namespace

void end_program(int status) {
    end_with(status, CURSOR_BELOW_PICTURE);
}

void end_program_on_cleared_screen() {
    end_with(EXIT_SUCCESS, CURSOR_WHERE_IT_IS);
}

void end_with_message(const char* message) {
    if (screen_is_terminal() && screen_painted()) {
        const BelowPicture below = below_the_picture(screen_size().rows);
        write_output(below.bytes, below.length);
    }
    print_stream(message);
    end_with(EXIT_FAILURE, CURSOR_ON_NEXT_LINE);
}

void end_at_start(const char* what) {
    // errno is read before the teardown, whose own calls could overwrite it.
    complain(what, errno);
    (void)tear_down(NOTHING_WRITTEN);
    std::exit(EXIT_FAILURE);
}
