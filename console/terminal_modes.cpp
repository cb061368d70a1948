#include "console/terminal_modes.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include "console/screen_size.h"
#include "console/signals.h"
#include "console/wait.h"

namespace {

termios found_modes{};
volatile sig_atomic_t have_found_modes = 0;
volatile sig_atomic_t given_back = 0;
volatile sig_atomic_t ending = 0;
int echo_to = -1;
// The screen opened a second time, non-blocking, for the teardown's words; -1 where standard
// output is no terminal, which is then waited on for a moment before each write instead.
int teardown_to = -1;

// How long the teardown waits for a screen to take its words before it goes without them.
constexpr int TEARDOWN_MILLISECONDS = 100;
constexpr int TEARDOWN_ATTEMPTS = 4;

void set_modes(const termios& modes) {
    while (tcsetattr(STDIN_FILENO, TCSANOW, &modes) != 0 && errno == EINTR) {
    }
}

// The terminal the file is on, opened again by its name; -1 when it is on none.
int open_by_name(int file, int flags) {
    char name[256];
    if (ttyname_r(file, name, sizeof name) != 0) {
        return -1;
    }
    return open(name, flags | O_NOCTTY | O_CLOEXEC);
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
    return open_by_name(STDIN_FILENO, O_WRONLY);
}

int editing_key(cc_t key) {
    return key == _POSIX_VDISABLE ? NO_EDITING_KEY : key;
}

void write_if_taken(const char* bytes, std::size_t count) {
    const int file = teardown_to >= 0 ? teardown_to : STDOUT_FILENO;
    for (int attempt = 0; attempt < TEARDOWN_ATTEMPTS && count > 0; ++attempt) {
        if (wait_writable(file, TEARDOWN_MILLISECONDS) == WAIT_TIMED_OUT) {
            return;
        }
        const ssize_t written = write(file, bytes, count);
        if (written > 0) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
        } else if (written == 0 || (errno != EINTR && errno != EAGAIN)) {
            return;
        }
    }
}

// ESC [rows;1f and a line end: the bottom row, scrolled up if need be so it is empty.
void move_below_the_picture() {
    // A terminal that does not say its height has the pictures' own.
    const int told = screen_size().rows;
    int rows = told > 0 ? told : PICTURE_ROWS;
    char sequence[16] = "\033[";
    std::size_t length = 2;
    char digits[8];
    std::size_t count = 0;
    for (; rows > 0 && count < sizeof digits; rows /= 10) {
        digits[count++] = static_cast<char>('0' + rows % 10);
    }
    while (count > 0) {
        sequence[length++] = digits[--count];
    }
    for (const char* end = ";1f\n"; *end != '\0'; ++end) {
        sequence[length++] = *end;
    }
    write_if_taken(sequence, length);
}

void give_back(bool cursor_below) {
    if (given_back != 0) {
        return;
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
    // From the background the screen is someone else's: nothing is written over it.
    if (!in_background()) {
        // Plain attributes whatever standard output is: a pipe may well end on a terminal (tee).
        static constexpr char PLAIN[] = "\033[0m\033[?25h";
        write_if_taken(PLAIN, sizeof PLAIN - 1);
        if (cursor_below && isatty(STDOUT_FILENO) == 1) {
            move_below_the_picture();
        }
    }
    given_back = 1;
}

}  // namespace

void start_console(void (*repaint)()) {
    if (tcgetattr(STDIN_FILENO, &found_modes) == 0) {
        have_found_modes = 1;
    }
    echo_to = open_echo_file();
    teardown_to = open_by_name(STDOUT_FILENO, O_WRONLY | O_NONBLOCK);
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

bool in_background() {
    // A terminal that is not the program's own, or has hung up, has no foreground to tell.
    const pid_t foreground = have_found_modes != 0 ? tcgetpgrp(STDIN_FILENO) : -1;
    return foreground > 0 && foreground != getpgrp();
}

void suspend_terminal() {
    give_back(true);
}

void restore_terminal() {
    ending = 1;
    give_back(true);
}

void restore_terminal_on_cleared_screen() {
    ending = 1;
    give_back(false);
}

bool resume_terminal() {
    if (ending != 0 || in_background()) {
        return false;
    }
    enter_key_mode();
    given_back = 0;
    return true;
}
