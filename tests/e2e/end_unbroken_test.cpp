// What no signal may cut out of what the screen shows: the farewell's end (its beep, the clear
// and the cursor sent home) and the beep of a range message or an answer. A resize or a stop on
// a screen that takes bytes slowly gives up a paint, since the screen is painted anew; a beep is
// not painted anew, and the end has no repaint after it.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include "advisor_run.h"

namespace {

// Both pauses, the title's and the farewell's, end at once (a wait that fails in poll() and in
// select() ends a pause): a run takes a moment rather than five seconds. The farewell's beep is
// the first write that holds a BEL.
constexpr char NO_PAUSES_AND_THE_BEEP_MARKED[] =
    "poll@pipe:EIO:1,select@pipe:EIO:1,poll@pipe:EIO:2,select@pipe:EIO:2,write@bell:MARK:1";

struct ClearingCase {
    const char* name;
    const char* signal;  // as COMFORT_FAIL names it
    int number;
    // The write the signal comes at fails with EINTR, as a write blocked on a screen that reads
    // slowly does when a signal comes.
    bool cuts_the_write_short;
    int first_write;  // counted from the beep's own write, 1
};

void PrintTo(const ClearingCase& c, std::ostream* out) {
    *out << c.name;
}

class SignalAtAWriteOfTheFarewellsEnd : public ::testing::TestWithParam<ClearingCase> {};

// The signal comes at each write of the end in turn, one run each, until a run has no such
// write: however the end is cut into writes, every one of them is hit.
TEST_P(SignalAtAWriteOfTheFarewellsEnd, LeavesTheScreenClearedWithTheCursorHomeAndOneBeep) {
    const ClearingCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    constexpr int MOST_WRITES = 40;
    int hit = 0;
    bool ran_out = false;
    for (int nth = c.first_write; nth <= MOST_WRITES && !ran_out; ++nth) {
        SCOPED_TRACE("at write " + std::to_string(nth) + " from the beep's");
        std::string rules = std::string(NO_PAUSES_AND_THE_BEEP_MARKED) + ",write@tty:" + c.signal +
                            ":+" + std::to_string(nth) + ":before";
        if (c.cuts_the_write_short) {
            rules += ",write@tty:EINTR:+1";
        }
        const FailingCalls failing(rules);
        auto session = start_at_menu();
        session->send("q");
        const std::optional<int> status = session->wait_for_exit();
        ASSERT_TRUE(status) << "it did not end: " << session->current_syscall();
        ASSERT_NE(failing.log().find("MARK"), std::string::npos)
            << "no beep was written; applied: " << failing.log();
        ran_out = failing.log().find(c.signal) == std::string::npos;
        if (ran_out) {
            break;  // the end has fewer writes: every one has been hit
        }
        ++hit;
        SCOPED_TRACE("applied: " + failing.log());
        if (c.number == SIGWINCH) {
            EXPECT_TRUE(ended_normally(status));
        } else {
            EXPECT_TRUE((WIFSIGNALED(*status) && WTERMSIG(*status) == c.number) ||
                        (WIFEXITED(*status) && WEXITSTATUS(*status) == 0))
                << "wait status " << *status;
        }
        const TerminalScreen& screen = session->screen();
        EXPECT_TRUE(cleared_with_the_cursor_home(screen));
        EXPECT_EQ(screen.bells(), 1);
        EXPECT_EQ(last_attributes(session->raw()), "\x1b[0m");
        EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
        if (HasFailure()) {
            return;  // one run shows it; the rest would say the same
        }
    }
    EXPECT_TRUE(ran_out) << "the end never ran out of writes";
    EXPECT_GE(hit, 1) << "no write of the end was hit";
}

const ClearingCase CLEARING_CASES[] = {
    // From the beep's own write: nothing of the end is given up for the resize.
    {"ResizeOnASlowScreen", "SIGWINCH", SIGWINCH, true, 1},
    // From the first write after the beep's, once the clearing has begun: the screen is left
    // cleared, whichever part of the clearing had been written.
    {"EndingSignal", "SIGTERM", SIGTERM, false, 2},
};

INSTANTIATE_TEST_SUITE_P(Farewell, SignalAtAWriteOfTheFarewellsEnd,
                         ::testing::ValuesIn(CLEARING_CASES),
                         [](const ::testing::TestParamInfo<ClearingCase>& info) {
                             return std::string(info.param.name);
                         });

struct BellCase {
    const char* name;
    std::vector<const char*> keys_before;  // each sent once the program waits for a key
    const char* last_keys;                 // the Enter of these brings the beep
    const char* words;                     // the message's first line, at row 16, column 13
    bool stop;                             // kill -TSTP and fg, or else a resize
};

void PrintTo(const BellCase& c, std::ostream* out) {
    *out << c.name;
}

class SignalAsTheBeepIsWritten : public ::testing::TestWithParam<BellCase> {};

// The write that holds the beep waits, as on a screen that has stopped taking bytes, until the
// test's stop or resize comes, and is then cut short by it. The message is painted anew after
// the event, without its beep; the beep itself still comes, once.
TEST_P(SignalAsTheBeepIsWritten, StillBeepsOnce) {
    const BellCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const FailingCalls failing("write@bell:HOLD:1,write@bell:EINTR:+1");
    PtySession::Options options;
    options.as_shell_job = true;
    auto session = start_at_menu(options);
    for (const char* keys : c.keys_before) {
        session->send(keys);
        ASSERT_TRUE(session->wait_until_waiting_for_input());
    }
    session->send(c.last_keys);
    const std::string held_in = std::to_string(SYS_rt_sigsuspend) + " ";
    ASSERT_TRUE(session->wait_until([&] {
        return failing.log().find("HOLD") != std::string::npos &&
               session->current_syscall().starts_with(held_in);
    })) << "the beep's write was not held: "
        << session->current_syscall();
    ASSERT_EQ(session->screen().bells(), 0);
    const std::size_t held_at = session->raw().size();

    if (c.stop) {
        session->signal(SIGTSTP);
        ASSERT_TRUE(session->wait_for_stops(1)) << "applied: " << failing.log();
        session->continue_job();
    } else {
        session->resize(30, 100);
    }
    // The picture painted anew, then the message over it, and the wait for a key.
    ASSERT_TRUE(session->wait_until([&] {
        return session->raw().find(painted(MENU), held_at) != std::string::npos;
    })) << "the screen was not painted anew; applied: "
        << failing.log();
    ASSERT_TRUE(session->wait_for_text(16, 13, c.words));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    EXPECT_NE(failing.log().find("EINTR"), std::string::npos)
        << "the beep's write was not cut short; applied: " << failing.log();
    EXPECT_EQ(session->screen().bells(), 1);
    EXPECT_TRUE(in_panel_colours(session->screen(), 16, 13, c.words));

    session->signal(SIGTERM);
    EXPECT_TRUE(killed_by(session->wait_for_exit(), SIGTERM));
}

const BellCase BELL_CASES[] = {
    {"RangeMessageAtAResize", {"e"}, "150\r", "Out of range.", false},
    {"RangeMessageAtAStop", {"e"}, "150\r", "Out of range.", true},
    {"AnswerAtAResize", {"e", "85\r"}, "45\r", "You can expect...", false},
    {"AnswerAtAStop", {"e", "85\r"}, "45\r", "You can expect...", true},
};

INSTANTIATE_TEST_SUITE_P(Evaluation, SignalAsTheBeepIsWritten, ::testing::ValuesIn(BELL_CASES),
                         [](const ::testing::TestParamInfo<BellCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
