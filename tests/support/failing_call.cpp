// Loaded into the program with LD_PRELOAD: makes chosen system calls fail, or sends the program
// a signal around them, so a test can see what the program does when a call that usually
// succeeds does not. Configured by the environment:
//
//   COMFORT_FAIL=RULE[,RULE...]   RULE is CALL[@KIND]:WHAT:NTH[:HOW]
//
// CALL   open (open, openat and their 64 and fortified forms), read, write, tcgetattr,
//        tcsetattr, fcntl, ioctl, poll (poll, ppoll), select (select, pselect),
//        clock_nanosleep, nanosleep, close, pipe (pipe, pipe2), kill, sigprocmask.
// KIND   which of those calls count, when not all: `tty`, `file` or `pipe` by what the
//        descriptor is (for open: `tty` a path under /dev/, `file` any other); a descriptor's
//        number (`read@0`); for tcsetattr `key` (modes without ICANON) or `line` (with it).
//        poll and select go by the first descriptor they watch. kill and sigprocmask take
//        no kind. For write also `bell`: a write whose bytes hold a BEL, on any descriptor.
// WHAT   an errno name (EINTR, EAGAIN, EIO, ...): the call fails with it, without being made;
//        or a signal name (SIGTERM, SIGWINCH, ...): the call is made, and the signal is sent to
//        the program just before or just after it; or HOLD: the call waits, in sigsuspend()
//        with no signal blocked, until the program gets a signal (from the test, which sees
//        that wait in /proc/PID/syscall), and is made then; or MARK: the call is made as it is,
//        and the rule is only noted, for the rule after it to count from.
//        For read, EOF: the call is not made and answers 0, the end of input.
// NTH    the first call of that kind that is hit, counting from 1; with a `+` before it
//        (`write:SIGTERM:+1`), counting only the calls made once the rule before it in the list
//        has been applied: "the first write after that tcsetattr".
// HOW    for an errno: `once` (the default) or `always` (that call and every later one); for a
//        signal: `after` (the default) or `before`.
//
// COMFORT_FAIL_LOG names a file to which a line is added whenever a rule is applied, such as
// "read@tty 3 EIO 81234567890": the rule's call, which of its kind, what was done, and when,
// in microseconds on the monotonic clock. A test tells from it that the call it meant was there
// to fail, and when it was.
//
// Two files the test writes when it wants, each holding a number:
//   COMFORT_WALL_CLOCK   seconds the wall clock (clock_gettime's CLOCK_REALTIME and its coarse
//                        form, gettimeofday, time) reads ahead, or behind if negative: as if the
//                        clock were set then, which only root may do for real, and to the whole
//                        machine.
//   COMFORT_SCREEN_ROOM  bytes the terminals take from then on, and then no more: a write takes
//                        what room is left (a blocking one then waits for a signal, as a full
//                        terminal holds it), one with no room answers EAGAIN or, blocking,
//                        waits; a poll for writing on a terminal finds no room and waits out its
//                        timeout.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>

