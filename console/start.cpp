#include "console/start.h"

#include <csignal>

#include "console/events.h"
#include "console/process_end.h"
#include "console/signals.h"
#include "console/terminal.h"
#include "console/terminal_kind.h"
#include "console/wait.h"

void start_console(void (*repaint)()) {
    end_if_screens_cannot_show();
    if (!start_terminal()) {
        end_at_start("the terminal's modes cannot be read");
    }
    if (!open_wake_pipe()) {
        end_at_start("no pipe for the signals");
    }
    set_repaint(repaint);
    catch_signals();
    // Started in the background (with `&`, or with a pipe for the keyboard), the program waits
    // to be brought to the foreground before it sets or writes anything.
    while (in_background()) {
        if (!stop_by(SIGTTOU)) {
            break;
        }
    }
    if (!enter_key_mode()) {
        end_at_start("the terminal cannot be put in key mode");
    }
}
