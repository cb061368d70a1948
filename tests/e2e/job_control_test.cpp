// Stopped from elsewhere and continued, as a shell runs the program as a job: the terminal is
// given back while it is stopped, and taken again, with the screen painted anew, after `fg`.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <memory>

#include "advisor_run.h"

namespace {

PtySession::Options shell_job() {
    PtySession::Options options;
    options.as_shell_job = true;
    return options;
}

// Stops the program and checks that it gave the terminal back before it stopped.
::testing::AssertionResult stops_giving_the_terminal_back(PtySession& session) {
    const std::string before = session.raw();
    session.signal(SIGTSTP);
    if (!session.wait_until_stopped()) {
        return ::testing::AssertionFailure() << "it did not stop";
    }
    session.settle(std::chrono::milliseconds(100));
    if (session.raw() != before + GIVEN_BACK) {
        return ::testing::AssertionFailure()
               << "it wrote " << ::testing::PrintToString(session.raw().substr(before.size()));
    }
    if (!same_modes(session.modes(), session.modes_at_start())) {
        return ::testing::AssertionFailure() << "the keyboard was left in key mode";
    }
    return ::testing::AssertionSuccess();
}

// Brings the stopped job back (fg) and checks that it paints exactly `repainted` and waits for
// a key again.
::testing::AssertionResult continues_painting(PtySession& session, const std::string& repainted) {
    const std::string stopped = session.raw();
    session.continue_job();
    if (!session.wait_until([&] { return session.raw() == stopped + repainted; }) ||
        !session.wait_until_waiting_for_input()) {
        return ::testing::AssertionFailure()
               << "after fg it wrote "
               << ::testing::PrintToString(session.raw().substr(stopped.size()));
    }
    return ::testing::AssertionSuccess();
}

TEST(JobControl, StoppedAtTheMenuThenContinuedPaintsTheMenuAgain) {
    Dialogue d(shell_job());
    PtySession& session = *d.session;
    ASSERT_TRUE(stops_giving_the_terminal_back(session));
    EXPECT_NE(session.foreground_group(), session.pid()) << "the shell took its terminal back";

    ASSERT_TRUE(continues_painting(session, menu_bytes()));
    EXPECT_EQ(session.modes().c_lflag & (ICANON | ECHO | ISIG), 0u) << "key mode again";

    // The keys work as before, an answer survives a second stop, and Q ends it as usual.
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("72\r", "72\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
    ASSERT_TRUE(d.answer("85\r", "85\r\n" + CLEAR_PANEL + "\a" + MODERATE));
    ASSERT_TRUE(stops_giving_the_terminal_back(session));
    ASSERT_TRUE(continues_painting(session, painted(MENU) + PANEL_COLOURS + MODERATE));
    session.send("q");
    EXPECT_TRUE(ended_normally(session.wait_for_exit()));
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
}

class UncaughtStop : public ::testing::TestWithParam<bool> {};

// SIGSTOP cannot be caught: nothing is given back at the stop, and a shell that sets its own
// modes as it takes the terminal back, but not the job's again at `fg`, leaves the terminal in
// line mode. The continue alone, by `fg` or by `kill -CONT`, must take it into key mode again
// and paint the screen anew.
TEST_P(UncaughtStop, ContinuedTakesKeyModeAgainAndRepaints) {
    const bool by_fg = GetParam();
    PtySession::Options options;
    options.as_shell_job = by_fg;
    Dialogue d(options);
    PtySession& session = *d.session;
    const std::string before = session.raw();
    session.signal(SIGSTOP);
    ASSERT_TRUE(session.wait_until_stopped());
    if (by_fg) {
        ASSERT_TRUE(session.wait_for_stops(1));
    }
    session.set_modes(session.modes_at_start());
    if (by_fg) {
        session.continue_job();
    } else {
        session.signal(SIGCONT);
    }
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == before + menu_bytes(); }))
        << "after the continue it wrote "
        << ::testing::PrintToString(session.raw().substr(before.size()));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_EQ(session.modes().c_lflag & (ICANON | ECHO | ISIG), 0u) << "key mode again";
    // One key, no Enter, and no echo but the program's own.
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
}

