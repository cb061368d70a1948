#include "console/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include "console/retry.h"
#include "console/screen_size.h"
#include "console/sequences.h"
#include "console/wait.h"

namespace {

enum TerminalState { UNTOUCHED, KEY_MODE, GIVEN_BACK, ENDING };

// Shared with an ending signal's handler, which never returns to the main flow: once it has run,
// the program ends by the signal, so the main flow never acts on a state the handler changed.
volatile sig_atomic_t state = UNTOUCHED;
volatile sig_atomic_t painted = 0;

// Noted once at start, before any handler can need them, and never changed after.
termios found_modes{};
bool keyboard_is_terminal = false;
bool screen_terminal = false;
int echo_to = -1;
// The screen opened a second time, non-blocking, for the teardown's words; -1 where standard
// output is no terminal, which is then waited on for a moment before each write instead.
int teardown_to = -1;

// How long the teardown waits for a screen to take its words before it goes without them.
constexpr int TEARDOWN_MILLISECONDS = 100;
constexpr int TEARDOWN_ATTEMPTS = 4;

// From a background process group tcsetattr would stop the program on SIGTTOU instead of
// setting the modes: the signal is held meanwhile, which lets the call through.
bool set_modes(const termios& modes) {
    sigset_t ttou;
    sigset_t previous;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &previous);
    const int result = retried([&] { return tcsetattr(STDIN_FILENO, TCSANOW, &modes); });
    const int saved_errno = errno;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    errno = saved_errno;
    return result == 0;
}

// The terminal the file is on, opened again by its name; -1 when it is on none.
int open_by_name(int file, int flags) {
    char name[256];
    if (ttyname_r(file, name, sizeof name) != 0) {
        return -1;
    }
    return retried([&] { return open(name, flags | O_NOCTTY | O_CLOEXEC); });
}

// The echo goes to the keyboard's own terminal even when standard output is a pipe or a
// file. A keyboard opened for reading only is opened again by its name for the echo.
int open_echo_file() {
    if (!keyboard_is_terminal) {
        return -1;
    }
    const int flags = retried([] { return fcntl(STDIN_FILENO, F_GETFL); });
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) {
        return STDIN_FILENO;
    }
    return open_by_name(STDIN_FILENO, O_WRONLY);
}

bool foreground_elsewhere(int file) {
    const pid_t foreground = tcgetpgrp(file);
    return foreground > 0 && foreground != getpgrp();
}

int editing_key(cc_t key) {
    return key == _POSIX_VDISABLE ? NO_EDITING_KEY : key;
}

