// One system call at a time fails, in a whole session (the title, the menu, E 97 88, Q): an
// interruption or a call to try again changes nothing; any other failure ends the program
// soon, without spinning, with the terminal given back and the status the failure calls for.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "advisor_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The keys of the session, each with what the program writes for them.
struct Step {
    const char* keys;
    std::string (*then)();
};
const Step SESSION[] = {
    {"", [] { return painted(TITLE) + menu_bytes(); }},
    {"e", [] { return PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE; }},
    {"97\r", [] { return "97\r\n" + CLEAR_PANEL + ASK_HUMIDITY; }},
    {"88\r", [] { return "88\r\n" + CLEAR_PANEL + "\a" + SEVERE; }},
    {"q", [] { return painted(FAREWELL) + FAREWELL_END; }},
};

std::string whole_session() {
    std::string bytes;
    for (const Step& step : SESSION) {
        bytes += step.then();
    }
    return bytes;
}

enum class Outcome {
    UNCHANGED,         // the whole session as if nothing had failed
    REFUSED_AT_START,  // a one-line message, status 1, nothing painted
    REFUSED_AT_END,    // the farewell, then a message and a status other than 0
    LOST_OUTPUT,       // status 1
    END_OF_INPUT,      // the terminal given back, status 0
    READ_ERROR,        // "Read Error" where the picture stopped, status 1
    // Either the whole session, or an end soon with status 1: a wait that cannot be made can
    // be made another way, or be a failure, but not a spin.
    UNCHANGED_OR_FAILURE,
};

struct FailingCase {
    const char* call;  // with the kind of call that counts, as COMFORT_FAIL takes it
    const char* error;
    int nth;
    bool always;
    Outcome outcome;
    bool nonblocking_keyboard = false;  // as another program left it
};

std::string rule(const FailingCase& c) {
    return std::string(c.call) + ":" + c.error + ":" + std::to_string(c.nth) + ":" +
           (c.always ? "always" : "once");
}

void PrintTo(const FailingCase& c, std::ostream* out) {
    *out << rule(c) << (c.nonblocking_keyboard ? " with a non-blocking keyboard" : "");
}

const FailingCase CASES[] = {
    // Interrupted by a signal, or to be tried again: nothing changes. A picture on a network or
    // FUSE file system can be interrupted while it is opened.
    {"open@file", "EINTR", 1, false, Outcome::UNCHANGED},
    {"open@file", "EINTR", 2, false, Outcome::UNCHANGED},
    {"open@file", "EINTR", 3, false, Outcome::UNCHANGED},
    {"read@tty", "EINTR", 3, false, Outcome::UNCHANGED},
    {"read@file", "EINTR", 500, false, Outcome::UNCHANGED},
    {"write@tty", "EINTR", 100, false, Outcome::UNCHANGED},
    {"tcgetattr", "EINTR", 1, false, Outcome::UNCHANGED},
    {"tcsetattr@key", "EINTR", 1, false, Outcome::UNCHANGED},
    {"tcsetattr@line", "EINTR", 1, false, Outcome::UNCHANGED},
    {"fcntl", "EINTR", 1, false, Outcome::UNCHANGED},
    {"ioctl", "EINTR", 1, false, Outcome::UNCHANGED},
    {"poll@tty", "EINTR", 1, false, Outcome::UNCHANGED},   // the first key wait
    {"poll@pipe", "EINTR", 1, false, Outcome::UNCHANGED},  // the title's pause
    {"close", "EINTR", 1, false, Outcome::UNCHANGED},
    {"read@tty", "EAGAIN", 1, false, Outcome::UNCHANGED},
    {"write@tty", "EAGAIN", 300, false, Outcome::UNCHANGED},
    // A poll() that never works hands every wait to select(): the keys, and the pauses, which
    // wait on nothing but the wake-up pipe.
    {"poll", "EIO", 1, true, Outcome::UNCHANGED},
    {"poll@pipe", "EIO", 1, true, Outcome::UNCHANGED},
    // A keyboard left non-blocking is waited on in poll() after every EAGAIN: it must not be
    // read again and again instead.
    {"poll", "EIO", 1, true, Outcome::UNCHANGED_OR_FAILURE, true},
    // A keyboard whose modes cannot be read or set: the program cannot take keys one by one.
    {"tcgetattr", "EIO", 1, false, Outcome::REFUSED_AT_START},
    {"tcsetattr@key", "EIO", 1, false, Outcome::REFUSED_AT_START},
    // No pipe for the signals to wake the waits through: the program could lose a stop or a
    // resize, so it does not start.
    {"pipe", "EMFILE", 1, false, Outcome::REFUSED_AT_START},
    // A terminal that will not take its modes back.
    {"tcsetattr@line", "EIO", 1, true, Outcome::REFUSED_AT_END},
    // A screen that cannot be written, a keyboard that cannot be read, a picture that stops.
    {"write@tty", "EIO", 200, false, Outcome::LOST_OUTPUT},
    {"read@tty", "EIO", 2, false, Outcome::END_OF_INPUT},
    {"read@file", "EIO", 1000, false, Outcome::READ_ERROR},
};

std::string last_bytes(const std::string& bytes) {
    return "it ended on " +
           ::testing::PrintToString(bytes.substr(bytes.size() > 60 ? bytes.size() - 60 : 0));
}

// The output as expected, or where it first differs.
::testing::AssertionResult same_bytes(const std::string& got, const std::string& expected) {
    const auto [at, unused] =
        std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    if (got == expected) {
        return ::testing::AssertionSuccess();
    }
    const auto from = static_cast<std::size_t>(at - got.begin());
    return ::testing::AssertionFailure()
           << "the output differs from the whole session's from byte " << from << " of "
           << expected.size() << ": it wrote " << ::testing::PrintToString(got.substr(from, 120))
           << "\ninstead of " << ::testing::PrintToString(expected.substr(from, 120));
}