INSTANTIATE_TEST_SUITE_P(JobControl, UncaughtStop, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "fg" : "kill_CONT");
                         });

class DiscardedStop : public ::testing::TestWithParam<int> {};

// Without a shell the program's process group is orphaned, and the system discards a stop: it
// gives the terminal back for the stop that does not come, then goes on at once, in key mode
// with the screen painted anew, and neither waits for a continue nor tries the stop again.
TEST_P(DiscardedStop, IsNotTakenForAStopTheProgramGoesOnAtOnce) {
    Dialogue d;
    PtySession& session = *d.session;
    const std::string before = session.raw();
    session.signal(GetParam());
    ASSERT_TRUE(session.wait_until([&] {
        return session.raw().size() > before.size() && session.raw().ends_with(menu_bytes());
    })) << "after the stop it wrote "
        << ::testing::PrintToString(session.raw().substr(before.size()));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    const std::string repainted = session.raw();
    session.settle();
    EXPECT_EQ(session.raw(), repainted) << "painted again and again";
    EXPECT_TRUE(shows_picture(session.screen(), MENU, {17}));
    EXPECT_EQ(session.modes().c_lflag & (ICANON | ECHO | ISIG), 0u) << "key mode again";
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
}

INSTANTIATE_TEST_SUITE_P(Signals, DiscardedStop, ::testing::Values(SIGTSTP, SIGTTIN, SIGTTOU),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGTSTP   ? "SIGTSTP"
                                                : info.param == SIGTTIN ? "SIGTTIN"
                                                                        : "SIGTTOU");
                         });

TEST(JobControl, StoppedInTheMiddleOfALineKeepsWhatWasTyped) {
    Dialogue d(shell_job());
    PtySession& session = *d.session;
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("7", "7"));
    ASSERT_TRUE(stops_giving_the_terminal_back(session));

    ASSERT_TRUE(continues_painting(session, painted(MENU) + PANEL_COLOURS + ASK_TEMPERATURE + "7"));
    EXPECT_EQ(session.screen().text_at(17, 15, 33), "Temperature:  7    ");
    ASSERT_TRUE(d.answer("5\r", "5\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
}

// With its keys from a pipe the program cannot tell the background from its keyboard: the
// screen's terminal tells it. Continued there (bg), it stops again before it writes anything.
TEST(JobControl, WithKeysFromAPipeContinuedInTheBackgroundStopsBeforeWriting) {
    PtySession::Options options = shell_job();
    options.input_from_pipe = true;
    auto session = start_at_menu(options);
    session->signal(SIGTSTP);
    ASSERT_TRUE(session->wait_for_stops(1));
    ASSERT_TRUE(session->wait_until([&] { return session->raw().ends_with(GIVEN_BACK); }));
    const std::string stopped = session->raw();
    session->continue_job_in_background();
    ASSERT_TRUE(session->wait_for_stops(2)) << "it went on in the background";
    session->settle(std::chrono::milliseconds(100));
    EXPECT_EQ(session->raw().substr(stopped.size()), "") << "written over the shell's screen";
    ASSERT_TRUE(continues_painting(*session, menu_bytes()));
    session->write_input("b");
    EXPECT_TRUE(session->wait_for_raw(painted(INFORMATION)));
    session->close_input();
    EXPECT_TRUE(ended_normally(session->wait_for_exit()));
}

TEST(JobControl, KeysTypedWhileStoppedAreTakenAfterFg) {
    Dialogue d(shell_job());
    PtySession& session = *d.session;
    ASSERT_TRUE(stops_giving_the_terminal_back(session));
    ASSERT_TRUE(session.wait_for_stops(1));
    // Typed at the shell's terminal, in line mode: echoed there, and queued for the program.
    session.send("b");
    ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with("b"); }));
    const std::string stopped = session.raw();
    session.continue_job();
    ASSERT_TRUE(session.wait_until([&] {
        return session.raw() == stopped + menu_bytes() + painted(INFORMATION);
    })) << "after fg it wrote "
        << ::testing::PrintToString(
               session.raw().substr(std::min(stopped.size(), session.raw().size())).substr(0, 200));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    ASSERT_TRUE(d.answer("x", menu_bytes()));
}