namespace {

enum Call {
    OPEN,
    READ,
    WRITE,
    TCGETATTR,
    TCSETATTR,
    FCNTL,
    IOCTL,
    POLL,
    SELECT,
    CLOCK_NANOSLEEP,
    NANOSLEEP,
    CLOSE,
    PIPE,
    KILL,
    SIGPROCMASK,
    CALL_COUNT
};
constexpr const char* CALL_NAMES[CALL_COUNT] = {
    "open",      "read",  "write", "tcgetattr", "tcsetattr",
    "fcntl",     "ioctl", "poll",  "select",    "clock_nanosleep",
    "nanosleep", "close", "pipe",  "kill",      "sigprocmask"};

struct Named {
    const char* name;
    int value;
};
constexpr Named ERRORS[] = {
    {"EINTR", EINTR},   {"EAGAIN", EAGAIN}, {"EIO", EIO},       {"ENOENT", ENOENT},
    {"EBADF", EBADF},   {"EINVAL", EINVAL}, {"ENOMEM", ENOMEM}, {"EPIPE", EPIPE},
    {"ENOSPC", ENOSPC}, {"ENOTTY", ENOTTY}, {"EACCES", EACCES}, {"EMFILE", EMFILE},
};
constexpr Named SIGNALS[] = {
    {"SIGTERM", SIGTERM},   {"SIGHUP", SIGHUP},   {"SIGINT", SIGINT},   {"SIGQUIT", SIGQUIT},
    {"SIGWINCH", SIGWINCH}, {"SIGTSTP", SIGTSTP}, {"SIGCONT", SIGCONT}, {"SIGSTOP", SIGSTOP},
    {"SIGUSR1", SIGUSR1},   {"SIGALRM", SIGALRM},
};

struct Rule {
    Call call = CALL_COUNT;
    char kind[16] = "";
    int error = 0;
    int signal = 0;
    long nth = 1;
    bool always = false;
    bool before = false;
    bool hold = false;
    bool mark = false;
    bool after_previous = false;  // counts only once the rule before it has been applied
    bool applied = false;
    bool end_of_input = false;
    long seen = 0;
};
constexpr int MOST_RULES = 8;
Rule rules[MOST_RULES];
int rule_count = 0;
const char* log_path = nullptr;

// What a call is made on, for the rules' kinds.
struct Subject {
    int file = -1;
    const char* path = nullptr;
    const termios* modes = nullptr;
    const void* bytes = nullptr;  // what a write writes
    std::size_t count = 0;
};

bool starts_with(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

int named(const Named* table, std::size_t count, const char* name, std::size_t length) {
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strlen(table[i].name) == length &&
            std::strncmp(table[i].name, name, length) == 0) {
            return table[i].value;
        }
    }
    return 0;
}

// One rule, up to the next ',' or the end; false for one that does not parse.
bool parse_rule(const char* text, std::size_t length, Rule& rule) {
    char copy[96];
    if (length >= sizeof copy) {
        return false;
    }
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    char* fields[4] = {};
    int field_count = 0;
    for (char* field = copy; field != nullptr && field_count < 4; ++field_count) {
        fields[field_count] = field;
        field = std::strchr(field, ':');
        if (field != nullptr) {
            *field++ = '\0';
        }
    }
    if (field_count < 3) {
        return false;
    }
    char* kind = std::strchr(fields[0], '@');
    if (kind != nullptr) {
        *kind++ = '\0';
        if (std::strlen(kind) >= sizeof rule.kind) {
            return false;
        }
        std::strcpy(rule.kind, kind);
    }
    for (int call = 0; call < CALL_COUNT; ++call) {
        if (std::strcmp(fields[0], CALL_NAMES[call]) == 0) {
            rule.call = static_cast<Call>(call);
        }
    }
    rule.error = named(ERRORS, std::size(ERRORS), fields[1], std::strlen(fields[1]));
    rule.signal = named(SIGNALS, std::size(SIGNALS), fields[1], std::strlen(fields[1]));
    rule.hold = std::strcmp(fields[1], "HOLD") == 0;
    rule.mark = std::strcmp(fields[1], "MARK") == 0;
    rule.after_previous = fields[2][0] == '+';
    rule.end_of_input = rule.call == READ && std::strcmp(fields[1], "EOF") == 0;
    rule.nth = std::strtol(fields[2], nullptr, 10);
    const char* how = field_count > 3 ? fields[3] : "";
    rule.always = std::strcmp(how, "always") == 0;
    rule.before = std::strcmp(how, "before") == 0;
    const bool how_known =
        *how == '\0' || (rule.signal != 0 ? rule.before || !std::strcmp(how, "after")
                                          : rule.always || !std::strcmp(how, "once"));
    const int actions = (rule.error != 0) + (rule.signal != 0) + (rule.hold ? 1 : 0) +
                        (rule.mark ? 1 : 0) + (rule.end_of_input ? 1 : 0);
    return rule.call != CALL_COUNT && actions == 1 && rule.nth > 0 && how_known;
}

