// What a signal asks of the screen is done at once and the pauses keep their length: a resize
// just before the key wait begins, the wall clock set during a pause, a stop during the title
// with a resize after it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include "advisor_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(EventTiming, AResizeJustBeforeTheKeyWaitRepaintsWithoutAKey) {
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    // The resize lands after the menu is painted, just before the first wait on the keyboard.
    const FailingCalls failing("poll@0:SIGWINCH:1:before");
    PtySession session(PROGRAM, PICTURES);
    const std::string repainted = painted(TITLE) + menu_bytes() + menu_bytes();
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == repainted; }, milliseconds(8000)))
        << "after the menu it wrote "
        << ::testing::PrintToString(
               session.raw().substr(std::min(session.raw().size(), repainted.size() / 2)));
    EXPECT_TRUE(failing.first_applied()) << "no resize before the key wait";
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.settle();
    EXPECT_EQ(session.raw(), repainted);
}

// The wall clock is set by the failing-call module's COMFORT_WALL_CLOCK: only root may set the
// real one, and for the whole machine.
class WallClock {
  public:
    WallClock() : path_("/tmp/advisor-wall-clock-" + std::to_string(getpid())) {
        std::ofstream{path_};
        setenv("COMFORT_WALL_CLOCK", path_.c_str(), 1);
    }
    ~WallClock() {
        unsetenv("COMFORT_WALL_CLOCK");
        unlink(path_.c_str());
    }
    WallClock(const WallClock&) = delete;
    WallClock& operator=(const WallClock&) = delete;
    void set_ahead(int seconds) const {
        std::ofstream(path_) << seconds << '\n';
    }

  private:
    std::string path_;
};

struct ClockCase {
    const char* name;
    bool farewell;  // else the title
    int ahead;      // seconds the wall clock is set forward, or back
};

void PrintTo(const ClockCase& c, std::ostream* out) {
    *out << c.name;
}

class PauseWithTheWallClockSet : public ::testing::TestWithParam<ClockCase> {};

// The clock is set once the pause has begun; a resize a second into it has the program look at
// the time again, and the pause still ends when it would have.
TEST_P(PauseWithTheWallClockSet, KeepsItsLength) {
    const ClockCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const WallClock wall_clock;
    const FailingCalls failing("");
    std::unique_ptr<PtySession> session;
    std::string picture;
    if (c.farewell) {
        session = start_at_menu();
        picture = session->raw() + painted(FAREWELL);
        session->send("q");
    } else {
        session = std::make_unique<PtySession>(PROGRAM, PICTURES);
        picture = painted(TITLE);
    }
    ASSERT_TRUE(session->wait_until([&] { return session->raw() == picture; }));
    const auto shown = Clock::now();
    ASSERT_TRUE(session->wait_until_sleeping());
    wall_clock.set_ahead(c.ahead);
    session->settle(milliseconds(1000));
    session->resize(25, 80);  // a new size: the same one is no resize
    const std::string repainted = picture + painted(c.farewell ? FAREWELL : TITLE);
    ASSERT_TRUE(session->wait_until([&] { return session->raw().starts_with(repainted); }))
        << "not repainted after the resize";
    if (c.farewell) {
        ASSERT_TRUE(ended_normally(session->wait_for_exit()));
    } else {
        ASSERT_TRUE(
            session->wait_until([&] { return session->raw() == repainted + menu_bytes(); }));
    }
    const auto length = Clock::now() - shown;
    const milliseconds expected(c.farewell ? 3000 : 2000);
    EXPECT_GT(length, expected - milliseconds(100));
    EXPECT_LT(length, expected + milliseconds(700));
}

const ClockCase CLOCK_CASES[] = {
    {"TitleClockForward", false, 3600},
    {"TitleClockBack", false, -3600},
    {"FarewellClockForward", true, 3600},
    {"FarewellClockBack", true, -3600},
};

INSTANTIATE_TEST_SUITE_P(EventTiming, PauseWithTheWallClockSet, ::testing::ValuesIn(CLOCK_CASES),
                         [](const ::testing::TestParamInfo<ClockCase>& info) {
                             return std::string(info.param.name);
                         });

// Stopped half a second into the title, told of a resize while stopped, and brought back well
// after the pause would have ended: what was left of the pause follows the repaint, counted from
// the stop, the first loss of the screen, not from the resize.
TEST(EventTiming, StoppedDuringTheTitleAndResizedKeepsWhatWasLeftOfThePause) {
    PtySession::Options options;
    options.as_shell_job = true;
    PtySession session(PROGRAM, PICTURES, options);
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == painted(TITLE); }));
    const auto shown = Clock::now();
    ASSERT_TRUE(session.wait_until_sleeping());
    session.settle(milliseconds(500));
    session.signal(SIGTSTP);
    ASSERT_TRUE(session.wait_for_stops(1));
    const auto stopped_after = Clock::now() - shown;
    // The terminal tells only its foreground, the shell now: the resize is sent to the job.
    session.resize(24, 80);
    session.signal(SIGWINCH);
    session.settle(milliseconds(2000));
    ASSERT_TRUE(session.raw() == painted(TITLE) + GIVEN_BACK)
        << ::testing::PrintToString(session.raw().substr(painted(TITLE).size()));

    const std::string before = session.raw();
    session.continue_job();
    ASSERT_TRUE(
        session.wait_until([&] { return session.raw().starts_with(before + painted(TITLE)); }));
    const auto back = Clock::now();
    ASSERT_TRUE(session.wait_until(
        [&] { return session.raw() == before + painted(TITLE) + menu_bytes(); }));
    EXPECT_GE(Clock::now() - back, milliseconds(2000) - stopped_after - milliseconds(100));
    EXPECT_TRUE(session.wait_until_waiting_for_input());
}

}  // namespace