TEST(JobControl, StoppedOnTheTitleScreenOfIPaintsItWithItsPrompt) {
    Dialogue d(shell_job());
    PtySession& session = *d.session;
    ASSERT_TRUE(d.answer("i", painted(TITLE) + PANEL_COLOURS + PRESS_KEY));
    ASSERT_TRUE(stops_giving_the_terminal_back(session));
    ASSERT_TRUE(continues_painting(session, painted(TITLE) + PANEL_COLOURS + PRESS_KEY));
    ASSERT_TRUE(d.answer("x", menu_bytes()));
}

}  // namespace

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// bg after a stop: it is stopped again at once, writes nothing and leaves the modes as the
// shell has them, for longer than any pause; fg then brings it back.
void continue_in_background_and_check_nothing_written(PtySession& session, int stops_so_far) {
    const std::string stopped = session.raw();
    session.continue_job_in_background();
    ASSERT_TRUE(session.wait_for_stops(stops_so_far + 1)) << "not stopped again";
    session.settle(milliseconds(3500));
    EXPECT_EQ(session.raw(), stopped) << "written from the background";
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
}

// Stopped on a screen at some moment, then continued in the background (bg): nothing is written
// and the modes stay the shell's, then fg goes on from where the stop came.
struct BackgroundCase {
    const char* name;
    enum Screen { MENU_SCREEN, TITLE_SCREEN, FAREWELL_SCREEN } screen;
    enum Moment { AT_A_KEY_WAIT, IN_THE_PAUSE, IN_THE_MIDDLE_OF_THE_PICTURE } moment;
};

void PrintTo(const BackgroundCase& c, std::ostream* out) {
    *out << c.name;
}

// A title long enough to be stopped in the middle of.
std::string long_title() {
    std::string title;
    for (int line = 0; line < 6000; ++line) {
        title += "\x1b[1;1f" + std::string(70, 'a' + line % 26) + "\n";
    }
    return title;
}

class ContinuedInTheBackground : public ::testing::TestWithParam<BackgroundCase> {};

