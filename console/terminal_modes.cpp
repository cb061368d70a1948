#include "console/terminal_modes.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

#include "console/signals.h"

namespace {

termios found_modes{};
volatile sig_atomic_t have_found_modes = 0;
volatile sig_atomic_t given_back = 0;
volatile sig_atomic_t ending = 0;
int echo_to = -1;

void set_modes(const termios& modes) {
    while (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0 && errno == EINTR) {
    }
}

// The echo goes to the keyboard's own terminal even when standard output is a pipe or a
// file. A keyboard opened for reading only is opened again by its name for the echo.
int open_echo_file() {
    if (have_found_modes == 0) {
        return -1;
    }
    if ((fcntl(STDIN_FILENO, F_GETFL) & O_ACCMODE) != O_RDONLY) {
        return STDIN_FILENO;
    }
    char name[256];
    if (ttyname_r(STDIN_FILENO, name, sizeof name) != 0) {
        return -1;
    }
    return open(name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

int editing_key(cc_t key) {
    return key == _POSIX_VDISABLE ? NO_EDITING_KEY : key;
}

}  // namespace

void start_console(void (*repaint)()) {
    if (tcgetattr(STDIN_FILENO, &found_modes) == 0) {
        have_found_modes = 1;
    }
    echo_to = open_echo_file();
    catch_signals(repaint);
    enter_key_mode();
}

void enter_key_mode() {
    if (have_found_modes == 0) {
        return;
    }
    termios modes = found_modes;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // Enter is a line end even where the user had CR left alone, and Ctrl-S is a key, not a
    // stop of the output.
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | INLCR | IGNCR);
    modes.c_iflag |= ICRNL;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    set_modes(modes);
}

EditingKeys editing_keys() {
    if (have_found_modes == 0) {
        return {0x7F, 0x15, 0x17};
    }
    return {editing_key(found_modes.c_cc[VERASE]), editing_key(found_modes.c_cc[VKILL]),
            editing_key(found_modes.c_cc[VWERASE])};
}

int echo_file() {
    return echo_to;
}

void suspend_terminal() {
    if (given_back != 0) {
        return;
    }
    // Marked done only at the end: a signal that cuts into this restores again itself rather
    // than finding it done with the keyboard still in key mode. Plain attributes whatever
    // standard output is: a pipe may well end on a terminal (tee).
    static constexpr char PLAIN[] = "\033[0m";
    while (write(STDOUT_FILENO, PLAIN, sizeof PLAIN - 1) < 0 && errno == EINTR) {
    }
    if (have_found_modes != 0) {
        // From a background process group this would stop us on SIGTTOU instead of restoring.
        sigset_t ttou;
        sigset_t previous;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &previous);
        set_modes(found_modes);
        sigprocmask(SIG_SETMASK, &previous, nullptr);
    }
    given_back = 1;
}

void restore_terminal() {
    ending = 1;
    suspend_terminal();
}

bool resume_terminal() {
    if (ending != 0) {
        return false;
    }
    if (have_found_modes != 0) {
        if (tcgetpgrp(STDIN_FILENO) != getpgrp()) {
            return false;
        }
        enter_key_mode();
    }
    given_back = 0;
    return true;
}
