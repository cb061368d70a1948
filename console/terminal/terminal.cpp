#include "console/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstddef>

#include "console/output/sequences.h"
#include "console/signals/wait.h"
#include "console/terminal/screen_size.h"

namespace {

enum TerminalState { UNTOUCHED, KEY_MODE, GIVEN_BACK, ENDING };

// Shared with an ending signal's handler, which never returns to the main flow: once it has run,
// the program ends by the signal, so the main flow never acts on a state the handler changed.
volatile sig_atomic_t state = UNTOUCHED;
volatile sig_atomic_t painted = 0;
// Whether the program was in the background when an ending signal's handler gave the modes back,
// for the words after them.
volatile sig_atomic_t ended_in_background = 0;

// What the screen is, as far as the last words go.
enum ScreenKind {
    SCREEN_TERMINAL,          // standard output is a terminal
    SCREEN_PIPE_TO_KEYBOARD,  // a pipe, taken to end on the keyboard's terminal
    SCREEN_ELSEWHERE,         // a file, or a pipe with no terminal in sight
};

// Noted once at start, before any handler can need them, and never changed after.
termios found_modes{};
termios key_modes{};  // as the program set them
bool keyboard_is_terminal = false;
ScreenKind screen_kind = SCREEN_ELSEWHERE;
int echo_to = -1;
// The terminal the last words go to, opened a second time, non-blocking; -1 where there is
// none, and standard output is then waited on for a moment before each write instead.
int words_to = -1;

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

bool is_pipe(int file) {
    struct stat status {};
    return fstat(file, &status) == 0 && S_ISFIFO(status.st_mode);
}

// The echo goes where the screen is seen: into the screen's pipe, behind what was painted, or
// to the keyboard's own terminal when standard output is a terminal or a file. A keyboard
// opened for reading only is opened again by its name for the echo.
int open_echo_file() {
    if (!keyboard_is_terminal) {
        return -1;
    }
    if (screen_kind == SCREEN_PIPE_TO_KEYBOARD) {
        return STDOUT_FILENO;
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

// Writes what the file takes within a moment, and gives up on the rest.
void write_unless_stalled(int file, const char* bytes, std::size_t count) {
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

// Before words that bypass the screen's pipe: what was painted into it comes out first, for a
// moment at most. Where the system cannot tell what a pipe holds, the words go at once.
void wait_until_pipe_read() {
    for (int attempt = 0; attempt < TEARDOWN_ATTEMPTS; ++attempt) {
        int queued = 0;
        if (ioctl(STDOUT_FILENO, FIONREAD, &queued) != 0 || queued == 0) {
            return;
        }
        (void)poll(nullptr, 0, TEARDOWN_MILLISECONDS / TEARDOWN_ATTEMPTS);
    }
}

// The terminal still in the modes the program set: nobody who took it over since set modes of
// their own, which are theirs to keep. Calls tcgetattr only.
bool still_in_key_mode() {
    termios now{};
    if (tcgetattr(STDIN_FILENO, &now) != 0) {
        return false;
    }
    for (std::size_t index = 0; index < NCCS; ++index) {
        if (now.c_cc[index] != key_modes.c_cc[index]) {
            return false;
        }
    }
    return now.c_iflag == key_modes.c_iflag && now.c_oflag == key_modes.c_oflag &&
           now.c_cflag == key_modes.c_cflag && now.c_lflag == key_modes.c_lflag;
}

// A terminal whose other side has gone (a closed window) has no modes left to give back.
bool hung_up(int file) {
    pollfd watched{file, POLLIN, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & POLLHUP) != 0;
}

// The modes the program found, if it may have changed them and they are still its own: in the
// foreground, or in the background while whoever has the terminal left its modes as they were;
// the state says ending from then on. False, with errno, when the terminal refused them.
bool give_modes_back_for_good(bool background) {
    bool restored = true;
    if (state == KEY_MODE && (!background || still_in_key_mode())) {
        restored = set_modes(found_modes) || hung_up(STDIN_FILENO);
    }
    const int saved_errno = errno;
    state = ENDING;
    errno = saved_errno;
    return restored;
}

// Never from the background, where the screen is someone else's: nothing is written over it.
void write_words(CursorAtEnd where, int rows) {
    const int file = words_to >= 0 ? words_to : STDOUT_FILENO;
    Composed words = compose(WITH_ESC, SEQ_SET_ATTRIBUTE, &SGR_PLAIN, 1);
    append(words, WITH_ESC, SEQ_SHOW_CURSOR);
    // Plain attributes whatever standard output is: a pipe may well end on a terminal (tee).
    if (screen_kind == SCREEN_ELSEWHERE) {
        write_unless_stalled(file, words.bytes, words.length);
        return;
    }
    if (where == CURSOR_BELOW_PICTURE && painted != 0) {
        append_below_the_picture(words, rows);
    } else if (where == CURSOR_ON_NEXT_LINE) {
        append(words, WITHOUT_ESC, "\n");
    }
    write_unless_stalled(file, words.bytes, words.length);
}

// The main flow's words, by the size the terminal they go to has now, and through a pipe only
// once what the pipe holds has come out.
void write_words_now(CursorAtEnd where) {
    if (screen_kind == SCREEN_PIPE_TO_KEYBOARD) {
        wait_until_pipe_read();
        write_words(where, keyboard_rows());
    } else {
        write_words(where, screen_size().rows);
    }
}

}  // namespace

bool start_terminal() {
    if (retried([] { return tcgetattr(STDIN_FILENO, &found_modes); }) == 0) {
        keyboard_is_terminal = true;
    } else if (errno != ENOTTY && errno != EBADF && errno != EINVAL) {
        return false;  // a terminal, but one whose modes cannot be had
    }
    if (isatty(STDOUT_FILENO) == 1) {
        screen_kind = SCREEN_TERMINAL;
        words_to = open_by_name(STDOUT_FILENO, O_WRONLY | O_NONBLOCK);
    } else if (keyboard_is_terminal && is_pipe(STDOUT_FILENO)) {
        screen_kind = SCREEN_PIPE_TO_KEYBOARD;
        words_to = open_by_name(STDIN_FILENO, O_WRONLY | O_NONBLOCK);
        (void)keyboard_rows();  // for an ending signal's words
    }
    echo_to = open_echo_file();
    return true;
}

bool enter_key_mode() {
    if (!keyboard_is_terminal || state == ENDING) {
        return true;
    }
    termios& modes = key_modes;
    modes = found_modes;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // Enter is a line end even where the user had CR left alone, and Ctrl-S is a key, not a
    // stop of the output.
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | INLCR | IGNCR);
    modes.c_iflag |= ICRNL;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    // Marked first: an ending signal from here on gives the found modes back.
    state = KEY_MODE;
    return set_modes(modes);
}

void give_back_for_stop() {
    // In the background the screen is someone else's, and so are the modes, unless whoever has
    // the terminal left them as the program set them.
    const bool background = in_background();
    if (state == KEY_MODE && (!background || still_in_key_mode())) {
        (void)set_modes(found_modes);  // a terminal that refuses them now may take them later
        state = GIVEN_BACK;            // marked only once they are back
    }
    if (background) {
        return;
    }
    write_words_now(CURSOR_BELOW_PICTURE);
}

bool in_background() {
    return (keyboard_is_terminal && foreground_elsewhere(STDIN_FILENO)) ||
           (screen_kind == SCREEN_TERMINAL && foreground_elsewhere(STDOUT_FILENO));
}

void note_screen_painted() {
    painted = 1;
}

bool screen_painted() {
    return painted != 0;
}

bool screen_is_terminal() {
    return screen_kind == SCREEN_TERMINAL;
}

bool tear_down(CursorAtEnd where) {
    if (state == ENDING) {
        return true;
    }
    const bool background = in_background();
    const bool restored = give_modes_back_for_good(background);
    const int saved_errno = errno;
    if (!background) {
        write_words_now(where);
    }
    errno = saved_errno;
    return restored;
}

bool give_modes_back() {
    return give_modes_back_for_good(in_background());
}

void give_modes_back_in_handler() {
    ended_in_background = in_background() ? 1 : 0;
    (void)give_modes_back_for_good(ended_in_background != 0);
}

void write_last_words_in_handler() {
    if (ended_in_background == 0) {
        write_words(CURSOR_BELOW_PICTURE, last_known_rows());
    }
}

// A terminal that does not say its height has the pictures' own.
void append_below_the_picture(Composed& composed, int rows) {
    const int place[] = {rows > 0 ? rows : PICTURE_ROWS, 1};
    append(composed, WITH_ESC, SEQ_MOVE_TO, place, 2);
    append(composed, WITHOUT_ESC, "\n");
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