TEST_P(ContinuedInTheBackground, WritesNothingUntilFgThenGoesOn) {
    const BackgroundCase& c = GetParam();
    PictureFolder folder({MENU, FAREWELL, INFORMATION});
    const std::string title = long_title();
    std::unique_ptr<PtySession> started;
    Clock::duration stopped_after{};
    if (c.moment == BackgroundCase::IN_THE_MIDDLE_OF_THE_PICTURE) {
        std::ofstream(folder.path() + "/" + TITLE) << title;
        started = std::make_unique<PtySession>(PROGRAM, folder.path(), shell_job());
        PtySession& session = *started;
        ASSERT_TRUE(session.wait_until([&] { return session.raw().size() > 20000; }));
        session.signal(SIGTSTP);
        ASSERT_TRUE(session.wait_for_stops(1));
        session.settle(milliseconds(100));
        ASSERT_LT(session.raw().size(), as_delivered(title).size()) << "not stopped in time";
    } else if (c.screen == BackgroundCase::TITLE_SCREEN) {
        started = std::make_unique<PtySession>(PROGRAM, PICTURES, shell_job());
        PtySession& session = *started;
        ASSERT_TRUE(session.wait_until([&] { return session.raw() == painted(TITLE); }));
        const auto title_shown = Clock::now();
        session.settle(milliseconds(500));
        ASSERT_TRUE(stops_giving_the_terminal_back(session));
        ASSERT_TRUE(session.wait_for_stops(1));
        stopped_after = Clock::now() - title_shown;
    } else {
        started = start_at_menu(shell_job());
        PtySession& session = *started;
        if (c.screen == BackgroundCase::FAREWELL_SCREEN) {
            const std::string at_menu = session.raw();
            session.send("q");
            ASSERT_TRUE(
                session.wait_until([&] { return session.raw() == at_menu + painted(FAREWELL); }));
            ASSERT_TRUE(session.wait_until_sleeping());
        }
        ASSERT_TRUE(stops_giving_the_terminal_back(session));
        ASSERT_TRUE(session.wait_for_stops(1));
    }
    PtySession& session = *started;
    continue_in_background_and_check_nothing_written(session, 1);
    if (c.screen == BackgroundCase::FAREWELL_SCREEN) {
        EXPECT_EQ(session.screen().bells(), 0);
    }

    const std::string before = session.raw();
    if (c.moment == BackgroundCase::IN_THE_MIDDLE_OF_THE_PICTURE) {
        session.continue_job();
        ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(menu_bytes()); },
                                       std::chrono::seconds(60)));
        EXPECT_TRUE(session.wait_until_waiting_for_input());
        EXPECT_TRUE(shows_picture(session.screen(), MENU, {17}));
    } else if (c.screen == BackgroundCase::TITLE_SCREEN) {
        session.continue_job();
        ASSERT_TRUE(session.wait_until([&] { return session.raw() == before + painted(TITLE); }));
        const auto back = Clock::now();
        ASSERT_TRUE(session.wait_until(
            [&] { return session.raw() == before + painted(TITLE) + menu_bytes(); }));
        // The stop lasted longer than the pause: what was left of it comes after fg.
        EXPECT_GE(Clock::now() - back, std::chrono::seconds(2) - stopped_after - milliseconds(100));
        EXPECT_TRUE(session.wait_until_waiting_for_input());
    } else if (c.screen == BackgroundCase::FAREWELL_SCREEN) {
        session.continue_job();
        EXPECT_TRUE(ended_normally(session.wait_for_exit()));
        EXPECT_EQ(session.raw(), before + painted(FAREWELL) + FAREWELL_END);
    } else {
        ASSERT_TRUE(continues_painting(session, menu_bytes()));
        const std::string shown = session.raw();
        session.send("b");
        ASSERT_TRUE(
            session.wait_until([&] { return session.raw() == shown + painted(INFORMATION); }));
        EXPECT_TRUE(session.wait_until_waiting_for_input());
    }
}

const BackgroundCase BACKGROUND_CASES[] = {
    {"AtTheMenu", BackgroundCase::MENU_SCREEN, BackgroundCase::AT_A_KEY_WAIT},
    {"DuringTheTitlesPause", BackgroundCase::TITLE_SCREEN, BackgroundCase::IN_THE_PAUSE},
    {"DuringTheFarewellsPause", BackgroundCase::FAREWELL_SCREEN, BackgroundCase::IN_THE_PAUSE},
    {"InTheMiddleOfTheTitle", BackgroundCase::TITLE_SCREEN,
     BackgroundCase::IN_THE_MIDDLE_OF_THE_PICTURE},
};

