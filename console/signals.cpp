#include "console/signals.h"

#include <cerrno>
#include <csignal>

#include "console/terminal.h"
#include "console/wait.h"

namespace {

// Written by the handlers, taken by the main flow, which reads each and clears it only if it
// was set: a signal of the same kind that lands in between is the same request, already being
// seen to (and its byte in the wake-up pipe wakes the next wait, which finds nothing more).
volatile sig_atomic_t pending_stop = 0;
volatile sig_atomic_t pending_continue = 0;
volatile sig_atomic_t pending_resize = 0;

int take(volatile sig_atomic_t& pending) {
    const int value = pending;
    if (value != 0) {
        pending = 0;
    }
    return value;
}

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

// No SA_RESTART: a read or a write that a signal cuts short returns, and its loop sees to the
// signal before it goes on.
void install(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal_number, &action, nullptr);
}

// A signal ignored by whoever started the program (nohup) stays ignored.
void install_unless_ignored(int signal_number, void (*handler)(int), int flags) {
    struct sigaction current {};
    sigaction(signal_number, nullptr, &current);
    if (current.sa_handler != SIG_IGN) {
        install(signal_number, handler, flags);
    }
}

// Reaches tcsetattr, tcgetpgrp, getpgrp, sigprocmask, poll, select and write (through
// tear_down_in_handler), then signal and raise: all async-signal-safe.
void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    // A second ending signal while the first is under way (a teardown that waits on a screen
    // that does not take its words) ends the program at once: the handler was reset on entry
    // (SA_RESETHAND), and another signal finds the teardown begun.
    tear_down_in_handler();
    (void)signal(signal_number, SIG_DFL);
    (void)raise(signal_number);
    errno = saved_errno;
}

// The handlers below reach write() alone.
void on_stop_signal(int signal_number) {
    const int saved_errno = errno;
    pending_stop = signal_number;
    wake_main_flow();
    errno = saved_errno;
}

void on_continue(int) {
    const int saved_errno = errno;
    pending_continue = 1;
    wake_main_flow();
    errno = saved_errno;
}

void on_resize(int) {
    const int saved_errno = errno;
    pending_resize = 1;
    wake_main_flow();
    errno = saved_errno;
}

}  // namespace

void catch_signals() {
    for (const int signal_number : ENDING_SIGNALS) {
        install_unless_ignored(signal_number, on_ending_signal, SA_RESETHAND | SA_NODEFER);
    }
#if defined(SIGRTMIN) && defined(SIGRTMAX)  // the real-time signals, where there are any
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
        install_unless_ignored(signal_number, on_ending_signal, SA_RESETHAND | SA_NODEFER);
    }
#endif
    for (const int signal_number : STOP_SIGNALS) {
        install_unless_ignored(signal_number, on_stop_signal, 0);
    }
    install_unless_ignored(SIGCONT, on_continue, 0);
    install(SIGWINCH, on_resize, 0);
    (void)signal(SIGPIPE, SIG_IGN);
}

Signalled take_signalled() {
    // Emptied first: a signal that lands after the look below wakes the next wait.
    drain_wake_pipe();
    Signalled taken{};
    taken.stop = take(pending_stop);
    taken.continued = take(pending_continue) != 0;
    taken.resized = take(pending_resize) != 0;
    return taken;
}

bool anything_signalled() {
    return pending_stop != 0 || pending_continue != 0 || pending_resize != 0;
}

bool stop_by(int signal_number) {
    // Generating the stop discards a continue still pending from before, so the one seen after
    // it is this stop's own.
    pending_continue = 0;
    struct sigaction by_default {};
    struct sigaction previous {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(signal_number, &by_default, &previous);
    // The whole process group, as the terminal itself stops a job: with a pipe for the keyboard
    // the job is stopped only once all of it is, and only then does the shell take it for
    // stopped and continue it on `fg`.
    (void)kill(0, signal_number);  // stopped here until continued; the continue's handler runs
    sigaction(signal_number, &previous, nullptr);
    // A stop the system discarded (an orphaned process group) brings no continue.
    return take(pending_continue) != 0;
}
