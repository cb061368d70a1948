// The end of the program where the screen or the keyboard fails it: a screen that takes none or
// only part of the last words, a second ending signal while the modes are given back, a keyboard
// that cannot be waited on. The program ends soon, without spinning, with the modes back, and
// with the cursor below the picture on a screen of any height.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "advisor_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The terminal's room for the program's writes, given by the failing-call module's
// COMFORT_SCREEN_ROOM once the test says so.
class ScreenRoom {
  public:
    ScreenRoom() : path_("/tmp/advisor-screen-room-" + std::to_string(getpid())) {
        std::ofstream{path_};
        setenv("COMFORT_SCREEN_ROOM", path_.c_str(), 1);
    }
    ~ScreenRoom() {
        unsetenv("COMFORT_SCREEN_ROOM");
        unlink(path_.c_str());
    }
    ScreenRoom(const ScreenRoom&) = delete;
    ScreenRoom& operator=(const ScreenRoom&) = delete;
    void leave(int bytes) const {
        std::ofstream(path_) << bytes << '\n';
    }

  private:
    std::string path_;
};

// Fills the program's standard output, a terminal or a pipe that the test has stopped reading,
// until it takes no more: written from outside through the program's own descriptor.
bool fill_output(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/fd/1";
    const int file = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const std::string chunk(512, 'x');
    while (write(file, chunk.data(), chunk.size()) > 0) {
    }
    const bool full = errno == EAGAIN;
    close(file);
    return full;
}

struct EndCase {
    const char* name;
    const char* rules;  // for the failing-call module
    enum Screen { TAKES_ALL, FULL_TERMINAL, FULL_PIPE, ROOM_FOR_THREE } screen;
    enum Trigger { KEY, INPUT_CLOSED, SIGNAL, NOTHING } trigger;
    int ended_by;  // the signal that ends it, or 0 for status 0
    bool keys_from_pipe = false;
    bool nonblocking_keyboard = false;
};

void PrintTo(const EndCase& c, std::ostream* out) {
    *out << c.name;
}

class EndingOnAFailingTerminal : public ::testing::TestWithParam<EndCase> {};

TEST_P(EndingOnAFailingTerminal, EndsWithinASecondWithTheModesBack) {
    const EndCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const ScreenRoom room;
    const FailingCalls failing(c.rules);
    const auto cpu_before = children_cpu_time();
    PtySession::Options options;
    options.output_to_pipe = c.screen == EndCase::FULL_PIPE;
    options.input_from_pipe = c.keys_from_pipe;
    options.nonblocking_keyboard = c.nonblocking_keyboard;
    PtySession session(PROGRAM, PICTURES, options);
    if (c.screen != EndCase::TAKES_ALL) {
        session.exempt(PtySession::Invariant::SCREEN_RESTORED,
                       "a screen with no room left gets none or part of the end's sequences");
    }
    if (c.screen == EndCase::ROOM_FOR_THREE) {
        session.exempt(PtySession::Invariant::STREAM_COMPLETE,
                       "a screen with room for three bytes cuts the end's sequences");
    }
    if (c.ended_by == SIGHUP) {
        session.exempt(PtySession::Invariant::SCREEN_RESTORED,
                       "the second signal, let through once the modes are back, ends it before the "
                       "end's sequences");
    }
    if (c.trigger != EndCase::NOTHING) {
        ASSERT_TRUE(session.wait_until([&] {
            return (options.output_to_pipe ? session.piped() : session.raw())
                .ends_with(SELECT_OPTION);
        }));
        ASSERT_TRUE(session.wait_until_waiting_for_input());
    }
    const std::string before = session.raw();
    if (c.screen == EndCase::FULL_TERMINAL || c.screen == EndCase::FULL_PIPE) {
        session.stop_reading();
        ASSERT_TRUE(fill_output(session.pid()));
    } else if (c.screen == EndCase::ROOM_FOR_THREE) {
        room.leave(3);
    }
    const auto triggered = Clock::now();
    switch (c.trigger) {
        case EndCase::KEY:
            session.send("x");
            break;
        case EndCase::INPUT_CLOSED:
            session.close_input();
            break;
        case EndCase::SIGNAL:
            session.signal(SIGTERM);
            break;
        case EndCase::NOTHING:
            break;
    }
    if (c.screen == EndCase::FULL_TERMINAL || c.screen == EndCase::FULL_PIPE) {
        // Once the end has begun, whenever the program waits on the screen with its words, or
        // once it has ended, the modes are back: they need nothing from the screen.
        ASSERT_TRUE(session.wait_until([&] { return failing.first_applied().has_value(); }));
        ASSERT_TRUE(session.wait_until([&] {
            return session.waiting_in_poll() || session.waiting_in_select() || session.has_exited();
        }));
        EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()))
            << "the keyboard was still in key mode while the words waited for the screen";
    }
    const milliseconds allowed(c.trigger == EndCase::NOTHING ? 4000 : 1000);
    const auto status = session.wait_for_exit(
        std::chrono::duration_cast<milliseconds>(allowed - (Clock::now() - triggered)));
    ASSERT_TRUE(status) << "not ended within " << allowed.count()
                        << " ms: " << session.current_syscall() << "\napplied: " << failing.log();
    if (c.ended_by != 0) {
        // The second signal may end it first: either way, by a signal of its own.
        EXPECT_TRUE(killed_by(status, c.ended_by) ||
                    (c.ended_by == SIGHUP && killed_by(status, SIGTERM)));
    } else if (c.trigger == EndCase::NOTHING) {
        EXPECT_TRUE(WIFEXITED(*status)) << "wait status " << *status;
    } else {
        EXPECT_TRUE(ended_normally(status));
    }
    EXPECT_LT(children_cpu_time() - cpu_before, milliseconds(400)) << "it spun";
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
    if (c.screen == EndCase::ROOM_FOR_THREE) {
        EXPECT_EQ(session.raw().substr(before.size()), GIVEN_BACK.substr(0, 3))
            << "more than the screen had room for";
    }
    EXPECT_TRUE(failing.first_applied() || *c.rules == '\0') << "no rule was applied";
}

