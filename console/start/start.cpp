#include "console/start/start.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/output/ending.h"
#include "console/signals/signals.h"
#include "console/signals/wait.h"
#include "console/terminal/file_wait.h"
#include "console/terminal/terminal.h"

namespace {

// What the program says on standard error, after its name, when the terminal says it cannot show
// the screens (TERM=dumb, as in an editor's shell buffer).
constexpr char CANNOT_SHOW[] =
    "this terminal (TERM=dumb) cannot show the advisor's screens; run it in a terminal that "
    "understands ANSI control sequences";

// And when it was started in the background of a process group that can never have the
// terminal (`(comfort-advisor &)` in a shell): such a group can neither stop nor be brought to
// the foreground.
constexpr char IN_ORPHANED_BACKGROUND[] =
    "started in the background of a process group that can never have the terminal; run it in "
    "the foreground";

// And when its process group lost the foreground for good while it ran.
constexpr char LEFT_IN_ORPHANED_BACKGROUND[] =
    "left in the background of a process group that can never have the terminal again; run it "
    "in the foreground";

// Before anything is set or written: false for a screen that is a terminal which says it cannot
// show the screens. Where the screen is no terminal (a script, a pipe) TERM means nothing to the
// output, and it is not looked at; nor is a TERM that is unset.
bool screens_can_show() {
    if (isatty(STDOUT_FILENO) != 1) {
        return true;
    }
    const char* kind = std::getenv("TERM");
    return kind == nullptr || std::strcmp(kind, "dumb") != 0;
}

// Before anything else is opened, so that nothing the program opens takes the place of the
// keyboard, the screen or standard error. open() takes the lowest free descriptor, which is the
// closed one: those below it are open by then.
bool open_closed_standard_files() {
    for (int file = STDIN_FILENO; file <= STDERR_FILENO; ++file) {
        if (fcntl(file, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        if (retried([] { return open("/dev/null", O_RDWR); }) < 0) {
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
    // at the first wait, once the program has modes to restore.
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

bool stop_while_in_background() {
    if (!in_background()) {
        return false;
    }
    restore_terminal_for_stop();
    if (!wait_for_the_foreground()) {
        end_program(END_REFUSED, LEFT_IN_ORPHANED_BACKGROUND);
    }
    (void)enter_key_mode();
    return true;
}
