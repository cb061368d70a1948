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

#include "console/terminal/file_wait.h"
#include "console/terminal/screen_size.h"

namespace {

enum TerminalState { UNTOUCHED, KEY_MODE, RESTORED, TORN_DOWN };

// Shared with an ending signal's handler, which never returns to the main flow once it has
// begun a teardown, and does nothing once the main flow has begun one (the main flow holds the
// ending signals for the whole of it).
volatile sig_atomic_t state = UNTOUCHED;
volatile sig_atomic_t teardown_begun = 0;
volatile sig_atomic_t painted = 0;
volatile sig_atomic_t cleared_for_end = 0;
// Whether the program was in the background when an ending signal's handler restored the
// modes, for the screen after them.
volatile sig_atomic_t ended_in_background = 0;

// What the screen is, as far as restoring it goes.
enum ScreenKind {
    SCREEN_TERMINAL,          // standard output is a terminal
    SCREEN_PIPE_TO_KEYBOARD,  // a pipe, taken to end on the keyboard's terminal
    SCREEN_ELSEWHERE,         // a file, or a pipe with no terminal in sight
};

// Noted once at start, before any handler can need them, and never changed after.
termios saved_modes{};
termios key_modes{};  // as the program sets them
bool keyboard_is_terminal = false;
ScreenKind screen_kind = SCREEN_ELSEWHERE;
int echo_to = -1;
// The terminal the restoring sequences go to, opened a second time, non-blocking; -1 where there is
// none, and standard output is then waited on for a moment before each write instead.
int restore_to = -1;

// How long the teardown waits for a screen to take the restoring sequences before it goes without
// them.
constexpr int TEARDOWN_MILLISECONDS = 100;
constexpr int TEARDOWN_ATTEMPTS = 4;

// A terminal that does not say its height is taken to have the usual 24 rows.
constexpr int ROWS_WHEN_UNKNOWN = 24;

// A terminal with no foreground to tell (not the program's controlling one, or hung up, where
// tcgetpgrp fails) is nobody else's.
bool foreground_elsewhere(int file) {
    const pid_t foreground = tcgetpgrp(file);
    return foreground > 0 && foreground != getpgrp();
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

// The one guard of every change of the modes. In the foreground any change goes through; in the
// background only a restore of the saved modes over the program's own key mode. SIGTTOU is held
// meanwhile: from the background tcsetattr would stop the program instead. False, with errno
// (EPERM for a refusal), when the modes were not set.
bool set_modes(const termios& modes) {
    const bool restoring = &modes == &saved_modes;
    if (in_background() && !(restoring && still_in_key_mode())) {
        errno = EPERM;
        return false;
    }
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

// Raw mode on the saved modes: one key at a time, no echo, no signals from keys. Enter is a line
// end even where the user had CR left alone, and Ctrl-S is a key, not a stop of the output.
termios key_modes_from(const termios& saved) {
    termios modes = saved;
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | INLCR | IGNCR);
    modes.c_iflag |= ICRNL;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

int editing_key(cc_t key) {
    return key == _POSIX_VDISABLE ? NO_EDITING_KEY : key;
}

// Writes what the file takes within a moment, and gives up on the rest: it waits for room
// before each write, since the file may block. True when all of it went.
bool write_unless_stalled(int file, const char* bytes, std::size_t count) {
    int attempts = 0;
    const Written written = write_loop(
        file, bytes, count,
        [&](std::size_t done, bool) -> std::size_t {
            // A wait that a signal cut short is no room: written then, a blocking file could
            // hold the program.
            WaitResult room = WAIT_WOKEN;
            while (room == WAIT_WOKEN && attempts++ < TEARDOWN_ATTEMPTS) {
                room = wait_on(file, FOR_WRITING, -1, TEARDOWN_MILLISECONDS);
            }
            return room == WAIT_READY || room == WAIT_FAILED ? count - done : 0;
        },
        [](std::size_t) { return true; });
    return written.end == WRITE_DONE;
}

// Waits a moment for the screen's pipe to be read. True once it is empty, or where the system
// cannot tell what a pipe holds.
bool pipe_read_in_time() {
    for (int attempt = 0; attempt < TEARDOWN_ATTEMPTS; ++attempt) {
        int queued = 0;
        if (ioctl(STDOUT_FILENO, FIONREAD, &queued) != 0 || queued == 0) {
            return true;
        }
        (void)poll(nullptr, 0, TEARDOWN_MILLISECONDS / TEARDOWN_ATTEMPTS);
    }
    return false;
}

// A terminal whose other side has gone (a closed window) has no modes left to restore.
bool hung_up(int file) {
    pollfd watched{file, POLLIN, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & POLLHUP) != 0;
}

// The saved modes restored for good, if the program may have changed them. Keys typed for the
// program that it never read are the program's: they go with it rather than to the shell. In
// the background the keyboard's queue is the foreground's, and stays. False, with errno, when
// the terminal refused the modes.
bool restore_modes_for_good() {
    bool restored = true;
    if (state == KEY_MODE) {
        const bool background = in_background();
        if (set_modes(saved_modes)) {
            if (!background) {
                (void)tcflush(STDIN_FILENO, TCIFLUSH);
            }
        } else {
            restored = (background && errno == EPERM) || hung_up(STDIN_FILENO);
        }
    }
    const int saved_errno = errno;
    state = TORN_DOWN;
    errno = saved_errno;
    return restored;
}

enum RestoreFor { RESTORE_FOR_STOP, RESTORE_FOR_END };

// Never from the background, where the screen is someone else's: nothing is written over it.
// Plain attributes and the cursor shown whatever standard output is: a pipe may well end on a
// terminal. Through a pipe, a stop's sequences go straight to the keyboard's terminal once the
// pipe is read, since the stop stops its reader too; the end's go into the pipe, so that a log
// ends as the screen does, and to the terminal as well unless the pipe is read in time.
void write_restore_sequences(CursorAtEnd where, int rows, RestoreFor restore_for) {
    Composed sequences = compose(WITH_ESC, SEQ_SET_ATTRIBUTE, &SGR_PLAIN, 1);
    append(sequences, WITH_ESC, SEQ_SHOW_CURSOR);
    if (screen_kind == SCREEN_ELSEWHERE) {
        (void)write_unless_stalled(STDOUT_FILENO, sequences.bytes, sequences.length);
        return;
    }
    if (where == CURSOR_BELOW_PICTURE && cleared_for_end != 0) {
        // An end cut short while it cleared the screen: cleared it stays.
        const int home[] = {1, 1};
        append(sequences, WITH_ESC, SEQ_CLEAR_SCREEN);
        append(sequences, WITH_ESC, SEQ_MOVE_TO, home, 2);
    } else if (where == CURSOR_BELOW_PICTURE && painted != 0) {
        append_below_the_picture(sequences, rows);
    } else if (where == CURSOR_ON_NEXT_LINE) {
        append(sequences, WITHOUT_ESC, "\n");
    }
    if (screen_kind == SCREEN_PIPE_TO_KEYBOARD) {
        if (restore_for == RESTORE_FOR_STOP) {
            (void)pipe_read_in_time();
        } else if (write_unless_stalled(STDOUT_FILENO, sequences.bytes, sequences.length) &&
                   pipe_read_in_time()) {
            return;
        }
    }
    const int file = restore_to >= 0 ? restore_to : STDOUT_FILENO;
    (void)write_unless_stalled(file, sequences.bytes, sequences.length);
}

// By the size the terminal they go to has now.
int rows_now() {
    return screen_kind == SCREEN_PIPE_TO_KEYBOARD ? keyboard_rows() : screen_size().rows;
}

}  // namespace

bool start_terminal() {
    if (retried([] { return tcgetattr(STDIN_FILENO, &saved_modes); }) == 0) {
        keyboard_is_terminal = true;
        key_modes = key_modes_from(saved_modes);
    } else if (errno != ENOTTY && errno != EBADF && errno != EINVAL) {
        return false;  // a terminal, but one whose modes cannot be had
    }
    if (isatty(STDOUT_FILENO) == 1) {
        screen_kind = SCREEN_TERMINAL;
        restore_to = open_by_name(STDOUT_FILENO, O_WRONLY | O_NONBLOCK);
    } else if (keyboard_is_terminal && is_pipe(STDOUT_FILENO)) {
        screen_kind = SCREEN_PIPE_TO_KEYBOARD;
        restore_to = open_by_name(STDIN_FILENO, O_WRONLY | O_NONBLOCK);
        (void)keyboard_rows();  // for an ending signal's clean-up
    }
    echo_to = open_echo_file();
    return true;
}

bool enter_key_mode() {
    if (!keyboard_is_terminal || teardown_begun != 0) {
        return true;
    }
    // Marked first: an ending signal from here on restores the saved modes.
    state = KEY_MODE;
    return set_modes(key_modes);
}

void restore_terminal_for_stop() {
    if (state == KEY_MODE && set_modes(saved_modes)) {
        state = RESTORED;  // marked only once they are back
    }
    if (!in_background()) {
        write_restore_sequences(CURSOR_BELOW_PICTURE, rows_now(), RESTORE_FOR_STOP);
    }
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

void note_screen_cleared_for_end() {
    cleared_for_end = 1;
}

bool ending_under_way() {
    return cleared_for_end != 0 || teardown_begun != 0;
}

bool screen_is_terminal() {
    return screen_kind == SCREEN_TERMINAL;
}

bool tear_down(CursorAtEnd where, bool restore_screen) {
    if (teardown_begun != 0) {
        return true;
    }
    teardown_begun = 1;
    const bool restored = restore_modes_for_good();
    const int saved_errno = errno;
    if (restore_screen && !in_background()) {
        write_restore_sequences(where, rows_now(), RESTORE_FOR_END);
    }
    errno = saved_errno;
    return restored;
}

bool restore_modes_in_handler() {
    if (teardown_begun != 0) {
        return false;
    }
    teardown_begun = 1;
    ended_in_background = in_background() ? 1 : 0;
    (void)restore_modes_for_good();
    return true;
}

void restore_screen_in_handler() {
    if (ended_in_background == 0) {
        write_restore_sequences(CURSOR_BELOW_PICTURE, last_known_rows(), RESTORE_FOR_END);
    }
}

void append_below_the_picture(Composed& composed, int rows) {
    const int place[] = {rows > 0 ? rows : ROWS_WHEN_UNKNOWN, 1};
    append(composed, WITH_ESC, SEQ_MOVE_TO, place, 2);
    append(composed, WITHOUT_ESC, "\n");
}

EditingKeys editing_keys() {
    if (!keyboard_is_terminal) {
        return {0x7F, 0x15, 0x17};
    }
    return {editing_key(saved_modes.c_cc[VERASE]), editing_key(saved_modes.c_cc[VKILL]),
            editing_key(saved_modes.c_cc[VWERASE])};
}

int echo_file() {
    return echo_to;
}
