// Ending signals at the edges of the terminal's life: a second one while the first gives the
// modes back, one while another process group has the terminal, and one while the normal end
// writes its last words. The failing-call module sends the signal at the very moment.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>

#include <csignal>
#include <optional>
#include <string>

#include "advisor_run.h"

namespace {

struct SignalCase {
    const char* name;  // as COMFORT_FAIL names it
    int number;
};

void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

const SignalCase ENDING[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};

std::string signal_name(const ::testing::TestParamInfo<SignalCase>& info) {
    return info.param.name;
}

::testing::AssertionResult modes_as_at_start(const PtySession& session) {
    if (same_modes(session.modes(), session.modes_at_start())) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "left with ICANON " << ((session.modes().c_lflag & ICANON) != 0) << ", ECHO "
           << ((session.modes().c_lflag & ECHO) != 0);
}

class SameSignalTwice : public ::testing::TestWithParam<SignalCase> {};

// The second comes just as the first one's handler gives the found modes back: it must not end
// the program before they are back.
TEST_P(SameSignalTwice, WhileTheModesAreGivenBackStillLeavesThemAsAtStart) {
    const SignalCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    // The first line-mode tcsetattr of a session with no stop is the one that gives the modes
    // back.
    const FailingCalls failing(std::string("tcsetattr@line:") + c.name + ":1:before");
    auto session = start_at_menu();
    session->exempt(PtySession::Invariant::SCREEN_RESTORED,
                    "the second signal, let through once the modes are back, ends it before the "
                    "end's sequences");
    session->signal(c.number);
    EXPECT_TRUE(killed_by(session->wait_for_exit(), c.number));
    EXPECT_TRUE(failing.first_applied()) << "the modes were not given back through tcsetattr";
    EXPECT_TRUE(modes_as_at_start(*session));
}

INSTANTIATE_TEST_SUITE_P(EndingSignals, SameSignalTwice, ::testing::ValuesIn(ENDING), signal_name);

struct ShellCase {
    const char* name;
    int number;  // the ending signal
    // The shell sets modes of its own as it takes the terminal; else the terminal keeps the
    // program's key mode, as a shell that sets none leaves it.
    bool shell_sets_modes;
};

void PrintTo(const ShellCase& c, std::ostream* out) {
    *out << c.name;
}

class EndedWhileTheShellHasTheTerminal : public ::testing::TestWithParam<ShellCase> {};

// Stopped by SIGSTOP, which it cannot catch, the program has given nothing back; the shell
// takes the terminal, and the user types at its prompt. Then `kill %1`: the signal, and a
// continue in the background. The terminal is the shell's: its screen and the keys typed for
// it are left alone, and so are its modes, unless they are still the program's own key mode,
// which the program puts back as it found them.
TEST_P(EndedWhileTheShellHasTheTerminal, LeavesTheShellsModesScreenAndKeysAlone) {
    const ShellCase& c = GetParam();
    PtySession::Options options;
    options.as_shell_job = true;
    auto session = start_at_menu(options);
    session->exempt(PtySession::Invariant::MODES_RESTORED, "the terminal is the shell's");
    session->exempt(PtySession::Invariant::SCREEN_RESTORED, "the terminal is the shell's");
    session->signal(SIGSTOP);
    ASSERT_TRUE(session->wait_for_stops(1));
    ASSERT_NE(session->foreground_group(), session->pid());
    termios shell_modes = session->modes_at_start();
    shell_modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);  // as a line editor sets them
    shell_modes.c_cc[VMIN] = 1;
    shell_modes.c_cc[VTIME] = 0;
    if (c.shell_sets_modes) {
        session->set_modes(shell_modes);
    }
    session->send("ls");
    ASSERT_TRUE(session->wait_until([&] { return session->pending_input(); }));
    const std::string before = session->raw();

    session->signal(c.number);
    session->continue_job_in_background();
    EXPECT_TRUE(killed_by(session->wait_for_exit(), c.number));
    EXPECT_TRUE(session->pending_input()) << "the keys typed for the shell were thrown away";
    const termios& expected = c.shell_sets_modes ? shell_modes : session->modes_at_start();
    EXPECT_TRUE(same_modes(session->modes(), expected))
        << "left with ICANON " << ((session->modes().c_lflag & ICANON) != 0) << ", ECHO "
        << ((session->modes().c_lflag & ECHO) != 0);
    EXPECT_EQ(session->raw().substr(before.size()), "") << "written over the shell's screen";
}

const ShellCase SHELL_CASES[] = {
    {"SIGTERM", SIGTERM, true},
    {"SIGHUP", SIGHUP, true},
    {"SIGINT", SIGINT, true},
    {"SIGTERMOverItsOwnKeyMode", SIGTERM, false},
    {"SIGHUPOverItsOwnKeyMode", SIGHUP, false},
};

