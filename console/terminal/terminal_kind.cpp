/*
 * Judges by standard output and TERM alone, and leaves acting on the answer to the caller.
 */
#include "console/terminal/terminal_kind.h"

#include <unistd.h>
#include <cstdlib>
#include <cstring>

bool screens_can_show() {
    if (isatty(STDOUT_FILENO) != 1) {
        return true;
    }
    const char* kind = std::getenv("TERM");
    return kind == nullptr || std::strcmp(kind, "dumb") != 0;
}
