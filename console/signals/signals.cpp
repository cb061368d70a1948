#include "console/signals/signals.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "console/signals/wait.h"
#include "console/terminal/terminal.h"

namespace {

// Written by the handlers, which hold one another off (each one's mask has the others): the
// number of the last stop, continue and resize, and the stop's signal, numbered in the order
// they came. Each handler stores its record first and the count last; the main flow reads the
// record between two reads of the count until they agree. The numbers wrap: they are compared
// by their distance back from the count, never by size.
volatile sig_atomic_t signal_count = 0;
volatile sig_atomic_t stop_signal = 0;
volatile sig_atomic_t stop_at = 0;
volatile sig_atomic_t continue_at = 0;
volatile sig_atomic_t resize_at = 0;

static_assert(sizeof(sig_atomic_t) == sizeof(SignalCount));

SignalCount loaded(const volatile sig_atomic_t& number) {
    return static_cast<SignalCount>(number);
}

// Set by output while the screen may stand inside a sequence or a character, and the ending
// signal that came then, which the main flow is to end by.
volatile sig_atomic_t screen_unit_open = 0;
volatile sig_atomic_t ending_deferred = 0;

// The main flow's own: the signals it has taken, up to this number.
SignalCount taken_up_to = 0;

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

// Built in the main flow before any handler is installed, so that a handler only reads it:
// SIGRTMIN and SIGRTMAX are library calls on some systems.
sigset_t ending_set;
bool ending_set_built = false;

const sigset_t& ending_signals() {
    if (!ending_set_built) {
        sigemptyset(&ending_set);
        for (const int signal_number : ENDING_SIGNALS) {
            sigaddset(&ending_set, signal_number);
        }
#if defined(SIGRTMIN) && defined(SIGRTMAX)  // the real-time signals, where there are any
        for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
            sigaddset(&ending_set, signal_number);
        }
#endif
        ending_set_built = true;
    }
    return ending_set;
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
// signal before it goes on. `held` are held while a handler runs; a default or an ignore holds
// none. One function for every disposition the program sets.
void set_action(int signal_number, void (*action)(int), const sigset_t* held = nullptr) {
    struct sigaction plain {};
    plain.sa_handler = action;
    sigemptyset(&plain.sa_mask);
    if (held != nullptr) {
        plain.sa_mask = *held;
    }
    sigaction(signal_number, &plain, nullptr);
}

// A signal that whoever started the program ignored (nohup) stays ignored.
void install_unless_ignored(int signal_number, void (*handler)(int), const sigset_t& held) {
    struct sigaction current {};
    sigaction(signal_number, nullptr, &current);
    if (current.sa_handler != SIG_IGN) {
        set_action(signal_number, handler, &held);
    }
}

void let_through(int signal_number) {
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal_number);
    sigprocmask(SIG_UNBLOCK, &one, nullptr);
}

// Restores the terminal and ends the program by the signal's default action, from the ending
// handler or from the main flow, with every ending signal held. Calls tcgetpgrp, getpgrp,
// tcgetattr, tcsetattr, tcflush, sigemptyset, sigaddset, sigprocmask, poll, select and write (in
// the terminal's handler halves), then sigaction and raise: all async-signal-safe. Through a
// pipe it also calls ioctl(FIONREAD), which POSIX leaves off its list but is a bare system call
// that touches none of the program's state. Once a teardown has begun, the main flow's or an
// earlier handler's, it writes nothing and only ends the program.
void end_by(int signal_number) {
    if (restore_modes_in_handler()) {
        // The modes are back: from here a second ending signal ends the program at once.
        sigprocmask(SIG_UNBLOCK, &ending_set, nullptr);
        restore_screen_in_handler();
    }
    set_action(signal_number, SIG_DFL);
    let_through(signal_number);
    (void)raise(signal_number);
}

void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    // Inside a sequence or a character, a clean-up written now would land in the middle of it:
    // the main flow finishes that unit, soon, and then ends by this signal. The wake-up's timer
    // cuts short a write that blocks meanwhile. A second ending signal ends at once.
    if (screen_unit_open != 0 && ending_deferred == 0) {
        ending_deferred = signal_number;
        wake_main_flow();
        errno = saved_errno;
        return;
    }
    end_by(signal_number);
    errno = saved_errno;
}

// The handlers below call write() alone.
sig_atomic_t next_number() {
    return static_cast<sig_atomic_t>(loaded(signal_count) + 1);
}