INSTANTIATE_TEST_SUITE_P(EndingSignals, EndedWhileTheShellHasTheTerminal,
                         ::testing::ValuesIn(SHELL_CASES),
                         [](const ::testing::TestParamInfo<ShellCase>& info) {
                             return std::string(info.param.name);
                         });

struct LastWordsCase {
    const char* name;
    const char* rule;
};

void PrintTo(const LastWordsCase& c, std::ostream* out) {
    *out << c.name;
}

class EndingSignalDuringTheEnd : public ::testing::TestWithParam<LastWordsCase> {};

// After Q and the farewell the modes are given back, then the last words are written: an
// ending signal in between, or between two of those words, still leaves plain attributes and
// the cursor shown on the screen before the program ends.
TEST_P(EndingSignalDuringTheEnd, StillGetsTheLastWordsWritten) {
    const LastWordsCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const FailingCalls failing(c.rule);
    auto session = start_at_menu();
    session->send("q");
    const std::optional<int> status = session->wait_for_exit();
    ASSERT_TRUE(status) << "it did not end";
    ASSERT_NE(failing.log().find("SIGTERM"), std::string::npos)
        << "nothing was written after the modes were given back; applied: " << failing.log();
    EXPECT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) ||
                (WIFEXITED(*status) && WEXITSTATUS(*status) == 0))
        << "wait status " << *status;
    EXPECT_NE(session->raw().find(painted(FAREWELL)), std::string::npos);
    EXPECT_TRUE(session->screen().cursor_visible()) << "the cursor was left hidden";
    EXPECT_EQ(last_attributes(session->raw()), "\x1b[0m") << "the attributes were left as set";
    EXPECT_TRUE(modes_as_at_start(*session));
}

// MARK notes the tcsetattr that gives the modes back; the signal comes at the first write
// after it, whatever that write holds.
const LastWordsCase LAST_WORDS_CASES[] = {
    {"BeforeTheFirstWrite", "tcsetattr@line:MARK:1,write:SIGTERM:+1:before"},
    {"AfterTheFirstWrite", "tcsetattr@line:MARK:1,write:SIGTERM:+1:after"},
};

INSTANTIATE_TEST_SUITE_P(EndingSignals, EndingSignalDuringTheEnd,
                         ::testing::ValuesIn(LAST_WORDS_CASES),
                         [](const ::testing::TestParamInfo<LastWordsCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

// Once the farewell has cleared the screen, the ordinary end leaves the cursor at its top left.
// An ending signal during that end (as the modes are given back, or at the last words) ends it
// the same way: the teardown's words are written once, not again by the signal's handler.
struct ClearedEndCase {
    const char* name;
    const char* rule;  // for the failing-call module
};

void PrintTo(const ClearedEndCase& c, std::ostream* out) {
    *out << c.name;
}

class EndingSignalOnTheClearedScreen : public ::testing::TestWithParam<ClearedEndCase> {};

TEST_P(EndingSignalOnTheClearedScreen, LeavesTheCursorAtTheTopLeft) {
    const ClearedEndCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const FailingCalls failing(c.rule);
    auto session = start_at_menu();
    const std::string before = session->raw();
    session->send("q");
    const std::optional<int> status = session->wait_for_exit();
    ASSERT_TRUE(status) << "it did not end";
    ASSERT_NE(failing.log().find("SIGTERM"), std::string::npos)
        << "no signal was sent; applied: " << failing.log();
    EXPECT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) ||
                (WIFEXITED(*status) && WEXITSTATUS(*status) == 0))
        << "wait status " << *status;
    const std::string after = session->raw().substr(before.size());
    EXPECT_TRUE(after.ends_with(FAREWELL_END))
        << "the end wrote " << ::testing::PrintToString(after.substr(painted(FAREWELL).size()));
    const TerminalScreen& screen = session->screen();
    EXPECT_TRUE(cleared_with_the_cursor_home(screen));
    EXPECT_TRUE(modes_as_at_start(*session));
}

// The first line-mode tcsetattr of a session with no stop gives the modes back at the end; MARK
// notes it, for the last words' write after it.
const ClearedEndCase CLEARED_END_CASES[] = {
    {"BeforeTheModesAreBack", "tcsetattr@line:SIGTERM:1:before"},
    {"AfterTheModesAreBack", "tcsetattr@line:SIGTERM:1:after"},
    {"BeforeTheLastWords", "tcsetattr@line:MARK:1,write:SIGTERM:+1:before"},
    {"AfterTheLastWords", "tcsetattr@line:MARK:1,write:SIGTERM:+1:after"},
};

INSTANTIATE_TEST_SUITE_P(EndingSignals, EndingSignalOnTheClearedScreen,
                         ::testing::ValuesIn(CLEARED_END_CASES),
                         [](const ::testing::TestParamInfo<ClearedEndCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