const EndCase END_CASES[] = {
    // The end of input while the screen takes nothing: the modes come back before the words
    // wait for it.
    {"EndOfInputOnAFullTerminal", "read@0:EOF:1", EndCase::FULL_TERMINAL, EndCase::KEY, 0},
    {"EndOfInputOnAFullPipe", "read@0:EOF:1", EndCase::FULL_PIPE, EndCase::KEY, 0},
    // Room for part of the last words, and then none: the end is not held for the rest.
    {"EndOfInputWithRoomForPartOfTheWords", "", EndCase::ROOM_FOR_THREE, EndCase::INPUT_CLOSED, 0,
     true},
    {"KilledWithRoomForPartOfTheWords", "", EndCase::ROOM_FOR_THREE, EndCase::SIGNAL, SIGTERM},
    // A second, different ending signal just as the first one's teardown gives the modes back.
    {"SecondSignalBeforeTheModesAreBack", "tcsetattr@line:SIGHUP:1:before", EndCase::TAKES_ALL,
     EndCase::SIGNAL, SIGHUP},
    {"SecondSignalAfterTheModesAreBack", "tcsetattr@line:SIGHUP:1:after", EndCase::TAKES_ALL,
     EndCase::SIGNAL, SIGHUP},
    // A keyboard that neither poll nor select can wait on, left non-blocking: the program
    // cannot wait for a key, and must end rather than read again and again.
    {"KeyboardThatCannotBeWaitedOn", "poll@0:EIO:1:always,select@0:EIO:1:always",
     EndCase::TAKES_ALL, EndCase::NOTHING, 0, false, true},
};

INSTANTIATE_TEST_SUITE_P(EndingSignals, EndingOnAFailingTerminal, ::testing::ValuesIn(END_CASES),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return std::string(info.param.name);
                         });

class KilledOnATallTerminal : public ::testing::TestWithParam<bool> {};

// The last words put the cursor on the bottom row, below the picture, whatever the height:
// started 30 rows tall, or made so at the menu.
TEST_P(KilledOnATallTerminal, LeavesTheCursorOnTheBottomRow) {
    const bool resized = GetParam();
    PtySession::Options options;
    options.rows = resized ? 24 : 30;
    auto session = start_at_menu(options);
    if (resized) {
        const std::string expected = session->raw() + menu_bytes();
        session->resize(30, 80);
        ASSERT_TRUE(session->wait_until([&] { return session->raw() == expected; }));
        ASSERT_TRUE(session->wait_until_waiting_for_input());
    }
    const std::string before = session->raw();
    session->signal(SIGTERM);
    EXPECT_TRUE(killed_by(session->wait_for_exit(), SIGTERM));
    EXPECT_EQ(session->raw().substr(before.size()), "\x1b[0m\x1b[?25h\x1b[30;1f\r\n");
    EXPECT_EQ(session->screen().cursor_row(), 30);
}