// Volatile stores are made in the order written, so the count goes out after the record.
void count(sig_atomic_t number) {
    signal_count = number;
}

void on_stop_signal(int signal_number) {
    const int saved_errno = errno;
    const sig_atomic_t number = next_number();
    stop_signal = signal_number;
    stop_at = number;
    count(number);
    wake_main_flow();
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    const sig_atomic_t number = next_number();
    continue_at = number;
    count(number);
    wake_main_flow();
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    const sig_atomic_t number = next_number();
    resize_at = number;
    count(number);
    wake_main_flow();
    errno = saved_errno;
}

struct Record {
    SignalCount count;  // the signals so far: the record is theirs
    int stop;
    SignalCount stop_at;
    SignalCount continue_at;
    SignalCount resize_at;
};

// The handlers' record as one whole: read again when a signal landed while it was read.
Record read_record() {
    for (;;) {
        const SignalCount before = loaded(signal_count);
        const Record record{before, stop_signal, loaded(stop_at), loaded(continue_at),
                            loaded(resize_at)};
        if (loaded(signal_count) == before) {
            return record;
        }
    }
}

// How many signals back from `count` the one numbered `number` came: 0 for the last.
SignalCount back_from(SignalCount count, SignalCount number) {
    return count - number;
}

}  // namespace

void catch_signals() {
    const sigset_t& ending = ending_signals();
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
    // A continue continues the process whatever its disposition, and a resize changes the
    // screen whatever its: both are caught even where the parent ignored them.
    set_action(SIGCONT, on_continue, &recorded);
    set_action(SIGWINCH, on_resize, &recorded);
    (void)signal(SIGPIPE, SIG_IGN);
    // A parent may have left some of them blocked (a launcher's threads, say): every one of
    // them must come.
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);
    sigprocmask(SIG_UNBLOCK, &recorded, nullptr);
}

Events take_events() {
    // Emptied first: a signal that lands after the look below wakes the next wait.
    drain_wake_pipe();
    const Record record = read_record();
    // The signals since the last look are the last `fresh` ones.
    const SignalCount fresh = back_from(record.count, taken_up_to);
    const SignalCount stop_back = back_from(record.count, record.stop_at);
    const SignalCount continue_back = back_from(record.count, record.continue_at);
    Events taken{};
    // A stop that a continue came after is over.
    if (stop_back < fresh && stop_back < continue_back) {
        taken.stop = record.stop;
        taken.stop_number = record.stop_at;
    }
    taken.continued = continue_back < fresh;
    taken.resized = back_from(record.count, record.resize_at) < fresh;
    taken_up_to = record.count;
    return taken;
}

bool events_waiting() {
    return loaded(signal_count) != taken_up_to;
}

bool stop_by(int signal_number, SignalCount since) {
    // Read once, before anything else: a continue that lands after this read, at any moment of
    // what follows, is seen below and ends the stop.
    const SignalCount continued_before = loaded(continue_at);
    const SignalCount now = loaded(signal_count);
    if (back_from(now, continued_before) < back_from(now, since)) {
        // Continued already: the stop is over before it began, and so is all before the
        // continue, which a repaint after it sees to anyway.
        taken_up_to = continued_before;
        return true;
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
    if (loaded(continue_at) != continued_before) {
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
    const SignalCount continued = loaded(continue_at);
    if (continued == continued_before) {
        return false;
    }
    // The continue that ended this stop is seen to here, not once more by the event loop.
    taken_up_to = continued;
    return true;
}

bool wait_for_the_foreground() {
    while (in_background()) {
        if (!stop_by(SIGTTOU, loaded(signal_count))) {
            return false;
        }
    }
    return true;
}

void hold_ending_signals() {
    sigprocmask(SIG_BLOCK, &ending_signals(), nullptr);
}

void let_ending_signals_through() {
    sigprocmask(SIG_UNBLOCK, &ending_signals(), nullptr);
}

void note_screen_unit_open(bool open) {
    screen_unit_open = open ? 1 : 0;
}

int deferred_ending() {
    return ending_deferred;
}

void end_by_deferred_signal() {
    hold_ending_signals();  // as in its handler, whose mask holds every ending signal
    end_by(ending_deferred);
    std::_Exit(EXIT_FAILURE);  // not reached: the signal's default action ends the program
}