INSTANTIATE_TEST_SUITE_P(JobControl, ContinuedInTheBackground,
                         ::testing::ValuesIn(BACKGROUND_CASES),
                         [](const ::testing::TestParamInfo<BackgroundCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(JobControl, RepaintsAfterFgShowOnlyWhatWasOnTheScreen) {
    Dialogue d(shell_job());
    PtySession& session = *d.session;
    // The information screen has no panel message: the menu's prompt is not painted over it.
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
    ASSERT_TRUE(stops_giving_the_terminal_back(session));
    ASSERT_TRUE(continues_painting(session, painted(INFORMATION)));
    ASSERT_TRUE(d.answer("x", menu_bytes()));

    // Either range message comes back in words only, after a stop and after a resize: it
    // beeped once already.
    const auto kept_for_repaints = [&](const std::string& range) {
        const int bells = session.screen().bells();
        std::string quiet_range = range;
        std::erase(quiet_range, '\a');
        const std::string repainted = painted(MENU) + PANEL_COLOURS + quiet_range;
        ASSERT_TRUE(stops_giving_the_terminal_back(session));
        ASSERT_TRUE(continues_painting(session, repainted));
        for (const auto& [rows, columns] : {std::pair{30, 100}, std::pair{24, 80}}) {
            const std::string expected = session.raw() + repainted;
            session.resize(rows, columns);
            ASSERT_TRUE(session.wait_until([&] { return session.raw() == expected; }))
                << "after a resize it wrote "
                << ::testing::PrintToString(
                       session.raw().substr(expected.size() - repainted.size()));
            ASSERT_TRUE(session.wait_until_waiting_for_input());
        }
        EXPECT_EQ(session.screen().bells(), bells);
    };
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("69\r", "69\r\n" + CLEAR_PANEL + TEMPERATURE_RANGE));
    ASSERT_NO_FATAL_FAILURE(kept_for_repaints(TEMPERATURE_RANGE));
    ASSERT_TRUE(d.answer("x", CLEAR_PANEL + ASK_TEMPERATURE_AGAIN));
    ASSERT_TRUE(d.answer("75\r", "75\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
    ASSERT_TRUE(d.answer("101\r", "101\r\n" + CLEAR_PANEL + HUMIDITY_RANGE));
    ASSERT_NO_FATAL_FAILURE(kept_for_repaints(HUMIDITY_RANGE));
    ASSERT_TRUE(d.answer("x", CLEAR_PANEL + ASK_HUMIDITY_AGAIN));
}

}  // namespace

namespace {

// SIGTERM just before or just after the program changes the terminal's modes: as it sets key
// mode again after a stop (as a shell job continued by fg, and in a process group that cannot
// stop, where the stop is discarded and the terminal taken back at once), and as it gives the
// found modes back (at a stop, and in the teardown after the farewell). Whatever the moment,
// the terminal ends in its modes at start.
struct ModeChangeCase {
    const char* name;
    const char* rule;  // for the failing-call module: which call, and the signal before or after
    bool shell_job;
    enum Step { STOP_AND_CONTINUE, STOP, QUIT } step;
};

void PrintTo(const ModeChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class EndingSignalAtAModeChange : public ::testing::TestWithParam<ModeChangeCase> {};

TEST_P(EndingSignalAtAModeChange, LeavesTheModesAsTheyWereAtStart) {
    const ModeChangeCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const FailingCalls failing(c.rule);
    PtySession::Options options;
    options.as_shell_job = c.shell_job;
    auto session = start_at_menu(options);
    if (c.step == ModeChangeCase::QUIT) {
        session->send("q");
    } else {
        session->signal(SIGTSTP);
    }
    if (c.step == ModeChangeCase::STOP_AND_CONTINUE && c.shell_job) {
        ASSERT_TRUE(session->wait_for_stops(1));
        session->continue_job();
    }
    EXPECT_TRUE(killed_by(session->wait_for_exit(), SIGTERM));
    EXPECT_TRUE(failing.first_applied()) << "the modes were not changed there";
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()))
        << "left with ICANON " << ((session->modes().c_lflag & ICANON) != 0) << ", ECHO "
        << ((session->modes().c_lflag & ECHO) != 0);
}

// The first key mode is the start's; the second, the resume's.
const ModeChangeCase MODE_CHANGE_CASES[] = {
    {"ResumeShellJobBefore", "tcsetattr@key:SIGTERM:2:before", true,
     ModeChangeCase::STOP_AND_CONTINUE},
    {"ResumeShellJobAfter", "tcsetattr@key:SIGTERM:2:after", true,
     ModeChangeCase::STOP_AND_CONTINUE},
    {"ResumeCannotStopBefore", "tcsetattr@key:SIGTERM:2:before", false,
     ModeChangeCase::STOP_AND_CONTINUE},
    {"ResumeCannotStopAfter", "tcsetattr@key:SIGTERM:2:after", false,
     ModeChangeCase::STOP_AND_CONTINUE},
    {"GiveBackAtAStopBefore", "tcsetattr@line:SIGTERM:1:before", true, ModeChangeCase::STOP},
    {"GiveBackAtAStopAfter", "tcsetattr@line:SIGTERM:1:after", true, ModeChangeCase::STOP},
    {"GiveBackAtTheEndBefore", "tcsetattr@line:SIGTERM:1:before", true, ModeChangeCase::QUIT},
    {"GiveBackAtTheEndAfter", "tcsetattr@line:SIGTERM:1:after", true, ModeChangeCase::QUIT},
};

INSTANTIATE_TEST_SUITE_P(ModeChanges, EndingSignalAtAModeChange,
                         ::testing::ValuesIn(MODE_CHANGE_CASES),
                         [](const ::testing::TestParamInfo<ModeChangeCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

// A stop that comes while the program starts, before it first waits: around the first change
// to key mode, and around the first read of the title picture. The job must stop, with the
// terminal given back, and after `fg` go on with its screens painted.
struct StartStopCase {
    const char* name;
    const char* rule;  // for the failing-call module: which call, and the stop before or after
};

void PrintTo(const StartStopCase& c, std::ostream* out) {
    *out << c.name;
}

class StopWhileStarting : public ::testing::TestWithParam<StartStopCase> {};

TEST_P(StopWhileStarting, StopsTheJobAndGoesOnAfterFg) {
    const StartStopCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const FailingCalls failing(c.rule);
    PtySession::Options options;
    options.as_shell_job = true;
    PtySession session(PROGRAM, PICTURES, options);
    const bool stopped = session.wait_for_stops(1);
    ASSERT_TRUE(failing.first_applied()) << "no such call at start";
    ASSERT_TRUE(stopped) << "the stop was not taken; it went on to write "
                         << ::testing::PrintToString(session.raw().substr(
                                session.raw().size() > 60 ? session.raw().size() - 60 : 0));
    EXPECT_EQ(process_state(session.pid()), 'T');
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()))
        << "stopped with the keyboard in key mode";

    session.continue_job();
    ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(menu_bytes()); }))
        << "after fg it wrote " << ::testing::PrintToString(session.raw());
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_TRUE(shows_picture(session.screen(), MENU, {17}));
    EXPECT_EQ(session.modes().c_lflag & (ICANON | ECHO | ISIG), 0u) << "key mode";
    session.send("q");
    EXPECT_TRUE(ended_normally(session.wait_for_exit()));
}

