// Signals the parent left ignored, under a shell's job control. A continue and a resize are
// caught all the same: the system continues the program whatever the continue's disposition,
// and the screen changes whatever the resize's. A stop or an ending signal that the parent
// ignored stays ignored: sent from elsewhere, it changes nothing.
#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "advisor_run.h"

namespace {

// While it lives, the program is started by a bash that ignores the signals first (`trap ''`),
// which the program inherits, under whatever wrapper the run already has.
class IgnoredByTheParent {
  public:
    explicit IgnoredByTheParent(const std::string& signals) {
        const char* wrapper = std::getenv("ADVISOR_WRAPPER");
        saved_wrapper_ = wrapper != nullptr ? wrapper : "";
        const std::string command =
            "bash -c 'trap \"\" " + signals + "; exec \"$@\"' ignoring " + saved_wrapper_;
        setenv("ADVISOR_WRAPPER", command.c_str(), 1);
    }
    ~IgnoredByTheParent() {
        setenv("ADVISOR_WRAPPER", saved_wrapper_.c_str(), 1);
    }
    IgnoredByTheParent(const IgnoredByTheParent&) = delete;
    IgnoredByTheParent& operator=(const IgnoredByTheParent&) = delete;

  private:
    std::string saved_wrapper_;
};

PtySession::Options shell_job() {
    PtySession::Options options;
    options.as_shell_job = true;
    return options;
}

::testing::AssertionResult in_key_mode(const PtySession& session) {
    if ((session.modes().c_lflag & (ICANON | ECHO | ISIG)) != 0) {
        return ::testing::AssertionFailure()
               << "ICANON=" << ((session.modes().c_lflag & ICANON) != 0)
               << " ECHO=" << ((session.modes().c_lflag & ECHO) != 0);
    }
    return ::testing::AssertionSuccess();
}

TEST(IgnoredContinue, StoppedThenBgThenFgTakesTheTerminalAgain) {
    const IgnoredByTheParent ignored("CONT");
    Dialogue d(shell_job());
    PtySession& session = *d.session;
    const std::string at_menu = session.raw();
    session.signal(SIGTSTP);
    ASSERT_TRUE(session.wait_for_stops(1));
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == at_menu + GIVEN_BACK; }));
    // bg: reading the keyboard from the background stops it again, with nothing written.
    session.continue_job_in_background();
    ASSERT_TRUE(session.wait_for_stops(2)) << "it went on in the background";
    EXPECT_EQ(session.raw().substr(at_menu.size()), GIVEN_BACK);
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
    session.continue_job();
    ASSERT_TRUE(session.wait_until([&] {
        return session.raw() == at_menu + GIVEN_BACK + menu_bytes();
    })) << "after fg it wrote "
        << ::testing::PrintToString(session.raw().substr(at_menu.size() + GIVEN_BACK.size()));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_TRUE(in_key_mode(session));
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
}

TEST(IgnoredContinue, StartedInTheBackgroundThenFgStarts) {
    const IgnoredByTheParent ignored("CONT");
    PtySession::Options options = shell_job();
    options.started_in_background = true;
    options.errors_to_pipe = true;
    PtySession session(PROGRAM, PICTURES, options);
    ASSERT_TRUE(session.wait_for_stops(1)) << "it did not wait for the foreground";
    EXPECT_EQ(session.raw(), "");
    session.continue_job();
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == painted(TITLE) + menu_bytes(); }))
        << "after fg it wrote " << ::testing::PrintToString(session.raw().substr(0, 200))
        << " and said " << ::testing::PrintToString(session.errors());
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_TRUE(in_key_mode(session));
    session.send("q");
    EXPECT_TRUE(ended_normally(session.wait_for_exit()));
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
}

TEST(IgnoredResize, IsCaughtTheScreenPaintedAnewAndTheNoticeShown) {
    const IgnoredByTheParent ignored("WINCH");
    Dialogue d(shell_job());
    PtySession& session = *d.session;
    std::string expected = session.raw() + menu_bytes();
    session.resize(30, 100);
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == expected; }))
        << "not painted anew after a resize";
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.resize(20, 60);
    ASSERT_TRUE(session.wait_for_text(1, 1, "The advisor needs 80 columns and 24 rows;"))
        << "no notice on a screen too small";
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    expected = session.raw() + menu_bytes();
    session.resize(24, 80);
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == expected; }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
}

struct IgnoredCase {
    const char* name;  // as trap names it
    int signal_number;
};

void PrintTo(const IgnoredCase& c, std::ostream* out) {
    *out << c.name;
}

class IgnoredSignal : public ::testing::TestWithParam<IgnoredCase> {};

// Sent from elsewhere, it neither stops the program nor ends it, nor gives the terminal back:
// nothing is written, and the next key is a command as before.
TEST_P(IgnoredSignal, StaysIgnored) {
    const IgnoredCase& c = GetParam();
    const IgnoredByTheParent ignored(c.name);
    Dialogue d(shell_job());
    PtySession& session = *d.session;
    const std::string at_menu = session.raw();
    session.signal(c.signal_number);
    session.settle();
    ASSERT_TRUE(session.raw().starts_with(at_menu));
    EXPECT_EQ(session.raw().substr(at_menu.size()), "") << "written at the signal";
    EXPECT_FALSE(session.has_exited());
    EXPECT_NE(process_state(session.pid()), 'T') << "stopped";
    EXPECT_TRUE(in_key_mode(session));
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
}

const IgnoredCase IGNORED_CASES[] = {
    {"TSTP", SIGTSTP},
    {"TTIN", SIGTTIN},
    {"TTOU", SIGTTOU},
    {"INT", SIGINT},
};

INSTANTIATE_TEST_SUITE_P(Signals, IgnoredSignal, ::testing::ValuesIn(IGNORED_CASES),
                         [](const ::testing::TestParamInfo<IgnoredCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
