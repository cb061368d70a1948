#include "console/signals/signals.h"

#include <cerrno>
#include <csignal>

#include "console/signals/wait.h"
#include "console/terminal/terminal.h"

namespace {

// Written by the handlers, which hold one another off (each one's mask has the others): the
// number of the last stop, continue and resize, and the stop's signal, numbered in the order
// they came. Each handler stores its record first and the count last, and the main flow reads
// the record between two reads of the count until they agree, so that it never sees half of
// one.
volatile sig_atomic_t signal_count = 0;
volatile sig_atomic_t stop_signal = 0;
volatile sig_atomic_t stop_at = 0;
volatile sig_atomic_t continue_at = 0;
volatile sig_atomic_t resize_at = 0;

// The main flow's own: the signals it has taken, up to this number.
int taken_up_to = 0;

// Every signal whose default action ends the process, crashes included. SIGPIPE is not among
// them: a closed pipe shows up as a failed write instead. The default actions of the signals
// outside POSIX's own list differ between systems (SIGIO and SIGPWR end the process on some and
// are discarded on others), so the build tries each and defines COMFORT_ENDS_<name> for those
// whose default action ended a process. One listed whose default action does not end the process
// would give the terminal back, and then leave the program running without it.
constexpr int ENDING_SIGNALS[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,  SIGUSR1,
    SIGSEGV,   SIGUSR2, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS,
#if COMFORT_ENDS_SIGPOLL
    SIGPOLL,
#endif
#if COMFORT_ENDS_SIGIO
    SIGIO,
#endif
#if COMFORT_ENDS_SIGPWR
    SIGPWR,
#endif
#if COMFORT_ENDS_SIGSTKFLT
    SIGSTKFLT,
#endif
#if COMFORT_ENDS_SIGLOST
    SIGLOST,
#endif
#if COMFORT_ENDS_SIGEMT
    SIGEMT,
#endif
};

// Ctrl-Z is an ordinary key, but a stop can still come from elsewhere, or from reading or
// setting the terminal in the background.
constexpr int STOP_SIGNALS[] = {SIGTSTP, SIGTTIN, SIGTTOU};

sigset_t ending_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : ENDING_SIGNALS) {
        sigaddset(&set, signal_number);
    }
#if defined(SIGRTMIN) && defined(SIGRTMAX)  // the real-time signals, where there are any
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        sigaddset(&set, signal_number);
    }
#endif
    return set;
}

sigset_t recorded_set() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal_number : STOP_SIGNALS) {
        sigaddset(&set, signal_number);
    }
    sigaddset(&set, SIGCONT);
    sigaddset(&set, SIGWINCH);
    return set;
}

// No SA_RESTART: a read or a write that a signal cuts short returns, and its loop sees to the
// signal before it goes on.
void install(int signal_number, void (*handler)(int), const sigset_t& held) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_mask = held;
    action.sa_flags = 0;
    sigaction(signal_number, &action, nullptr);
}

// A signal ignored by whoever started the program (nohup) stays ignored.
void install_unless_ignored(int signal_number, void (*handler)(int), const sigset_t& held) {
    struct sigaction current {};
    sigaction(signal_number, nullptr, &current);
    if (current.sa_handler != SIG_IGN) {
        install(signal_number, handler, held);
    }
}

void set_action(int signal_number, void (*action)(int)) {
    struct sigaction plain {};
    plain.sa_handler = action;
    sigemptyset(&plain.sa_mask);
    sigaction(signal_number, &plain, nullptr);
}

void let_through(int signal_number) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal_number);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
}

// Runs with every ending signal held (its mask). Reaches tcgetpgrp, getpgrp, tcgetattr,
// tcsetattr, tcflush, sigprocmask, poll, select and write (through the terminal's handler
// halves, which compose their words by hand), then sigaction, sigprocmask and raise: all
// async-signal-safe. Through a pipe it also asks ioctl(FIONREAD) whether the pipe was read:
// POSIX leaves ioctl off its list, but it is a bare system call that touches none of the
// program's state. Once a teardown has begun, the main flow's or an earlier handler's,
// nothing more is written: the signal only ends the program.
void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    if (restore_modes_in_handler()) {
        // The modes are back: from here a second ending signal ends the program at once.
        const sigset_t ending = ending_set();
        sigprocmask(SIG_UNBLOCK, &ending, nullptr);
        restore_screen_in_handler();
    }
    set_action(signal_number, SIG_DFL);
    let_through(signal_number);
    (void)raise(signal_number);
    errno = saved_errno;
}

// The handlers below reach write() alone.
int next_number() {
    return signal_count + 1;
}