INSTANTIATE_TEST_SUITE_P(WaysOut, KilledOnATallTerminal, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ResizedAtTheMenu" : "TallAtStart");
                         });

}  // namespace

namespace {

// A resize that cuts short a write of the end: the end's last output is written all the same.
// After the farewell's pause, the beep, the clear and the cursor's move home; when a picture
// cannot be opened, its message and status 1. The failing-call module sends the resize just
// before the write and has that write interrupted, as a real resize interrupts a blocked write.
struct ResizedEndCase {
    const char* name;
    const char* rules;      // for the failing-call module
    bool farewell_missing;  // the farewell cannot be opened: its message is the end
};

void PrintTo(const ResizedEndCase& c, std::ostream* out) {
    *out << c.name;
}

class ResizeDuringTheEnd : public ::testing::TestWithParam<ResizedEndCase> {};

TEST_P(ResizeDuringTheEnd, StillWritesTheLastOutput) {
    const ResizedEndCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const FailingCalls failing(c.rules);
    PictureFolder folder({TITLE, MENU, INFORMATION});
    PtySession session(PROGRAM, c.farewell_missing ? folder.path() : PICTURES);
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == painted(TITLE) + menu_bytes(); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    const std::string before = session.raw();
    session.send("q");
    const std::optional<int> status = session.wait_for_exit();
    ASSERT_TRUE(status) << "it did not end";
    ASSERT_NE(failing.log().find("SIGWINCH"), std::string::npos)
        << "no write was cut short; applied: " << failing.log();
    SCOPED_TRACE("applied: " + failing.log());
    const std::string after = session.raw().substr(before.size());
    const TerminalScreen& screen = session.screen();
    if (c.farewell_missing) {
        EXPECT_TRUE(exited_with(status, 1));
        EXPECT_NE(after.find("Could not open file"), std::string::npos)
            << "no message; the end wrote " << ::testing::PrintToString(after);
    } else {
        EXPECT_TRUE(ended_normally(status));
        EXPECT_EQ(screen.bells(), 1) << "no beep";
        EXPECT_EQ(screen.contents().find_first_not_of(" \n"), std::string::npos)
            << "the farewell was left on the screen:\n"
            << screen.contents();
        EXPECT_EQ(screen.cursor_row(), 1);
        EXPECT_EQ(screen.cursor_column(), 1);
    }
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_EQ(last_attributes(session.raw()), "\x1b[0m");
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
}

// The second pause is the farewell's: the first write after it begins the farewell's end. The
// third picture opened is the farewell; which of the writes after it the message is depends on
// how the program writes, so the resize comes at each of them: the plain attributes, the move
// below the picture and the message.
const ResizedEndCase RESIZED_END_CASES[] = {
    {"AfterTheFarewellsPause", "poll@pipe:MARK:2,write@1:SIGWINCH:+1:before,write@1:EINTR:+1",
     false},
    {"FirstWriteAfterAMissingFarewell",
     "open@file:MARK:3,write@1:SIGWINCH:+1:before,write@1:EINTR:+1", true},
    {"SecondWriteAfterAMissingFarewell",
     "open@file:MARK:3,write@1:SIGWINCH:+2:before,write@1:EINTR:+1", true},
    {"ThirdWriteAfterAMissingFarewell",
     "open@file:MARK:3,write@1:SIGWINCH:+3:before,write@1:EINTR:+1", true},
};

INSTANTIATE_TEST_SUITE_P(LastWords, ResizeDuringTheEnd, ::testing::ValuesIn(RESIZED_END_CASES),
                         [](const ::testing::TestParamInfo<ResizedEndCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

struct EagainCase {
    const char* name;
    const char* rules;  // the first write to the terminal once the end or the stop has begun
    enum Trigger { SIGNAL, END_OF_INPUT, STOP } trigger;
};

void PrintTo(const EagainCase& c, std::ostream* out) {
    *out << c.name;
}

class ScreenAnsweringEagainOnce : public ::testing::TestWithParam<EagainCase> {};

// A terminal that has no room for a moment answers EAGAIN: the words are tried again within
// their wait, and all of them reach the screen.
TEST_P(ScreenAnsweringEagainOnce, StillGetsAllTheWordsOut) {
    const EagainCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const FailingCalls failing(c.rules);
    PtySession::Options options;
    options.as_shell_job = c.trigger == EagainCase::STOP;
    auto session = start_at_menu(options);
    const std::string before = session->raw();
    switch (c.trigger) {
        case EagainCase::SIGNAL:
            session->signal(SIGTERM);
            EXPECT_TRUE(killed_by(session->wait_for_exit(std::chrono::seconds(1)), SIGTERM));
            break;
        case EagainCase::END_OF_INPUT:
            session->send("x");
            EXPECT_TRUE(ended_normally(session->wait_for_exit(std::chrono::seconds(1))));
            break;
        case EagainCase::STOP:
            session->signal(SIGTSTP);
            ASSERT_TRUE(session->wait_for_stops(1));
            session->wait_until(
                [&] { return session->raw().size() >= before.size() + GIVEN_BACK.size(); },
                std::chrono::seconds(1));
            break;
    }
    EXPECT_NE(failing.log().find("EAGAIN"), std::string::npos)
        << "no write of the words was answered EAGAIN; applied: " << failing.log();
    EXPECT_EQ(session->raw().substr(before.size()), GIVEN_BACK);
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
}

const EagainCase EAGAIN_CASES[] = {
    {"EndingSignal", "tcsetattr@line:MARK:1,write@tty:EAGAIN:+1", EagainCase::SIGNAL},
    // The key is read as the end of input.
    {"EndOfInput", "read@0:EOF:1,write@tty:EAGAIN:+1", EagainCase::END_OF_INPUT},
    {"Stop", "tcsetattr@line:MARK:1,write@tty:EAGAIN:+1", EagainCase::STOP},
};

INSTANTIATE_TEST_SUITE_P(WaysOut, ScreenAnsweringEagainOnce, ::testing::ValuesIn(EAGAIN_CASES),
                         [](const ::testing::TestParamInfo<EagainCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

// When the rule that sent the signal was applied, from the failing-call module's log.
std::optional<Clock::time_point> when_sent(const FailingCalls& failing, const std::string& signal) {
    std::istringstream lines(failing.log());
    std::string call;
    std::string nth;
    std::string what;
    long long microseconds = 0;
    while (lines >> call >> nth >> what >> microseconds) {
        if (what == signal) {
            return Clock::time_point(std::chrono::microseconds(microseconds));
        }
    }
    return std::nullopt;
}

struct SecondSignalCase {
    const char* name;
    const char* rules;  // SIGHUP at a moment of the first one's last words
    int room;           // the bytes the screen takes before it stops reading
};

void PrintTo(const SecondSignalCase& c, std::ostream* out) {
    *out << c.name;
}

class SecondEndingSignalOnAScreenThatStoppedReading
    : public ::testing::TestWithParam<SecondSignalCase> {};

// The last words of the first signal wait for a screen that takes no more; a second, different
// ending signal meanwhile ends the program at once, as that signal, with the modes back.
TEST_P(SecondEndingSignalOnAScreenThatStoppedReading, EndsItWithinFiftyMilliseconds) {
    const SecondSignalCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const ScreenRoom room;
    const FailingCalls failing(c.rules);
    auto session = start_at_menu();
    session->exempt(PtySession::Invariant::SCREEN_RESTORED,
                    "the second signal ends it while the end's sequences wait for the screen");
    session->exempt(PtySession::Invariant::STREAM_COMPLETE,
                    "a screen with room for part of the end's sequences cuts them");
    room.leave(c.room);
    session->signal(SIGTERM);
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (!session->has_exited() && Clock::now() < end) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    const auto ended_at = Clock::now();
    const auto status = session->wait_for_exit(milliseconds(0));
    ASSERT_TRUE(status) << "it did not end: " << session->current_syscall();
    const auto sent_at = when_sent(failing, "SIGHUP");
    ASSERT_TRUE(sent_at) << "the second signal was not sent; applied: " << failing.log();
    EXPECT_TRUE(killed_by(status, SIGHUP));
    EXPECT_LT(ended_at - *sent_at, milliseconds(50))
        << "it ended " << std::chrono::duration_cast<milliseconds>(ended_at - *sent_at).count()
        << " ms after the second signal";
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
}

const SecondSignalCase SECOND_SIGNAL_CASES[] = {
    // Once the modes are back, before any word is written.
    {"BeforeAnyWord", "tcsetattr@line:SIGHUP:1:after", 0},
    // After the first write of the words, which the screen took only part of.
    {"AfterPartOfTheWords", "tcsetattr@line:MARK:1,write@tty:SIGHUP:+1:after", 3},
};

INSTANTIATE_TEST_SUITE_P(EndingSignals, SecondEndingSignalOnAScreenThatStoppedReading,
                         ::testing::ValuesIn(SECOND_SIGNAL_CASES),
                         [](const ::testing::TestParamInfo<SecondSignalCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
