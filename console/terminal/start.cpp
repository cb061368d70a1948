#include "console/terminal/start.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>

#include "console/output/process_end.h"
#include "console/signals/signals.h"
#include "console/signals/wait.h"
#include "console/terminal/ending.h"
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
        end_at_start("no /dev/null for a closed standard file");
    }
    if (!screens_can_show()) {
        write_error(CANNOT_SHOW);
        end_process_unseen(EXIT_FAILURE);
    }
    if (!start_terminal()) {
        end_at_start("the terminal's modes cannot be read");
    }
    if (!open_wake_pipe()) {
        end_at_start("no pipe for the signals");
    }
    catch_signals();
    // Started in the background (with `&`, or with a pipe for the keyboard), the program waits
    // to be brought to the foreground before it sets or writes anything.
    (void)wait_for_the_foreground();
    if (!enter_key_mode()) {
        end_at_start("the terminal cannot be put in key mode");
    }
    // Nothing is on the screen yet for what came so far to have lost.
    (void)take_signalled();
}