// Volatile stores are made in the order written, so the count goes out after the record.
void count(int number) {
    signal_count = number;
}

void on_stop_signal(int signal_number) {
    const int saved_errno = errno;
    const int number = next_number();
    stop_signal = signal_number;
    stop_at = number;
    count(number);
    wake_main_flow();
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    const int number = next_number();
    continue_at = number;
    count(number);
    wake_main_flow();
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    const int number = next_number();
    resize_at = number;
    count(number);
    wake_main_flow();
    errno = saved_errno;
}

int larger(int first, int second) {
    return first > second ? first : second;
}

struct Record {
    int stop;
    int stop_at;
    int continue_at;
    int resize_at;
};

// The handlers' record as one whole: read again when a signal landed while it was read.
Record read_record() {
    for (;;) {
        const int before = signal_count;
        const Record record{stop_signal, stop_at, continue_at, resize_at};
        if (signal_count == before) {
            return record;
        }
    }
}

// A continue ends whatever came before it: the stops it continued, and the resizes and
// continues a repaint after it sees to anyway.
void take_up_to(int number) {
    taken_up_to = larger(taken_up_to, number);
}

}  // namespace

void catch_signals() {
    const sigset_t ending = ending_set();
    for (const int signal_number : ENDING_SIGNALS) {
        install_unless_ignored(signal_number, on_ending_signal, ending);
    }
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        install_unless_ignored(signal_number, on_ending_signal, ending);
    }
#endif
    const sigset_t recorded = recorded_set();
    for (const int signal_number : STOP_SIGNALS) {
        install_unless_ignored(signal_number, on_stop_signal, recorded);
    }
    install_unless_ignored(SIGCONT, on_continue, recorded);
    install(SIGWINCH, on_resize, recorded);
    (void)signal(SIGPIPE, SIG_IGN);
    // A parent may have left some of them blocked (a launcher's threads, say): the program's
    // design needs every one of them to come.
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    sigprocmask(SIG_UNBLOCK, &recorded, nullptr);
}

Events take_events() {
    // Emptied first: a signal that lands after the look below wakes the next wait.
    drain_wake_pipe();
    const Record record = read_record();
    Events taken{};
    if (record.stop_at > taken_up_to && record.stop_at > record.continue_at) {
        taken.stop = record.stop;
        taken.stop_number = record.stop_at;
    }
    taken.continued = record.continue_at > taken_up_to;
    taken.resized = record.resize_at > taken_up_to;
    take_up_to(larger(record.stop_at, larger(record.continue_at, record.resize_at)));
    return taken;
}

bool events_waiting() {
    return signal_count != taken_up_to;
}

bool stop_by(int signal_number, int since) {
    // Read once, before anything else: a continue that lands after this read, at any moment of
    // what follows, is seen below and ends the stop.
    const int continued_before = continue_at;
    if (continued_before > since) {
        take_up_to(continued_before);
        return true;  // continued already: the stop is over before it began
    }
    // The stop is made held, so that it takes effect only once the continue count has been
    // looked at after it; a continue is never held, so none can be left pending for the stop to
    // discard. One that comes after the stop is made discards the held stop itself.
    sigset_t held;
    sigset_t before;
    sigemptyset(&held);
    sigaddset(&held, signal_number);
    sigprocmask(SIG_BLOCK, &held, &before);
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    set_action(signal_number, SIG_DFL);
    // The whole process group, as the terminal itself stops a job: with a pipe for the keyboard
    // the job is stopped only once all of it is, and only then does the shell take it for
    // stopped and continue it on `fg`.
    (void)kill(0, signal_number);
    if (continue_at != continued_before) {
        // A continue came while the stop was being made: the held stop is thrown away (an
        // ignored signal that is pending is discarded), and the rest of the group, which the
        // stop reached, goes on too.
        set_action(signal_number, SIG_IGN);
        (void)kill(0, SIGCONT);
    }
    // Stopped here, by the default action, if the stop is still to be taken, until continued;
    // the continue's handler runs then.
    sigprocmask(SIG_SETMASK, &before, nullptr);
    sigaction(signal_number, &previous, nullptr);
    const int continued = continue_at;
    if (continued == continued_before) {
        return false;
    }
    // The continue that ended this stop is seen to here, not once more by the event loop.
    take_up_to(continued);
    return true;
}

bool wait_for_the_foreground() {
    while (in_background()) {
        if (!stop_by(SIGTTOU, signal_count)) {
            return false;
        }
    }
    return true;
}

void hold_ending_signals() {
    const sigset_t ending = ending_set();
    sigprocmask(SIG_BLOCK, &ending, nullptr);
}

void let_ending_signals_through() {
    const sigset_t ending = ending_set();
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
}