// A blank screen: nothing painted.
bool blank(const TerminalScreen& screen) {
    return screen.contents().find_first_not_of(" \n") == std::string::npos;
}

// Long enough for any step, the title's pause included, on a loaded machine; short enough that
// a program left waiting for what never comes fails soon.
constexpr std::chrono::seconds STEP_DEADLINE{8};

class FailingCall : public ::testing::TestWithParam<FailingCase> {};

TEST_P(FailingCall, InAWholeSession) {
    const FailingCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const FailingCalls failing(rule(c));
    const auto cpu_before = children_cpu_time();
    PtySession::Options options;
    options.errors_to_pipe = true;
    options.nonblocking_keyboard = c.nonblocking_keyboard;
    PtySession session(PROGRAM, PICTURES, options);
    if (c.outcome == Outcome::REFUSED_AT_END) {
        session.exempt(PtySession::Invariant::MODES_RESTORED,
                       "the terminal refuses the modes back: the end says so on standard error");
    }
    if (c.outcome == Outcome::LOST_OUTPUT) {
        session.exempt(PtySession::Invariant::STREAM_PARSES,
                       "the failed write's bytes are lost from the middle of the stream");
    }

    // Each step's keys once the program waits for them, until it ends.
    std::string expected;
    for (const Step& step : SESSION) {
        if (session.has_exited()) {
            break;
        }
        if (*step.keys != '\0') {
            const bool waiting = session.wait_until_waiting_for_input(/*or_polling=*/true);
            if (session.has_exited()) {
                break;
            }
            ASSERT_TRUE(waiting) << "no key wait before " << ::testing::PrintToString(step.keys)
                                 << ": " << last_bytes(session.raw());
            session.send(step.keys);
        }
        expected += step.then();
        ASSERT_TRUE(session.wait_until(
            [&] { return session.has_exited() || session.raw().size() >= expected.size(); },
            STEP_DEADLINE))
            << "after " << ::testing::PrintToString(step.keys) << " it wrote "
            << ::testing::PrintToString(session.raw().substr(expected.size() - step.then().size()))
            << "\napplied: " << failing.log();
    }
    const std::optional<int> status = session.wait_for_exit(STEP_DEADLINE);
    const auto ended_at = Clock::now();
    const auto failed_at = failing.first_applied();
    if (!failed_at) {
        GTEST_SKIP() << "the program made no such call: nothing failed";
    }
    ASSERT_TRUE(status) << "it did not end; it wrote:\n" << ::testing::PrintToString(session.raw());
    SCOPED_TRACE("applied: " + failing.log() + "standard error: " + session.errors());
    const auto cpu = children_cpu_time() - cpu_before;
    EXPECT_LT(cpu, milliseconds(400)) << "it spun";

    Outcome outcome = c.outcome;
    if (outcome == Outcome::UNCHANGED_OR_FAILURE) {
        outcome = WIFEXITED(*status) && WEXITSTATUS(*status) == 0 ? Outcome::UNCHANGED
                                                                  : Outcome::LOST_OUTPUT;
    }
    switch (outcome) {
        case Outcome::UNCHANGED_OR_FAILURE:
            break;
        case Outcome::UNCHANGED:
            EXPECT_TRUE(same_bytes(session.raw(), whole_session()));
            EXPECT_TRUE(ended_normally(status));
            EXPECT_EQ(session.errors(), "");
            break;
        case Outcome::REFUSED_AT_START:
            EXPECT_TRUE(exited_with(status, 1));
            EXPECT_TRUE(blank(session.screen())) << session.screen().contents();
            break;
        case Outcome::REFUSED_AT_END:
            EXPECT_NE(session.raw().find(painted(FAREWELL)), std::string::npos);
            ASSERT_TRUE(WIFEXITED(*status) || WIFSIGNALED(*status));
            EXPECT_FALSE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status 0";
            break;
        case Outcome::LOST_OUTPUT:
            EXPECT_TRUE(exited_with(status, 1));
            break;
        case Outcome::END_OF_INPUT:
            EXPECT_TRUE(ended_normally(status));
            EXPECT_TRUE(session.raw().ends_with(GIVEN_BACK)) << last_bytes(session.raw());
            break;
        case Outcome::READ_ERROR:
            EXPECT_TRUE(exited_with(status, 1));
            EXPECT_TRUE(session.raw().ends_with(failure_after_picture("Read Error")))
                << last_bytes(session.raw());
            break;
    }
    if (outcome == Outcome::REFUSED_AT_START || outcome == Outcome::REFUSED_AT_END) {
        // One line that says so.
        EXPECT_TRUE(session.errors().size() > 1 && session.errors().ends_with("\n") &&
                    session.errors().find('\n') == session.errors().size() - 1)
            << ::testing::PrintToString(session.errors());
    }
    if (outcome != Outcome::UNCHANGED) {
        EXPECT_LT(ended_at - *failed_at, milliseconds(1000)) << "it did not end at once";
    }
    if (outcome != Outcome::REFUSED_AT_END) {
        EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
    }
}

INSTANTIATE_TEST_SUITE_P(Calls, FailingCall, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<FailingCase>& info) {
                             std::string name = rule(info.param);
                             if (info.param.nonblocking_keyboard) {
                                 name += "_nonblocking";
                             }
                             for (char& c : name) {
                                 if (std::isalnum(static_cast<unsigned char>(c)) == 0) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

}  // namespace