const StartStopCase START_STOP_CASES[] = {
    {"BeforeTheFirstKeyMode", "tcsetattr@key:SIGTSTP:1:before"},
    {"AfterTheFirstKeyMode", "tcsetattr@key:SIGTSTP:1:after"},
    {"BeforeTheFirstReadOfTheTitle", "read@file:SIGTSTP:1:before"},
    {"AfterTheFirstReadOfTheTitle", "read@file:SIGTSTP:1:after"},
};

INSTANTIATE_TEST_SUITE_P(JobControl, StopWhileStarting, ::testing::ValuesIn(START_STOP_CASES),
                         [](const ::testing::TestParamInfo<StartStopCase>& info) {
                             return std::string(info.param.name);
                         });

// How many times the program set key mode, from the failing-call module's log of every such
// call.
int key_mode_settings(const FailingCalls& failing) {
    const std::string log = failing.log();
    return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
}

// Each `fg` takes the terminal again once: key mode is set once at start and once after every
// continue, not once for the continue and again for the stop it ended.
TEST(JobControl, KeyModeIsSetOnceAfterEveryFg) {
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const FailingCalls failing("tcsetattr@key:MARK:1:always");
    Dialogue d(shell_job());
    PtySession& session = *d.session;
    ASSERT_EQ(key_mode_settings(failing), 1) << "at start; applied: " << failing.log();
    for (int stop = 1; stop <= 2; ++stop) {
        ASSERT_TRUE(stops_giving_the_terminal_back(session));
        ASSERT_TRUE(continues_painting(session, menu_bytes()));
        EXPECT_EQ(key_mode_settings(failing), 1 + stop)
            << "after fg number " << stop << "; applied:\n"
            << failing.log();
    }
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
}

}  // namespace
