/*
 * Ends the program with a failure status and one line on standard error when standard output is a
 * terminal whose TERM is "dumb"; otherwise it returns with nothing written.
 */
#include "console/terminal_kind.h"

#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char CANNOT_SHOW[] =
    "comfort-advisor: this terminal (TERM=dumb) cannot show the advisor's screens; run it in a "
    "terminal that understands ANSI control sequences\n";

}  // namespace

void end_if_screens_cannot_show() {
    if (isatty(STDOUT_FILENO) != 1) {
        return;
    }
    const char* kind = std::getenv("TERM");
    if (kind == nullptr || std::strcmp(kind, "dumb") != 0) {
        return;
    }
    // Standard error that cannot be written to leaves the status to say it.
    const char* left = CANNOT_SHOW;
    // Less one for the closing NUL, which must not be written.
    std::size_t count = sizeof CANNOT_SHOW - 1;
    while (count > 0) {
        const ssize_t written = write(STDERR_FILENO, left, count);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        // One write may take only part of the line; the next round sends the rest.
        left += written;
        count -= static_cast<std::size_t>(written);
    }
    std::exit(EXIT_FAILURE);
}
