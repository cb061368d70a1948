// A stop and a continue that come close together, in either order of their handling: a
// continue that comes after a stop ends it, and a stop that came before a continue is not taken
// again after it. The program is in its own foreground process group, under a parent of its
// session that leaves the terminal to it, so a stop really stops it and nothing but the test's
// continue brings it back.
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <string>

#include "advisor_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// Busy, not asleep: a sleep would overshoot gaps this short many times over.
void spin_for(microseconds gap) {
    const auto end = Clock::now() + gap;
    while (Clock::now() < end) {
    }
}

bool waiting_for_a_key(PtySession& session) {
    return process_state(session.pid()) != 'T' &&
           (session.waiting_in_poll() || session.waiting_in_select()) && !session.pending_input();
}

enum class Outcome { RUNNING, LEFT_STOPPED, NEITHER };

// Once the program has had time to act on the signals: stopped, or waiting for a key with the
// menu painted last.
Outcome outcome_after_the_continue(PtySession& session) {
    session.settle(milliseconds(50));
    Outcome outcome = Outcome::NEITHER;
    session.wait_until(
        [&] {
            if (process_state(session.pid()) == 'T') {
                outcome = Outcome::LEFT_STOPPED;
            } else if (waiting_for_a_key(session) && session.raw().ends_with(menu_bytes())) {
                outcome = Outcome::RUNNING;
            }
            return outcome != Outcome::NEITHER;
        },
        std::chrono::seconds(5));
    return outcome;
}

struct RaceCase {
    const char* name;
    int tries;
    bool two_stops;         // a second stop after the gap, and the continue once stopped
    microseconds shortest;  // the gaps, spread evenly over the tries
    microseconds longest;
};

void PrintTo(const RaceCase& c, std::ostream* out) {
    *out << c.name;
}

class StopNextToAContinue : public ::testing::TestWithParam<RaceCase> {};

TEST_P(StopNextToAContinue, EndsRunningWithTheScreenPainted) {
    const RaceCase& c = GetParam();
    PtySession::Options options;
    options.job_left_in_foreground = true;
    auto session = start_at_menu(options);
    int left_stopped = 0;
    for (int attempt = 0; attempt < c.tries; ++attempt) {
        const microseconds gap =
            c.shortest + (c.longest - c.shortest) * attempt / (c.tries > 1 ? c.tries - 1 : 1);
        session->signal(SIGTSTP);
        spin_for(gap);
        if (c.two_stops) {
            session->signal(SIGTSTP);
            ASSERT_TRUE(session->wait_until_stopped()) << "try " << attempt << ": never stopped";
        }
        session->signal(SIGCONT);
        const Outcome outcome = outcome_after_the_continue(*session);
        ASSERT_NE(outcome, Outcome::NEITHER)
            << "try " << attempt << " (gap " << gap.count() << " µs): neither stopped nor "
            << "waiting with the menu; it ended on "
            << ::testing::PrintToString(session->raw().substr(session->raw().size() - 80));
        if (outcome == Outcome::LEFT_STOPPED) {
            ++left_stopped;
            // Brought back by hand, for the next try.
            session->signal(SIGCONT);
            ASSERT_EQ(outcome_after_the_continue(*session), Outcome::RUNNING)
                << "try " << attempt << ": not running even after a second continue";
        }
        ASSERT_EQ(session->modes().c_lflag & (ICANON | ECHO), 0u) << "try " << attempt;
        ASSERT_TRUE(shows_picture(session->screen(), MENU, {17})) << "try " << attempt;
    }
    // Making a stop discards a continue that is pending, so one that lands within the
    // program's own call that stops its job is lost to that call, whatever the program does. A
    // sweep this fine lands a try there now and then: one in a quiet run, up to three on a
    // machine busy starting and ending processes, which the call waits on. Every other moment
    // is covered: a continue lost anywhere else leaves the program stopped in 7 to 19 of the 30.
    EXPECT_LE(left_stopped, 4) << "left stopped after the continue in " << left_stopped << " of "
                               << c.tries << " tries";
    session->send("q");
    EXPECT_TRUE(ended_normally(session->wait_for_exit()));
}

// The gaps reach beyond the tens of microseconds the program takes to act on a stop in a plain
// build: a build with sanitizers, or a loaded machine, takes some hundreds.
const RaceCase RACE_CASES[] = {
    {"ContinueSoonAfterAStop", 30, false, microseconds(30), microseconds(400)},
    {"TwoStopsThenAContinue", 20, true, microseconds(50), microseconds(400)},
};

