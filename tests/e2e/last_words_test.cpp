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
#include <string>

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
// how the program writes, so the resize comes at each of the first few.
const ResizedEndCase RESIZED_END_CASES[] = {
    {"AfterTheFarewellsPause", "poll@pipe:MARK:2,write@1:SIGWINCH:+1:before,write@1:EINTR:+1",
     false},
    {"FirstWriteAfterAMissingFarewell",
     "open@file:MARK:3,write@1:SIGWINCH:+1:before,write@1:EINTR:+1", true},
    {"SecondWriteAfterAMissingFarewell",
     "open@file:MARK:3,write@1:SIGWINCH:+2:before,write@1:EINTR:+1", true},
    {"ThirdWriteAfterAMissingFarewell",
     "open@file:MARK:3,write@1:SIGWINCH:+3:before,write@1:EINTR:+1", true},
    {"FourthWriteAfterAMissingFarewell",
     "open@file:MARK:3,write@1:SIGWINCH:+4:before,write@1:EINTR:+1", true},
};

INSTANTIATE_TEST_SUITE_P(LastWords, ResizeDuringTheEnd, ::testing::ValuesIn(RESIZED_END_CASES),
                         [](const ::testing::TestParamInfo<ResizedEndCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
