// Started with its standard descriptors closed (`comfort-advisor <&-`, `>&-`, `2>&-`): a closed
// keyboard is the end of input, a closed screen takes the output and drops it, as /dev/null
// would, closed errors go nowhere, and no file the program opens takes their places.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "advisor_run.h"
#include "captured_io.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

enum class Descriptor { CLOSED, NULL_DEVICE, FILE };

struct DetachedRun {
    std::optional<int> status;  // nothing if it did not end in time
    std::string output;
};

// The program with no terminal at all, standard input and output as asked (FILE: a file of its
// own, read back afterwards), under ADVISOR_WRAPPER as the sessions start it.
DetachedRun run_detached(Descriptor input, Descriptor output) {
    char path[] = "/tmp/advisor-closed-XXXXXX";
    const int file = mkstemp(path);
    if (file < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    const pid_t pid = fork();
    if (pid == 0) {
        setsid();
        const auto place = [&](int descriptor, Descriptor what) {
            if (what == Descriptor::CLOSED) {
                close(descriptor);
            } else {
                dup2(what == Descriptor::FILE ? file : open("/dev/null", O_RDWR), descriptor);
            }
        };
        place(STDIN_FILENO, input);
        place(STDOUT_FILENO, output);
        close(file);
        if (chdir(PICTURES.c_str()) != 0) {
            _exit(126);
        }
        const char* wrapper = std::getenv("ADVISOR_WRAPPER");
        if (wrapper != nullptr && *wrapper != '\0') {
            const std::string command = std::string("exec ") + wrapper + " \"$0\"";
            execl("/bin/sh", "sh", "-c", command.c_str(), PROGRAM.c_str(),
                  static_cast<char*>(nullptr));
        } else {
            execl(PROGRAM.c_str(), PROGRAM.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    close(file);
    DetachedRun run;
    // The title's pause, then the end of input at the menu's first key.
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.status = status;
            break;
        }
        std::this_thread::sleep_for(milliseconds(20));
    }
    if (!run.status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    run.output = read_file(path);
    unlink(path);
    return run;
}

// The same bytes; where they differ, how each ends.
::testing::AssertionResult same_ending(const std::string& got, const std::string& expected) {
    if (got == expected) {
        return ::testing::AssertionSuccess();
    }
    const auto tail = [](const std::string& bytes) {
        return ::testing::PrintToString(bytes.substr(bytes.size() > 60 ? bytes.size() - 60 : 0));
    };
    return ::testing::AssertionFailure()
           << got.size() << " bytes ending " << tail(got) << "\ninstead of " << expected.size()
           << " ending " << tail(expected);
}

struct ClosedCase {
    const char* name;
    Descriptor input;
    Descriptor output;
    Descriptor input_instead;  // what the closed ones must act as
    Descriptor output_instead;
};

void PrintTo(const ClosedCase& c, std::ostream* out) {
    *out << c.name;
}

class ClosedAtStart : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedAtStart, ActsAsTheNullDeviceAndTheProgramEndsAtTheEndOfInput) {
    const ClosedCase& c = GetParam();
    const DetachedRun expected = run_detached(c.input_instead, c.output_instead);
    ASSERT_TRUE(ended_normally(expected.status)) << "even with /dev/null";
    const DetachedRun run = run_detached(c.input, c.output);
    EXPECT_TRUE(ended_normally(run.status)) << "it waited for ever, or failed";
    EXPECT_TRUE(same_ending(run.output, expected.output));
}

const ClosedCase CLOSED_CASES[] = {
    {"KeyboardClosedOutputToAFile", Descriptor::CLOSED, Descriptor::FILE, Descriptor::NULL_DEVICE,
     Descriptor::FILE},
    {"KeyboardAndScreenClosed", Descriptor::CLOSED, Descriptor::CLOSED, Descriptor::NULL_DEVICE,
     Descriptor::NULL_DEVICE},
};

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedAtStart, ::testing::ValuesIn(CLOSED_CASES),
                         [](const ::testing::TestParamInfo<ClosedCase>& info) {
                             return std::string(info.param.name);
                         });

// On a terminal: the screen is the terminal, the keyboard closed. The program paints, finds the
// end of input at the menu and ends at once, as with keys from a pipe that has ended, and
// leaves the terminal's modes as they were.
TEST(ClosedKeyboard, OnATerminalEndsAsAtTheEndOfInput) {
    PtySession::Options ended_pipe;
    ended_pipe.input_from_pipe = true;
    PtySession expected(PROGRAM, PICTURES, ended_pipe);
    expected.close_input();
    ASSERT_TRUE(ended_normally(expected.wait_for_exit()));

    PtySession::Options closed;
    closed.input_closed = true;
    PtySession session(PROGRAM, PICTURES, closed);
    // The end comes right after the menu, so the menu is seen followed by the last words.
    ASSERT_TRUE(
        session.wait_until([&] { return session.raw().find(menu_bytes()) != std::string::npos; }));
    const auto status = session.wait_for_exit(std::chrono::seconds(2));
    EXPECT_TRUE(ended_normally(status)) << "it did not end at the end of input";
    EXPECT_TRUE(same_ending(session.raw(), expected.raw()));
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
}

// On a terminal with standard error closed: the null device is descriptor 2 for the whole run,
// so what the program says there, even that the terminal would not take its modes back at the
// end, reaches neither the terminal nor anything else.
TEST(ClosedErrors, AreTheNullDeviceAndPutNothingOnTheTerminal) {
    std::optional<FailingCalls> failing;
    if (FailingCalls::reachable()) {
        failing.emplace("tcsetattr@line:EIO:1:always");
    }
    PtySession::Options options;
    options.errors_closed = true;
    auto session = start_at_menu(options);
    if (failing) {
        session->exempt(PtySession::Invariant::MODES_RESTORED,
                        "tcsetattr fails from then on: the modes cannot be given back");
    }
    const std::string errors = "/proc/" + std::to_string(session->pid()) + "/fd/2";
    char target[PATH_MAX] = {};
    const ssize_t length = readlink(errors.c_str(), target, sizeof target - 1);
    EXPECT_EQ(std::string(target, length > 0 ? static_cast<std::size_t>(length) : 0), "/dev/null");
    const std::string before = session->raw();
    session->send("q");
    const auto status = session->wait_for_exit();
    const std::string after = session->raw().substr(before.size());
    const std::string farewell = painted(FAREWELL) + FAREWELL_END;
    EXPECT_TRUE(after == farewell)
        << "after the farewell's " << farewell.size() << " bytes the terminal got "
        << ::testing::PrintToString(after.substr(std::min(after.size(), farewell.size()))) << " of "
        << after.size();
    if (failing) {
        EXPECT_TRUE(failing->first_applied()) << "the modes were not given back at the end";
        EXPECT_TRUE(exited_with(status, 1)) << "the refused modes not told by the status";
    } else {
        EXPECT_TRUE(ended_normally(status));
    }
}

}  // namespace