void write_if_taken(const char* bytes, std::size_t count) {
    const int file = teardown_to >= 0 ? teardown_to : STDOUT_FILENO;
    for (int attempt = 0; attempt < TEARDOWN_ATTEMPTS && count > 0; ++attempt) {
        if (wait_writable_alone(file, TEARDOWN_MILLISECONDS) == WAIT_TIMED_OUT) {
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

// A terminal whose other side has gone (a closed window) has no modes left to give back.
bool hung_up(int file) {
    pollfd watched{file, POLLIN, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & POLLHUP) != 0;
}

// The modes the program found, if it may have changed them; the state says ending from then on.
// False, with errno, when the terminal refused them.
bool give_modes_back_for_good() {
    bool restored = true;
    if (state == KEY_MODE) {
        restored = set_modes(found_modes) || hung_up(STDIN_FILENO);
    }
    const int saved_errno = errno;
    state = ENDING;
    errno = saved_errno;
    return restored;
}

void write_words(CursorAtEnd where, int rows) {
    // From the background the screen is someone else's: nothing is written over it.
    if (where == NOTHING_WRITTEN || in_background()) {
        return;
    }
    // Plain attributes whatever standard output is: a pipe may well end on a terminal (tee).
    write_if_taken(SEQ_PLAIN, sizeof SEQ_PLAIN - 1);
    write_if_taken(SEQ_SHOW_CURSOR, sizeof SEQ_SHOW_CURSOR - 1);
    if (!screen_terminal) {
        return;
    }
    if (where == CURSOR_BELOW_PICTURE && painted != 0) {
        const BelowPicture below = below_the_picture(rows);
        write_if_taken(below.bytes, below.length);
    } else if (where == CURSOR_ON_NEXT_LINE) {
        write_if_taken("\n", 1);
    }
}

}  // namespace

bool start_terminal() {
    if (retried([] { return tcgetattr(STDIN_FILENO, &found_modes); }) == 0) {
        keyboard_is_terminal = true;
    } else if (errno != ENOTTY && errno != EBADF && errno != EINVAL) {
        return false;  // a terminal, but one whose modes cannot be had
    }
    screen_terminal = isatty(STDOUT_FILENO) == 1;
    echo_to = open_echo_file();
    teardown_to = open_by_name(STDOUT_FILENO, O_WRONLY | O_NONBLOCK);
    return true;
}

bool enter_key_mode() {
    if (!keyboard_is_terminal) {
        return true;
    }
    termios modes = found_modes;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // Enter is a line end even where the user had CR left alone, and Ctrl-S is a key, not a
    // stop of the output.
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | INLCR | IGNCR);
    modes.c_iflag |= ICRNL;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    if (state == ENDING) {
        return true;
    }
    // Marked first: an ending signal from here on gives the found modes back.
    state = KEY_MODE;
    return set_modes(modes);
}

void give_back_for_stop() {
    if (state == KEY_MODE) {
        (void)set_modes(found_modes);  // a terminal that refuses them now may take them later
        state = GIVEN_BACK;            // marked only once they are back
    }
    write_words(CURSOR_BELOW_PICTURE, screen_size().rows);
}

bool in_background() {
    return (keyboard_is_terminal && foreground_elsewhere(STDIN_FILENO)) ||
           (screen_terminal && foreground_elsewhere(STDOUT_FILENO));
}

void note_screen_painted() {
    painted = 1;
}

bool screen_painted() {
    return painted != 0;
}

bool screen_is_terminal() {
    return screen_terminal;
}

bool tear_down(CursorAtEnd where) {
    const int rows = screen_terminal ? screen_size().rows : 0;
    if (state == ENDING) {
        return true;
    }
    const bool restored = give_modes_back_for_good();
    const int saved_errno = errno;
    write_words(where, rows);
    errno = saved_errno;
    return restored;
}

void tear_down_in_handler() {
    if (state == ENDING) {
        return;  // a teardown is under way, or done: the signal ends the program at once
    }
    // The modes first, and marked ending only once they are back: a second ending signal that
    // lands before gives them back itself, and one after ends the program at once.
    if (state == KEY_MODE) {
        (void)set_modes(found_modes);
    }
    state = ENDING;
    write_words(CURSOR_BELOW_PICTURE, last_known_rows());
}

// By hand: snprintf is not async-signal-safe. A terminal that does not say its height has the
// pictures' own.
BelowPicture below_the_picture(int rows) {
    BelowPicture below{"\033[", 2};
    rows = rows > 0 ? rows : PICTURE_ROWS;
    char digits[8];
    unsigned count = 0;
    for (; rows > 0 && count < sizeof digits; rows /= 10) {
        digits[count++] = static_cast<char>('0' + rows % 10);
    }
    while (count > 0) {
        below.bytes[below.length++] = digits[--count];
    }
    for (const char* end = ";1f\n"; *end != '\0'; ++end) {
        below.bytes[below.length++] = *end;
    }
    return below;
}

EditingKeys editing_keys() {
    if (!keyboard_is_terminal) {
        return {0x7F, 0x15, 0x17};
    }
    return {editing_key(found_modes.c_cc[VERASE]), editing_key(found_modes.c_cc[VKILL]),
            editing_key(found_modes.c_cc[VWERASE])};
}

int echo_file() {
    return echo_to;
}
