#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "advisor_run.h"
#include "captured_io.h"

namespace {

struct EndingSignal {
    std::string name;
    int number;
};

void PrintTo(const EndingSignal& s, std::ostream* out) {
    *out << s.name;
}

// Whether the signal's default action ends a process on the system the tests run on: a child
// that raises it with the default action either ends by it or goes on.
bool ends_a_process(int signal_number) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit no_core{0, 0};
        setrlimit(RLIMIT_CORE, &no_core);
        struct sigaction by_default {};
        by_default.sa_handler = SIG_DFL;
        sigemptyset(&by_default.sa_mask);
        sigaction(signal_number, &by_default, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        raise(signal_number);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        return false;
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == signal_number;
}

std::string signal_name(int number) {
#if defined(SIGRTMIN) && defined(SIGRTMAX)
    if (number >= SIGRTMIN) {
        return number == SIGRTMIN   ? std::string("SIGRTMIN")
               : number == SIGRTMAX ? std::string("SIGRTMAX")
                                    : "SIGRTMIN_" + std::to_string(number - SIGRTMIN);
    }
#endif
#if defined(__GLIBC__)
    if (const char* name = sigabbrev_np(number); name != nullptr) {
        return std::string("SIG") + name;
    }
#endif
    return "SIGNAL_" + std::to_string(number);
}

// Every signal whose default action ends a process here, as the running system says, not the
// build: the program must catch each of them to give the terminal back. SIGKILL cannot be
// caught, SIGPIPE is ignored (lost output says it), and numbers the C library keeps for itself
// (glibc's between the last standard signal and SIGRTMIN) nobody can catch.
std::vector<EndingSignal> ending_signals() {
    std::vector<EndingSignal> list;
#if defined(SIGRTMAX)
    const int last = SIGRTMAX;
#else
    const int last = NSIG - 1;
#endif
    for (int number = 1; number <= last; ++number) {
        struct sigaction current {};
        if (number == SIGKILL || number == SIGPIPE || sigaction(number, nullptr, &current) != 0) {
            continue;
        }
        if (ends_a_process(number)) {
            list.push_back({signal_name(number), number});
        }
    }
    return list;
}

class EndingSignals : public ::testing::TestWithParam<EndingSignal> {};

TEST_P(EndingSignals, GiveTheTerminalBackAndStillEndTheProgram) {
    const int signal_number = GetParam().number;
    auto session = start_at_menu();
    const std::string before = session->raw();
    session->signal(signal_number);
    EXPECT_TRUE(killed_by(session->wait_for_exit(), signal_number));
    // The panel colours were in force: plain attributes again.
    EXPECT_EQ(session->raw(), before + GIVEN_BACK);
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals, ::testing::ValuesIn(ending_signals()),
                         [](const ::testing::TestParamInfo<EndingSignal>& info) {
                             return info.param.name;
                         });

struct BackgroundCase {
    const char* what;
    int signal_number;
    bool input_from_pipe;  // as `comfort-advisor < script`, the screen still the terminal
};

void PrintTo(const BackgroundCase& c, std::ostream* out) {
    *out << c.what;
}

class EndedInTheBackground : public ::testing::TestWithParam<BackgroundCase> {};

// The screen is the shell's now: no attribute, cursor or line end is written over it, and the
// modes come back without the program being stopped for touching the terminal.
TEST_P(EndedInTheBackground, RestoresTheModesWithoutStoppingAndWritesNothing) {
    const BackgroundCase& c = GetParam();
    PtySession::Options options;
    options.with_foreground_holder = true;
    options.input_from_pipe = c.input_from_pipe;
    auto session = start_at_menu(options);
    session->exempt(PtySession::Invariant::SCREEN_RESTORED,
                    "ended in the background: nothing is written over the other group's screen");
    session->take_foreground();
    ASSERT_NE(session->foreground_group(), session->pid());
    const std::string before = session->raw();
    session->signal(c.signal_number);
    EXPECT_TRUE(killed_by(session->wait_for_exit(), c.signal_number));
    EXPECT_EQ(session->raw().substr(before.size()), "") << "written over the shell's screen";
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
}

const BackgroundCase BACKGROUND_CASES[] = {
    {"SIGTERM", SIGTERM, false},
    {"SIGHUP", SIGHUP, false},
    {"SIGINT", SIGINT, false},
    {"SIGTERM with input from a pipe", SIGTERM, true},
};

INSTANTIATE_TEST_SUITE_P(Signals, EndedInTheBackground, ::testing::ValuesIn(BACKGROUND_CASES));

TEST(WaysOut, HangupIgnoredByWhoeverStartedItStaysIgnored) {
    PtySession::Options options;
    options.ignore_hangup = true;
    auto session = start_at_menu(options);
    session->signal(SIGHUP);
    session->settle();
    ASSERT_FALSE(session->has_exited());
    EXPECT_TRUE(session->wait_until_waiting_for_input());

    // When the terminal then goes away the program sees the end of its input and ends.
    session->hang_up();
    EXPECT_TRUE(ended_normally(session->wait_for_exit()));
}

TEST(WaysOut, OutputThroughAPipeFromTheKeyboardsTerminal) {
    // As in `comfort-advisor | tee log`: the screen goes down the pipe and the echo of what is
    // typed with it, in its order; so do the words of the end, while the pipe is read, so that
    // what reads it ends as the screen does.
    PtySession::Options options;
    options.output_to_pipe = true;
    PtySession session(PROGRAM, PICTURES, options);
    const std::string menu = "\x1b[0m" + picture_file(TITLE) + "\x1b[0m" + picture_file(MENU) +
                             PANEL_COLOURS + SELECT_OPTION;
    ASSERT_TRUE(session.wait_until([&] { return session.piped() == menu; }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.send("e");
    ASSERT_TRUE(session.wait_until([&] { return session.piped().ends_with("Temperature:  "); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.send("72\r");
    ASSERT_TRUE(session.wait_until([&] { return session.piped().ends_with("Humidity:  "); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_EQ(session.raw(), "");
    EXPECT_NE(session.piped().find("Temperature:  72\n"), std::string::npos);

    const std::string before = session.piped();
    session.signal(SIGTERM);
    EXPECT_TRUE(killed_by(session.wait_for_exit(), SIGTERM));
    EXPECT_EQ(session.piped(), before + PLAIN_AGAIN + "\x1b[24;1f\n");
    EXPECT_EQ(session.raw(), "");
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
}

TEST(WaysOut, OutputToAFileWithTheKeyboardATerminal) {
    // As in `comfort-advisor > log`: the screens go into the file, the echo of what is typed to
    // the terminal it is typed on, where the user sees it, and none of it into the file.
    char pattern[] = "/tmp/advisor-output-XXXXXX";
    const int made = mkstemp(pattern);
    ASSERT_GE(made, 0);
    close(made);
    const std::string log = pattern;
    PtySession::Options options;
    options.output_file = log.c_str();
    PtySession session(PROGRAM, PICTURES, options);
    const auto logged = [&] { return read_file(log); };
    ASSERT_TRUE(session.wait_until([&] { return logged().ends_with(SELECT_OPTION); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.send("e");
    ASSERT_TRUE(session.wait_until([&] { return logged().ends_with("Temperature:  "); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.send("72\r");
    ASSERT_TRUE(session.wait_until([&] { return logged().ends_with("Humidity:  "); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.send("8");
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == "72\r\n8"; }))
        << "the terminal shows " << ::testing::PrintToString(session.raw());
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_EQ(session.screen().row_text(1), "72");
    EXPECT_EQ(session.screen().row_text(2), "8");
    // The screens and nothing else: no echo between the questions.
    EXPECT_EQ(logged(), "\x1b[0m" + picture_file(TITLE) + "\x1b[0m" + picture_file(MENU) +
                            PANEL_COLOURS + SELECT_OPTION + PANEL_COLOURS + CLEAR_PANEL +
                            ASK_TEMPERATURE + CLEAR_PANEL + ASK_HUMIDITY);
    session.send("5\r");
    ASSERT_TRUE(session.wait_until([&] { return logged().ends_with(MODERATE); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.send("q");
    EXPECT_TRUE(ended_normally(session.wait_for_exit()));
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
    unlink(log.c_str());
}

TEST(WaysOut, KeyboardLeftNonBlockingIsWaitedOnAndLeftAsFound) {
    PtySession::Options options;
    options.nonblocking_keyboard = true;
    auto session = start_at_menu(options);
    session->settle();
    ASSERT_FALSE(session->has_exited()) << "the first read's EAGAIN was taken for the end";
    const std::string at_menu = session->raw();
    session->send("b");
    ASSERT_TRUE(
        session->wait_until([&] { return session->raw() == at_menu + painted(INFORMATION); }));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    session->send("x");
    ASSERT_TRUE(session->wait_until(
        [&] { return session->raw() == at_menu + painted(INFORMATION) + menu_bytes(); }));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    session->send("q");
    EXPECT_TRUE(ended_normally(session->wait_for_exit()));
    EXPECT_NE(session->terminal_file_flags() & O_NONBLOCK, 0);
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
}

TEST(WaysOut, ScriptDrivenThroughPipes) {
    // B, a key to close it, then Q: no terminal, so no mode changes, the farewell line in its
    // place before the clear, and plain attributes last.
    const PipeRun run = run_with_pipes(PROGRAM, PICTURES, "bxq", std::chrono::seconds(20));
    ASSERT_TRUE(run.ended_in_time);
    EXPECT_TRUE(ended_normally(run.status));
    const std::string plain_menu = "\x1b[0m" + picture_file(MENU) + PANEL_COLOURS + SELECT_OPTION;
    EXPECT_EQ(run.output, "\x1b[0m" + picture_file(TITLE) + plain_menu + "\x1b[0m" +
                              picture_file(INFORMATION) + plain_menu + "\x1b[0m" +
                              picture_file(FAREWELL) + FAREWELL_END_PIPED);
}

TEST(WaysOut, EndOfInputEndsAtOnce) {
    const PipeRun run = run_with_pipes(PROGRAM, PICTURES, "", std::chrono::seconds(20));
    ASSERT_TRUE(run.ended_in_time);
    EXPECT_TRUE(ended_normally(run.status));
    EXPECT_EQ(run.output, "\x1b[0m" + picture_file(TITLE) + "\x1b[0m" + picture_file(MENU) +
                              PANEL_COLOURS + SELECT_OPTION + PLAIN_AGAIN);
}

TEST(WaysOut, OutputThatCannotBeWrittenEndsTheProgram) {
    // Nobody reads the output: the first write fails, and SIGPIPE must not be what ends it.
    const PipeRun run =
        run_with_pipes(PROGRAM, PICTURES, "", std::chrono::seconds(20), /*output_closed=*/true);
    ASSERT_TRUE(run.ended_in_time);
    ASSERT_TRUE(WIFEXITED(run.status)) << "wait status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
}

}  // namespace

namespace {

struct StalledCase {
    const char* what;
    bool through_pipe;  // a pipe nobody reads, or else a terminal that has stopped reading
    int signals;        // ending signals sent: the first alone, or a second one after it
};

void PrintTo(const StalledCase& c, std::ostream* out) {
    *out << c.what;
}

class StalledScreen : public ::testing::TestWithParam<StalledCase> {};

TEST_P(StalledScreen, TheModesComeBackFirstAndTheEndingSignalEndsTheProgramWithinASecond) {
    const StalledCase& c = GetParam();
    PtySession::Options options;
    options.output_to_pipe = c.through_pipe;
    PtySession session(PROGRAM, PICTURES, options);
    session.exempt(PtySession::Invariant::SCREEN_RESTORED,
                   "a screen that reads nothing until the program has ended gets none of the "
                   "end's sequences");
    session.exempt(PtySession::Invariant::STREAM_COMPLETE,
                   "what such a screen holds ends where its buffer filled, inside a sequence or "
                   "not");
    ASSERT_TRUE(session.wait_until([&] {
        return (c.through_pipe ? session.piped() : session.raw()).ends_with(SELECT_OPTION);
    }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.stop_reading();
    session.send(many_screens());
    // Held up in a write: found there time after time, not just passing through.
    int seen_writing = 0;
    ASSERT_TRUE(session.wait_until([&] {
        seen_writing = session.writing_output() ? seen_writing + 1 : 0;
        return seen_writing >= 5;
    })) << "never held up in a write";

    const auto signalled = std::chrono::steady_clock::now();
    session.signal(SIGTERM);
    // Whenever the program waits on the screen with its words, or once it has ended, the
    // modes are already back: they need nothing from the screen.
    ASSERT_TRUE(session.wait_until([&] {
        return session.waiting_in_poll() || session.waiting_in_select() || session.has_exited();
    }));
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()))
        << "the keyboard was still in key mode while the words waited for the screen";
    if (c.signals == 2) {
        session.signal(SIGTERM);
    }
    const auto left =
        std::chrono::milliseconds(1000) - std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now() - signalled);
    EXPECT_TRUE(
        killed_by(session.wait_for_exit(std::max(left, std::chrono::milliseconds(0))), SIGTERM))
        << "not ended within a second of the first signal";
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
}

const StalledCase STALLED_CASES[] = {
    {"a terminal nobody reads, one signal", false, 1},
    {"a terminal nobody reads, a second signal", false, 2},
    {"a full pipe, one signal", true, 1},
    {"a full pipe, a second signal", true, 2},
};

INSTANTIATE_TEST_SUITE_P(EndingSignals, StalledScreen, ::testing::ValuesIn(STALLED_CASES));

TEST(WaysOut, ANonBlockingScreenThatFallsBehindIsWaitedFor) {
    PtySession::Options options;
    options.nonblocking_keyboard = true;
    auto session = start_at_menu(options);
    ASSERT_TRUE(waits_for_a_screen_that_falls_behind(
        *session, [&] { return session->waiting_in_poll() || session->waiting_in_select(); }));
    session->send("q");
    EXPECT_TRUE(ended_normally(session->wait_for_exit()));
}

TEST(WaysOut, ASignalThatInterruptsAWriteToABusyScreenLetsTheWriteGoOn) {
    // A resize, and a stop and fg, while the program is blocked writing to a screen that is
    // slow to take its bytes: the write goes on, and so does the program.
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped and continued" : "resized");
        PtySession::Options options;
        options.as_shell_job = stop;
        auto session = start_at_menu(options);
        session->stop_reading();
        session->send(many_screens());
        ASSERT_TRUE(session->wait_until([&] {
            return session->blocked_writing(STDOUT_FILENO) && session->pending_input();
        })) << "not blocked in a write: "
            << session->current_syscall();
        if (stop) {
            // Taken at the next boundary between two characters, which may be inside the
            // screen's backlog: the screen reads on meanwhile.
            session->signal(SIGTSTP);
            session->resume_reading();
            ASSERT_TRUE(session->wait_for_stops(1));
            ASSERT_FALSE(session->has_exited()) << "ended by an interrupted write";
            session->continue_job();
        } else {
            session->resize(24, 80);
            // Blocked writing again, or ended by the interruption.
            ASSERT_TRUE(session->wait_until(
                [&] { return session->has_exited() || session->blocked_writing(STDOUT_FILENO); }));
            ASSERT_FALSE(session->has_exited()) << "ended by an interrupted write";
            session->resume_reading();
        }
        ASSERT_TRUE(session->wait_until([&] {
            return session->raw().ends_with(painted(INFORMATION) + menu_bytes()) &&
                   !session->pending_input();
        }));
        ASSERT_TRUE(session->wait_until_waiting_for_input());
        session->send("q");
        EXPECT_TRUE(ended_normally(session->wait_for_exit()));
    }
}

TEST(WaysOut, ThroughTeeTheFarewellLeavesTheCursorAtTheTopLeft) {
    // Standard output a pipe: the print stream's beep and line end go out before the clear that
    // follows them, so the cursor ends at the top left; the last words follow them down the pipe.
    PtySession::Options options;
    options.output_to_pipe = true;
    PtySession session(PROGRAM, PICTURES, options);
    ASSERT_TRUE(session.wait_until([&] { return session.piped().ends_with(SELECT_OPTION); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.send("q");
    EXPECT_TRUE(ended_normally(session.wait_for_exit()));
    EXPECT_TRUE(session.piped().ends_with(picture_file(FAREWELL) + "\a\n\x1b[0m\x1b[2J\x1b[1;1f" +
                                          PLAIN_AGAIN));
    EXPECT_EQ(session.raw(), "");
}

}  // namespace

namespace {

// Started by a parent that left a signal blocked, as some launchers and threaded parents do:
// the program works as it does for any other parent. A resize still repaints, kill -TERM still
// ends it with the terminal given back, kill -TSTP still stops it. (A signal left ignored stays
// ignored: see HangupIgnoredByWhoeverStartedItStaysIgnored.)
class BlockedByTheParent {
  public:
    explicit BlockedByTheParent(int signal_number) {
        const char* wrapper = std::getenv("ADVISOR_WRAPPER");
        saved_ = wrapper != nullptr ? wrapper : "";
        // perl blocks the signal and execs the rest of the command in the same process: the
        // mask is kept across exec.
        const std::string blocking = "perl -MPOSIX -e 'sigprocmask(SIG_BLOCK, POSIX::SigSet->new(" +
                                     std::to_string(signal_number) +
                                     ")) or die; exec { $ARGV[0] } @ARGV or die' ";
        setenv("ADVISOR_WRAPPER", (blocking + saved_).c_str(), 1);
    }
    ~BlockedByTheParent() {
        setenv("ADVISOR_WRAPPER", saved_.c_str(), 1);
    }
    BlockedByTheParent(const BlockedByTheParent&) = delete;
    BlockedByTheParent& operator=(const BlockedByTheParent&) = delete;

  private:
    std::string saved_;
};

struct BlockedCase {
    const char* name;
    int signal_number;
};

void PrintTo(const BlockedCase& c, std::ostream* out) {
    *out << c.name;
}

class SignalBlockedAtStart : public ::testing::TestWithParam<BlockedCase> {};

TEST_P(SignalBlockedAtStart, StillDoesWhatTheSignalAsks) {
    const BlockedCase& c = GetParam();
    const BlockedByTheParent blocked(c.signal_number);
    PtySession::Options options;
    options.as_shell_job = c.signal_number == SIGTSTP;
    auto session = start_at_menu(options);
    const std::string before = session->raw();
    switch (c.signal_number) {
        case SIGWINCH:
            session->resize(30, 100);
            EXPECT_TRUE(session->wait_until([&] {
                return session->raw() == before + menu_bytes();
            })) << "no repaint after a resize: it wrote "
                << ::testing::PrintToString(session->raw().substr(before.size()));
            EXPECT_TRUE(session->wait_until_waiting_for_input());
            break;
        case SIGTERM:
            session->signal(SIGTERM);
            ASSERT_TRUE(killed_by(session->wait_for_exit(), SIGTERM));
            EXPECT_EQ(session->raw().substr(before.size()), GIVEN_BACK);
            break;
        case SIGTSTP:
            session->signal(SIGTSTP);
            ASSERT_TRUE(session->wait_for_stops(1)) << "not stopped";
            EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
            session->continue_job();
            EXPECT_TRUE(session->wait_until(
                [&] { return session->raw() == before + GIVEN_BACK + menu_bytes(); }));
            EXPECT_TRUE(session->wait_until_waiting_for_input());
            break;
        default:
            break;
    }
    if (!session->has_exited()) {
        session->send("q");
        EXPECT_TRUE(ended_normally(session->wait_for_exit()));
    }
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
}

const BlockedCase BLOCKED_CASES[] = {
    {"SIGWINCH", SIGWINCH},
    {"SIGTERM", SIGTERM},
    {"SIGTSTP", SIGTSTP},
};

INSTANTIATE_TEST_SUITE_P(Signals, SignalBlockedAtStart, ::testing::ValuesIn(BLOCKED_CASES),
                         [](const ::testing::TestParamInfo<BlockedCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
