#include "console/terminal_modes.h"

#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>

namespace {

termios found_modes{};
volatile sig_atomic_t have_found_modes = 0;
volatile sig_atomic_t screen_is_terminal = 0;
volatile sig_atomic_t restored = 0;

constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void set_modes(const termios& modes) {
    while (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0 && errno == EINTR) {
    }
}

// Both modes: Enter ends a line even when typed ahead in key mode, and Ctrl-S is a key, not
// a stop of the output.
termios common_modes() {
    termios modes = found_modes;
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | INLCR | IGNCR);
    modes.c_iflag |= ICRNL;
    modes.c_lflag &= ~static_cast<tcflag_t>(ISIG);
    return modes;
}

void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    restore_terminal();
    // The handler was reset on entry: the signal now ends the program as it would have.
    raise(signal_number);
    errno = saved_errno;
}

void catch_ending_signals() {
    for (const int signal_number : ENDING_SIGNALS) {
        struct sigaction current {};
        sigaction(signal_number, nullptr, &current);
        if (current.sa_handler == SIG_IGN) {
            continue;  // left ignored, as whoever started us asked (nohup)
        }
        struct sigaction ending {};
        ending.sa_handler = on_ending_signal;
        sigfillset(&ending.sa_mask);
        ending.sa_flags = SA_RESETHAND;
        sigaction(signal_number, &ending, nullptr);
    }
    // A closed pipe or a dead terminal must show up as a failed write, not kill us unrestored.
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace

void start_console() {
    screen_is_terminal = isatty(STDOUT_FILENO) == 1 ? 1 : 0;
    if (tcgetattr(STDIN_FILENO, &found_modes) == 0) {
        have_found_modes = 1;
    }
    catch_ending_signals();
    enter_key_mode();
}

void enter_key_mode() {
    if (have_found_modes == 0) {
        return;
    }
    termios modes = common_modes();
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    set_modes(modes);
}

void enter_line_mode() {
    if (have_found_modes == 0) {
        return;
    }
    termios modes = common_modes();
    modes.c_lflag |= ICANON | ECHO;
    // Ctrl-D is just a character of the value: the dialogue has no way out before its answer.
    modes.c_cc[VEOF] = _POSIX_VDISABLE;
    set_modes(modes);
}

void restore_terminal() {
    if (restored != 0) {
        return;
    }
    // Marked done only at the end: a signal that cuts into this restore restores again itself
    // rather than finding it done and ending with the keyboard still in key mode.
    if (screen_is_terminal != 0) {
        static constexpr char PLAIN[] = "\033[0m";
        while (write(STDOUT_FILENO, PLAIN, sizeof PLAIN - 1) < 0 && errno == EINTR) {
        }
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
    restored = 1;
}