// A rule that does not parse ends the program before main: a test must not pass because its
// fault was never planted.
__attribute__((constructor)) void read_rules() {
    log_path = std::getenv("COMFORT_FAIL_LOG");
    const char* text = std::getenv("COMFORT_FAIL");
    while (text != nullptr && *text != '\0' && rule_count < MOST_RULES) {
        const char* end = std::strchr(text, ',');
        const std::size_t length =
            end != nullptr ? static_cast<std::size_t>(end - text) : std::strlen(text);
        Rule& rule = rules[rule_count];
        if (!parse_rule(text, length, rule) || (rule.after_previous && rule_count == 0)) {
            static constexpr char BAD[] = "failing_call: a rule of COMFORT_FAIL does not parse\n";
            syscall(SYS_write, STDERR_FILENO, BAD, sizeof BAD - 1);
            _exit(125);
        }
        ++rule_count;
        text = end != nullptr ? end + 1 : nullptr;
    }
}

const char* kind_of_file(int file) {
    struct stat status {};
    if (file < 0 || fstat(file, &status) != 0) {
        return "";
    }
    if (S_ISCHR(status.st_mode)) {
        const int saved_errno = errno;
        const bool terminal = isatty(file) == 1;
        errno = saved_errno;
        return terminal ? "tty" : "device";
    }
    if (S_ISREG(status.st_mode)) {
        return "file";
    }
    return S_ISFIFO(status.st_mode) ? "pipe" : "";
}

bool matches(const char* kind, const Subject& subject) {
    if (*kind == '\0') {
        return true;
    }
    if (subject.modes != nullptr) {
        const bool line = (subject.modes->c_lflag & ICANON) != 0;
        return std::strcmp(kind, line ? "line" : "key") == 0;
    }
    if (subject.path != nullptr) {
        return std::strcmp(kind, starts_with(subject.path, "/dev/") ? "tty" : "file") == 0;
    }
    if (std::strcmp(kind, "bell") == 0) {
        return subject.bytes != nullptr &&
               std::memchr(subject.bytes, '\a', subject.count) != nullptr;
    }
    if (*kind >= '0' && *kind <= '9') {
        return std::strtol(kind, nullptr, 10) == subject.file;
    }
    return std::strcmp(kind, kind_of_file(subject.file)) == 0;
}