INSTANTIATE_TEST_SUITE_P(StopAndContinue, StopNextToAContinue, ::testing::ValuesIn(RACE_CASES),
                         [](const ::testing::TestParamInfo<RaceCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

// Stops at the moments the program looks at what its handlers recorded, and at many moments
// after a continue, many times over: every stop is taken (the process stops, and its parent
// sees it) and every continue ends it. The program's group can stop (its parent is in its
// session) and keeps the terminal while stopped, so only the test's continue brings it back.
struct RecordCase {
    const char* name;
    const char* rule;   // for the failing-call module: the first stop
    bool resize_first;  // a resize at the menu, for the look at the records that it wakes
};

void PrintTo(const RecordCase& c, std::ostream* out) {
    *out << c.name;
}

class StopsAndContinuesAtManyMoments : public ::testing::TestWithParam<RecordCase> {};

TEST_P(StopsAndContinuesAtManyMoments, EveryStopIsTakenAndEveryContinueEndsIt) {
    const RecordCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const FailingCalls failing(c.rule);
    PtySession::Options options;
    options.job_left_in_foreground = true;
    PtySession session(PROGRAM, PICTURES, options);
    if (c.resize_first) {
        ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(menu_bytes()); }));
        ASSERT_TRUE(session.wait_until_waiting_for_input());
        session.resize(30, 100);
    }
    int stops = 1;
    ASSERT_TRUE(session.wait_for_stops(stops))
        << "the stop was not taken; applied: " << failing.log() << "it went on to write "
        << ::testing::PrintToString(
               session.raw().substr(session.raw().size() > 60 ? session.raw().size() - 60 : 0));
    // Then stops from elsewhere, each some way into what the continue before it set going: the
    // repaint, the change to key mode, the wait.
    constexpr int TRIES = 20;
    for (int attempt = 0; attempt < TRIES; ++attempt) {
        ASSERT_EQ(process_state(session.pid()), 'T') << "stop " << stops;
        session.signal(SIGCONT);
        ASSERT_TRUE(session.wait_until([&] { return process_state(session.pid()) != 'T'; }))
            << "continue " << stops << " did not end the stop";
        spin_for(microseconds(100 * attempt));
        session.signal(SIGTSTP);
        ASSERT_TRUE(session.wait_for_stops(++stops) && session.wait_until_stopped())
            << "stop " << stops << ", " << 100 * attempt << " µs after a continue, was not taken";
    }
    session.signal(SIGCONT);
    ASSERT_TRUE(session.wait_until([&] {
        return waiting_for_a_key(session) && session.raw().ends_with(menu_bytes());
    })) << "not running with the menu painted after the last continue";
    EXPECT_TRUE(shows_picture(session.screen(), MENU, {17}));
    EXPECT_EQ(session.modes().c_lflag & (ICANON | ECHO), 0u);
    session.send("q");
    EXPECT_TRUE(ended_normally(session.wait_for_exit()));
}

// A look at the records begins with a read of the wake-up pipe once a resize has woken the
// program: the stop comes just before or just after that read. (A stop at start-up is
// StopWhileStarting's.)
const RecordCase RECORD_CASES[] = {
    {"BeforeTheLookAfterAResize", "read@pipe:SIGTSTP:1:before", true},
    {"AfterTheLookAfterAResize", "read@pipe:SIGTSTP:1:after", true},
};

