#include "console/signals.h"

#include <cerrno>
#include <csignal>

#include "console/sleep.h"
#include "console/terminal_modes.h"

namespace {

volatile sig_atomic_t repaint_due = 0;
volatile sig_atomic_t ending = 0;
volatile sig_atomic_t lost_noted = 0;
timespec lost_at{};
void (*repaint_screen)() = nullptr;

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

// Stops, continues and resizes wait for each other; an ending signal cuts into any of them.
void install(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int held : STOP_SIGNALS) {
        sigaddset(&action.sa_mask, held);
    }
    sigaddset(&action.sa_mask, SIGCONT);
    sigaddset(&action.sa_mask, SIGWINCH);
    // No SA_RESTART: a wait for a key must return after a continue so the screen is repainted.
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

void on_ending_signal(int signal_number) {
    const int saved_errno = errno;
    // A second ending signal while the first is under way (a teardown that waits on a screen
    // that does not take its words) ends the program at once.
    if (ending == 0) {
        ending = 1;
        restore_terminal();
    }
    // The handler was reset on entry: the signal, raised again or repeated by the faulting
    // instruction, now ends the program as it would have.
    (void)signal(signal_number, SIG_DFL);
    (void)raise(signal_number);
    errno = saved_errno;
}

// The first loss since the screen was last painted is the one that counts.
void note_screen_lost() {
    if (lost_noted == 0) {
        lost_at = monotonic_now();
        lost_noted = 1;
    }
}

// Stops the program by the signal's default action, whatever its handler; back here once it
// is continued. False when the stop was discarded (an orphaned process group cannot stop).
bool stop_by(int signal_number) {
    // A continue still held from before would look like this stop's: let it go first.
    struct sigaction ignored {};
    struct sigaction caught {};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    sigaction(SIGCONT, &ignored, &caught);
    sigaction(SIGCONT, &caught, nullptr);

    struct sigaction by_default {};
    struct sigaction previous {};
    by_default.sa_handler = SIG_DFL;
    sigemptyset(&by_default.sa_mask);
    sigaction(signal_number, &by_default, &previous);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, signal_number);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    (void)raise(signal_number);  // stopped here until continued
    sigprocmask(SIG_BLOCK, &just_this, nullptr);
    sigaction(signal_number, &previous, nullptr);
    sigset_t pending;
    sigpending(&pending);
    return sigismember(&pending, SIGCONT) == 1;
}

// Continued: the terminal is the program's again only in the foreground.
void take_terminal_again() {
    while (in_background() && ending == 0) {
        if (!stop_by(SIGTTOU)) {
            return;
        }
    }
    if (resume_terminal()) {
        note_screen_lost();  // a continue without a stop counts from now
        repaint_due = 1;
    }
}

void on_continue(int) {
    const int saved_errno = errno;
    take_terminal_again();
    errno = saved_errno;
}

void on_stop_signal(int signal_number) {
    const int saved_errno = errno;
    note_screen_lost();
    suspend_terminal();
    stop_by(signal_number);
    // Also when the stop was discarded (an orphaned process group): no SIGCONT comes then.
    take_terminal_again();
    errno = saved_errno;
}

void on_resize(int) {
    note_screen_lost();
    repaint_due = 1;
}

}  // namespace

void catch_signals(void (*repaint)()) {
    repaint_screen = repaint;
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

bool take_repaint_due() {
    if (repaint_due == 0) {
        return false;
    }
    repaint_due = 0;
    lost_noted = 0;
    return true;
}

bool repaint_if_continued() {
    if (!take_repaint_due()) {
        return false;
    }
    if (repaint_screen != nullptr) {
        repaint_screen();
    }
    return true;
}

timespec screen_lost_at() {
    return lost_at;
}