// Appends "CALL[@KIND] N WHAT WHEN" to the log, by system calls of its own so that none of this
// module's rules count them.
void note(const Rule& rule, const char* what) {
    if (log_path == nullptr) {
        return;
    }
    char line[96];
    std::size_t length = 0;
    auto add = [&](const char* text) {
        for (; *text != '\0' && length < sizeof line - 1; ++text) {
            line[length++] = *text;
        }
    };
    add(CALL_NAMES[rule.call]);
    if (rule.kind[0] != '\0') {
        add("@");
        add(rule.kind);
    }
    const auto add_number = [&](long long n) {
        char digits[24];
        int count = 0;
        for (; n > 0 || count == 0; n /= 10) {
            digits[count++] = static_cast<char>('0' + n % 10);
        }
        while (count > 0) {
            const char digit[2] = {digits[--count], '\0'};
            add(digit);
        }
    };
    add(" ");
    add_number(rule.seen);
    add(" ");
    add(what);
    add(" ");
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    add_number(static_cast<long long>(now.tv_sec) * 1000000 + now.tv_nsec / 1000);
    add("\n");
    const int saved_errno = errno;
    const long file =
        syscall(SYS_openat, AT_FDCWD, log_path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (file >= 0) {
        syscall(SYS_write, file, line, length);
        syscall(SYS_close, file);
    }
    errno = saved_errno;
}

// The module's own signals go by the system call, so that no rule on kill counts them.
void send_self(int signal_number) {
    syscall(SYS_kill, getpid(), signal_number);
}

const char* name_of(const Named* table, std::size_t count, int value) {
    for (std::size_t i = 0; i < count; ++i) {
        if (table[i].value == value) {
            return table[i].name;
        }
    }
    return "?";
}

// What is to be done about one call: fail it with `error`, or make it and then send `signal`.
struct Verdict {
    int error = 0;
    int signal = 0;
    bool end_of_input = false;
};

Verdict judge(Call call, const Subject& subject) {
    Verdict verdict;
    for (int i = 0; i < rule_count; ++i) {
        Rule& rule = rules[i];
        if (rule.call != call || !matches(rule.kind, subject) ||
            (rule.after_previous && !rules[i - 1].applied)) {
            continue;
        }
        ++rule.seen;
        if (rule.seen != rule.nth && !(rule.always && rule.seen > rule.nth)) {
            continue;
        }
        rule.applied = true;
        if (rule.mark) {
            note(rule, "MARK");
        } else if (rule.hold) {
            note(rule, "HOLD");
            const int saved_errno = errno;
            sigset_t none;
            sigemptyset(&none);
            sigsuspend(&none);
            errno = saved_errno;
        } else if (rule.end_of_input) {
            note(rule, "EOF");
            verdict.end_of_input = true;
        } else if (rule.error != 0) {
            note(rule, name_of(ERRORS, std::size(ERRORS), rule.error));
            verdict.error = rule.error;
        } else if (rule.before) {
            note(rule, name_of(SIGNALS, std::size(SIGNALS), rule.signal));
            send_self(rule.signal);
        } else {
            note(rule, name_of(SIGNALS, std::size(SIGNALS), rule.signal));
            verdict.signal = rule.signal;
        }
    }
    return verdict;
}

void after(const Verdict& verdict) {
    if (verdict.signal != 0) {
        const int saved_errno = errno;
        send_self(verdict.signal);
        errno = saved_errno;
    }
}

// The functions this module stands in front of, looked up once before main: dlsym() is not
// safe in a signal handler, and the program calls some of them from its handlers.
constexpr const char* NEXT_NAMES[] = {"open",         "open64",  "openat",    "openat64",
                                      "read",         "write",   "tcgetattr", "tcsetattr",
                                      "fcntl",        "fcntl64", "ioctl",     "poll",
                                      "ppoll",        "select",  "pselect",   "clock_nanosleep",
                                      "nanosleep",    "close",   "pipe2",     "clock_gettime",
                                      "gettimeofday", "time",    "kill",      "sigprocmask"};
void* next_functions[std::size(NEXT_NAMES)] = {};

__attribute__((constructor)) void find_next_functions() {
    for (std::size_t i = 0; i < std::size(NEXT_NAMES); ++i) {
        next_functions[i] = dlsym(RTLD_NEXT, NEXT_NAMES[i]);
    }
}

// The next definition of the function: the C library's, or a sanitizer's in front of it.
template <typename Function>
Function next(const char* name) {
    for (std::size_t i = 0; i < std::size(NEXT_NAMES); ++i) {
        if (std::strcmp(NEXT_NAMES[i], name) == 0) {
            if (next_functions[i] == nullptr) {  // called before the lookup, as main has not begun
                next_functions[i] = dlsym(RTLD_NEXT, name);
            }
            return reinterpret_cast<Function>(next_functions[i]);
        }
    }
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Makes the call through `function` unless a rule fails it, in which case it returns `failed`
// with errno set.
template <typename Result, typename Function, typename... Arguments>
Result through(Call call, const Subject& subject, const char* name, Result failed,
               Arguments... arguments) {
    const Verdict verdict = judge(call, subject);
    if (verdict.error != 0) {
        errno = verdict.error;
        return failed;
    }
    static_assert(sizeof(Function) == sizeof(void*));
    const auto function = next<Function>(name);
    const Result result = function(arguments...);
    after(verdict);
    return result;
}

Subject on_file(int file) {
    Subject subject;
    subject.file = file;
    return subject;
}

Subject on_path(const char* path) {
    Subject subject;
    subject.path = path;
    return subject;
}

// poll and select go by the first descriptor they watch.
Subject on_poll(const pollfd* files, nfds_t count) {
    return on_file(count > 0 ? files[0].fd : -1);
}

Subject on_select(int count, const fd_set* reading, const fd_set* writing) {
    for (int file = 0; file < count; ++file) {
        if ((reading != nullptr && FD_ISSET(file, reading)) ||
            (writing != nullptr && FD_ISSET(file, writing))) {
            return on_file(file);
        }
    }
    return on_file(-1);
}

mode_t mode_argument(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

using OpenFunction = int (*)(const char*, int, mode_t);
using OpenAtFunction = int (*)(int, const char*, int, mode_t);
using ReadFunction = ssize_t (*)(int, void*, std::size_t);
using WriteFunction = ssize_t (*)(int, const void*, std::size_t);
using PollFunction = int (*)(pollfd*, nfds_t, int);
using PpollFunction = int (*)(pollfd*, nfds_t, const timespec*, const sigset_t*);
using SelectFunction = int (*)(int, fd_set*, fd_set*, fd_set*, timeval*);
using PselectFunction = int (*)(int, fd_set*, fd_set*, fd_set*, const timespec*, const sigset_t*);

// The files of COMFORT_WALL_CLOCK and COMFORT_SCREEN_ROOM, read by system calls of this
// module's own; false while the file holds no number.
const char* wall_clock_path = nullptr;
const char* screen_room_path = nullptr;

__attribute__((constructor)) void read_files() {
    wall_clock_path = std::getenv("COMFORT_WALL_CLOCK");
    screen_room_path = std::getenv("COMFORT_SCREEN_ROOM");
}

bool number_in(const char* path, long long& number) {
    if (path == nullptr) {
        return false;
    }
    const int saved_errno = errno;
    char text[32] = {};
    const long file = syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
    long length = 0;
    if (file >= 0) {
        length = syscall(SYS_read, file, text, sizeof text - 1);
        syscall(SYS_close, file);
    }
    errno = saved_errno;
    if (length <= 0) {
        return false;
    }
    char* end = nullptr;
    number = std::strtoll(text, &end, 10);
    return end != text;
}

long long wall_clock_ahead() {
    long long seconds = 0;
    return number_in(wall_clock_path, seconds) ? seconds : 0;
}

// The room the terminals have left once the test has given it; -1 before.
long long room_left = -1;

bool screen_room_given() {
    long long room = 0;
    if (room_left < 0 && number_in(screen_room_path, room) && room >= 0) {
        room_left = room;
    }
    return room_left >= 0;
}

bool on_terminal(int file) {
    return std::strcmp(kind_of_file(file), "tty") == 0;
}

// Waits, as a call that cannot go on does, until a signal comes.
void hold_until_signal() {
    const int saved_errno = errno;
    sigset_t none;
    sigemptyset(&none);
    sigsuspend(&none);
    errno = saved_errno;
}

ssize_t write_within_room(int file, const void* bytes, std::size_t count) {
    const auto real = next<WriteFunction>("write");
    if (count == 0 || !screen_room_given() || !on_terminal(file)) {
        return real(file, bytes, count);
    }
    const bool blocking = (syscall(SYS_fcntl, file, F_GETFL) & O_NONBLOCK) == 0;
    ssize_t written = 0;
    if (room_left > 0) {
        const auto taken = static_cast<std::size_t>(room_left) < count
                               ? static_cast<std::size_t>(room_left)
                               : count;
        written = real(file, bytes, taken);
        if (written > 0) {
            room_left -= written;
        }
        if (written < 0 || static_cast<std::size_t>(written) == count) {
            return written;
        }
    }
    if (!blocking) {
        if (written > 0) {
            return written;
        }
        errno = EAGAIN;
        return -1;
    }
    hold_until_signal();  // the rest would wait for room that never comes
    if (written > 0) {
        return written;
    }
    errno = EINTR;
    return -1;
}

// A poll for room on a terminal that has none: nothing is ready within the timeout.
bool finds_no_room(const pollfd* files, nfds_t count) {
    return count > 0 && (files[0].events & POLLOUT) != 0 && screen_room_given() && room_left == 0 &&
           on_terminal(files[0].fd);
}

int wait_out(pollfd* files, nfds_t count, int milliseconds) {
    for (nfds_t i = 0; i < count; ++i) {
        files[i].revents = 0;
    }
    if (milliseconds < 0) {
        hold_until_signal();
        errno = EINTR;
        return -1;
    }
    return next<PollFunction>("poll")(nullptr, 0, milliseconds);
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return through<int, OpenFunction>(OPEN, on_path(path), "open", -1, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return through<int, OpenFunction>(OPEN, on_path(path), "open64", -1, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return through<int, OpenAtFunction>(OPEN, on_path(path), "openat", -1, folder, path, flags,
                                        mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_argument(flags, arguments);
    va_end(arguments);
    return through<int, OpenAtFunction>(OPEN, on_path(path), "openat64", -1, folder, path, flags,
                                        mode);
}

// What a fortified build calls for an open() without a mode.
int __open_2(const char* path, int flags) {
    return open(path, flags);
}

int __open64_2(const char* path, int flags) {
    return open64(path, flags);
}

int __openat_2(int folder, const char* path, int flags) {
    return openat(folder, path, flags);
}

int __openat64_2(int folder, const char* path, int flags) {
    return openat64(folder, path, flags);
}

ssize_t read(int file, void* bytes, std::size_t count) {
    const Verdict verdict = judge(READ, on_file(file));
    if (verdict.end_of_input) {
        return 0;
    }
    if (verdict.error != 0) {
        errno = verdict.error;
        return -1;
    }
    const ssize_t result = next<ReadFunction>("read")(file, bytes, count);
    after(verdict);
    return result;
}

ssize_t __read_chk(int file, void* bytes, std::size_t count, std::size_t) {
    return read(file, bytes, count);
}

ssize_t write(int file, const void* bytes, std::size_t count) {
    Subject subject = on_file(file);
    subject.bytes = bytes;
    subject.count = count;
    const Verdict verdict = judge(WRITE, subject);
    if (verdict.error != 0) {
        errno = verdict.error;
        return -1;
    }
    const ssize_t result = write_within_room(file, bytes, count);
    after(verdict);
    return result;
}

int tcgetattr(int file, termios* modes) noexcept {
    using Function = int (*)(int, termios*);
    return through<int, Function>(TCGETATTR, on_file(file), "tcgetattr", -1, file, modes);
}

int tcsetattr(int file, int when, const termios* modes) noexcept {
    using Function = int (*)(int, int, const termios*);
    Subject subject = on_file(file);
    subject.modes = modes;
    return through<int, Function>(TCSETATTR, subject, "tcsetattr", -1, file, when, modes);
}

// Every fcntl command the program could use takes an int, a pointer or nothing; a register's
// worth passed on serves all three.
int fcntl(int file, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    using Function = int (*)(int, int, void*);
    return through<int, Function>(FCNTL, on_file(file), "fcntl", -1, file, command, argument);
}

int fcntl64(int file, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    using Function = int (*)(int, int, void*);
    return through<int, Function>(FCNTL, on_file(file), "fcntl64", -1, file, command, argument);
}

int ioctl(int file, unsigned long request, ...) noexcept {
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    using Function = int (*)(int, unsigned long, void*);
    return through<int, Function>(IOCTL, on_file(file), "ioctl", -1, file, request, argument);
}

// The C library declares poll's array as written to only; the events in it are read, too.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

int poll(pollfd* files, nfds_t count, int milliseconds) {
    if (finds_no_room(files, count)) {
        return wait_out(files, count, milliseconds);
    }
    return through<int, PollFunction>(POLL, on_poll(files, count), "poll", -1, files, count,
                                      milliseconds);
}

int __poll_chk(pollfd* files, nfds_t count, int milliseconds, std::size_t) {
    return poll(files, count, milliseconds);
}

int ppoll(pollfd* files, nfds_t count, const timespec* limit, const sigset_t* mask) {
    return through<int, PpollFunction>(POLL, on_poll(files, count), "ppoll", -1, files, count,
                                       limit, mask);
}

int __ppoll_chk(pollfd* files, nfds_t count, const timespec* limit, const sigset_t* mask,
                std::size_t) {
    return ppoll(files, count, limit, mask);
}

int select(int count, fd_set* reading, fd_set* writing, fd_set* failing, timeval* limit) {
    return through<int, SelectFunction>(SELECT, on_select(count, reading, writing), "select", -1,
                                        count, reading, writing, failing, limit);
}

int pselect(int count, fd_set* reading, fd_set* writing, fd_set* failing, const timespec* limit,
            const sigset_t* mask) {
    return through<int, PselectFunction>(SELECT, on_select(count, reading, writing), "pselect", -1,
                                         count, reading, writing, failing, limit, mask);
}

// It answers its error rather than setting errno.
int clock_nanosleep(clockid_t clock, int flags, const timespec* until, timespec* left) {
    const Verdict verdict = judge(CLOCK_NANOSLEEP, Subject{});
    if (verdict.error != 0) {
        return verdict.error;
    }
    using Function = int (*)(clockid_t, int, const timespec*, timespec*);
    const int result = next<Function>("clock_nanosleep")(clock, flags, until, left);
    after(verdict);
    return result;
}

int nanosleep(const timespec* how_long, timespec* left) {
    using Function = int (*)(const timespec*, timespec*);
    return through<int, Function>(NANOSLEEP, Subject{}, "nanosleep", -1, how_long, left);
}

int close(int file) {
    using Function = int (*)(int);
    return through<int, Function>(CLOSE, on_file(file), "close", -1, file);
}

// Made by hand rather than through(): its array is only written to, which through()'s copy
// of the pointer would hide from the compiler's check of that.
int pipe2(int files[2], int flags) noexcept {
    const Verdict verdict = judge(PIPE, Subject{});
    if (verdict.error != 0) {
        errno = verdict.error;
        return -1;
    }
    using Function = int (*)(int*, int);
    const int result = next<Function>("pipe2")(files, flags);
    after(verdict);
    return result;
}

int pipe(int files[2]) noexcept {
    return pipe2(files, 0);
}

int kill(pid_t process, int signal_number) noexcept {
    using Function = int (*)(pid_t, int);
    return through<int, Function>(KILL, Subject{}, "kill", -1, process, signal_number);
}

int sigprocmask(int how, const sigset_t* set, sigset_t* previous) noexcept {
    using Function = int (*)(int, const sigset_t*, sigset_t*);
    return through<int, Function>(SIGPROCMASK, Subject{}, "sigprocmask", -1, how, set, previous);
}

// The wall clock as the test has set it.
int clock_gettime(clockid_t clock, timespec* now) noexcept {
    using Function = int (*)(clockid_t, timespec*);
    const int result = next<Function>("clock_gettime")(clock, now);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
        now->tv_sec += static_cast<time_t>(wall_clock_ahead());
    }
    return result;
}

int gettimeofday(timeval* now, void* zone) noexcept {
    using Function = int (*)(timeval*, void*);
    const int result = next<Function>("gettimeofday")(now, zone);
    if (result == 0) {
        now->tv_sec += static_cast<time_t>(wall_clock_ahead());
    }
    return result;
}

time_t time(time_t* now) noexcept {
    using Function = time_t (*)(time_t*);
    const time_t result = next<Function>("time")(nullptr) + static_cast<time_t>(wall_clock_ahead());
    if (now != nullptr) {
        *now = result;
    }
    return result;
}

}  // extern "C"
