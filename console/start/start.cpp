#include "console/start/start.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "console/output/ending.h"
#include "console/signals/signals.h"
#include "console/signals/wait.h"
#include "console/terminal/file_wait.h"
#include "console/terminal/terminal.h"
#include "console/terminal/terminal_kind.h"

namespace {

// Before anything else is opened, so that nothing the program opens takes the place of the
// keyboard, the screen or standard error. open() takes the lowest free descriptor: the closed one.
bool open_closed_standard_files() {
    for (int file = STDIN_FILENO; file <= STDERR_FILENO; ++file) {
        if (fcntl(file, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int opened = retried([] { return open("/dev/null", O_RDWR); });
        if (opened != file) {
            return false;
        }
    }
    return true;
}

}  // namespace

void start_console() {
    if (!open_closed_standard_files()) {
        end_program(END_REFUSED, "no /dev/null for a closed standard file", errno);
    }
    if (!screens_can_show()) {
        end_program(END_REFUSED, CANNOT_SHOW);
    }
    if (!start_terminal()) {
        end_program(END_REFUSED, "the terminal's modes cannot be read", errno);
    }
    if (!open_wake_pipe()) {
        end_program(END_REFUSED, "no pipe for the signals", errno);
    }
    start_wake_timer();
    // What the signals record from here on is kept: a stop that comes before key mode is taken
    // at the first wait, once the program has something to give back.
    catch_signals();
    // Started in the background (with `&`, or with a pipe for the keyboard), the program waits
    // to be brought to the foreground before it sets or writes anything.
    if (!wait_for_the_foreground()) {
        end_program(END_REFUSED, IN_ORPHANED_BACKGROUND);
    }
    if (!enter_key_mode()) {
        end_program(END_REFUSED, "the terminal cannot be put in key mode", errno);
    }
}