INSTANTIATE_TEST_SUITE_P(StopAndContinue, StopsAndContinuesAtManyMoments,
                         ::testing::ValuesIn(RECORD_CASES),
                         [](const ::testing::TestParamInfo<RecordCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

using std::chrono::milliseconds;

// A stop or a resize that the failing-call module meets with a second signal at a chosen call:
// just before or after it. Each moment is named by the system call, counted from a call that
// marks where the moment begins (the stop's wake-up is the first write into a pipe; its look at
// what came, the first read of a pipe after that). The program is left in the foreground by a
// parent that continues nothing, so a continue that is lost leaves it stopped for good.
struct MomentCase {
    const char* name;
    const char* rules;
    bool stopped;           // the test sends the stop at the menu; else the rules alone act
    bool given_back;        // the stop's words come before the menu is painted anew
    const char* skip = "";  // why the row cannot pass yet
};

void PrintTo(const MomentCase& c, std::ostream* out) {
    *out << c.name;
}

class SignalAtAChosenCall : public ::testing::TestWithParam<MomentCase> {};

TEST_P(SignalAtAChosenCall, EndsRunningWithTheMenuPaintedAnewOnce) {
    const MomentCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    if (*c.skip != '\0') {
        GTEST_SKIP() << c.skip;
    }
    const FailingCalls failing(c.rules);
    PtySession::Options options;
    options.job_left_in_foreground = true;
    PtySession session(PROGRAM, PICTURES, options);
    const std::string at_menu = painted(TITLE) + menu_bytes();
    const std::string expected = at_menu + (c.given_back ? GIVEN_BACK : "") + menu_bytes();
    if (c.stopped) {
        ASSERT_TRUE(session.wait_until([&] { return session.raw() == at_menu; }));
        ASSERT_TRUE(session.wait_until_waiting_for_input());
        session.signal(SIGTSTP);
    }
    ASSERT_TRUE(session.wait_until([&] {
        return process_state(session.pid()) == 'T' ||
               (waiting_for_a_key(session) && session.raw().size() >= expected.size());
    })) << "neither stopped nor waiting with the menu; it wrote "
        << ::testing::PrintToString(
               session.raw().substr(std::min(at_menu.size(), session.raw().size())));
    if (process_state(session.pid()) == 'T' && failing.log().empty()) {
        GTEST_SKIP() << "the program made no such call before it stopped: nothing was sent";
    }
    ASSERT_NE(process_state(session.pid()), 'T')
        << "left stopped: the continue was lost; applied: " << failing.log();
    ASSERT_FALSE(failing.log().empty()) << "no rule was applied";
    session.settle(milliseconds(100));
    EXPECT_NE(process_state(session.pid()), 'T');
    EXPECT_EQ(session.raw().substr(at_menu.size()), expected.substr(at_menu.size()));
    EXPECT_EQ(session.modes().c_lflag & (ICANON | ECHO), 0u) << "not in key mode";
    // The keys work as before.
    const std::string before = session.raw();
    session.send("b");
    EXPECT_TRUE(session.wait_until([&] { return session.raw() == before + painted(INFORMATION); }));
}

const MomentCase MOMENT_CASES[] = {
    // While the terminal is given back: around the found modes' tcsetattr, and after the
    // stop's words.
    {"ContinueBeforeTheModesAreGivenBack", "tcsetattr@line:SIGCONT:1:before", true, true},
    {"ContinueAfterTheModesAreGivenBack", "tcsetattr@line:SIGCONT:1:after", true, true},
    {"ContinueAfterTheStopsWords", "tcsetattr@line:MARK:1,write@tty:SIGCONT:+1:after", true, true},
    // In the stop's own preparation: at each change of the signal mask the program makes once
    // the stop has come, up to the one the stop is taken in.
    {"ContinueBeforeTheFirstMaskChange", "write@pipe:MARK:1,sigprocmask:SIGCONT:+1:before", true,
     true},
    {"ContinueAfterTheFirstMaskChange", "write@pipe:MARK:1,sigprocmask:SIGCONT:+1:after", true,
     true},
    {"ContinueBeforeTheSecondMaskChange", "write@pipe:MARK:1,sigprocmask:SIGCONT:+2:before", true,
     true},
    {"ContinueAfterTheSecondMaskChange", "write@pipe:MARK:1,sigprocmask:SIGCONT:+2:after", true,
     true},
    {"ContinueBeforeTheThirdMaskChange", "write@pipe:MARK:1,sigprocmask:SIGCONT:+3:before", true,
     true},
    {"ContinueAfterTheThirdMaskChange", "write@pipe:MARK:1,sigprocmask:SIGCONT:+3:after", true,
     true},
    {"ContinueBeforeTheFourthMaskChange", "write@pipe:MARK:1,sigprocmask:SIGCONT:+4:before", true,
     true},
    // Around the call that stops the job.
    {"ContinueJustBeforeTheStopIsMade", "kill:SIGCONT:1:before", true, true},
    {"ContinueJustAfterTheStopIsMade", "kill:SIGCONT:1:after", true, true},
    // Continued before the main flow looked at what came: the stop is over, and none of its
    // words are written.
    {"ContinueBeforeTheWakeUpIsTaken", "write@pipe:MARK:1,read@pipe:SIGCONT:+1:before", true,
     false},
    // A key wait cut short, and a resize just as the wake-ups are taken: seen with no key.
    {"ResizeAsTheWakeUpsAreTaken", "poll@tty:EINTR:1,read@pipe:SIGWINCH:+1:before", false, false},
};

INSTANTIATE_TEST_SUITE_P(StopAndContinue, SignalAtAChosenCall, ::testing::ValuesIn(MOMENT_CASES),
                         [](const ::testing::TestParamInfo<MomentCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
