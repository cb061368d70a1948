// What the program takes for the background. A process group can lose the foreground with no
// signal to say so: `sh -c 'comfort-advisor </dev/tty & sleep 1'` in an interactive shell starts
// the program in the script's foreground group, and when the script ends the shell takes the
// terminal back. The group is then in the background and orphaned: nothing can bring it back,
// and its stops are discarded. A terminal with no foreground to tell is no background at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <memory>
#include <optional>
#include <string>

#include "advisor_run.h"

namespace {

// The script's foreground job starts the program, keeps its status, and ends once the test
// says so; the shell then has the terminal back, and waits for the program's status.
const char* const LOSING_SCRIPT =
    R"sh(exec 3>&2 2>/dev/tty  # job control takes the terminal from here
set -m
export SCRATCH
bash -c '{ "$@" < "$KEYBOARD" 2>&3 & echo $! > "$SCRATCH/pid"; wait $!; echo $? > "$SCRATCH/status"; } &
    until [ -e "$SCRATCH/go" ]; do sleep 0.01; done' - "${ADVISOR[@]}"
until [ -s "$SCRATCH/status" ]; do sleep 0.05; done
exit "$(cat "$SCRATCH/status")")sh";

struct LostCase {
    const char* name;
    const char* keyboard;
    bool at_menu;       // lost at the menu's key wait rather than during the title's pause
    const char* typed;  // typed into the shell once it has the terminal back
};

void PrintTo(const LostCase& c, std::ostream* out) {
    *out << c.name;
}

class LostForeground : public ::testing::TestWithParam<LostCase> {};

// Whether the foreground was lost before the next screen or at a key wait, the program paints
// nothing more over the shell's screen: it says in one line why it ends, ends with status 1, and
// leaves the terminal in the modes it found.
TEST_P(LostForeground, EndsWithoutPaintingOverTheShell) {
    const LostCase& c = GetParam();
    setenv("KEYBOARD", c.keyboard, 1);
    const ShellScript shell(LOSING_SCRIPT);
    PtySession::Options options;
    options.errors_to_pipe = true;
    auto session = shell.start(options);
    session->exempt(PtySession::Invariant::SCREEN_RESTORED,
                    "the terminal is the shell's once the script has ended: nothing is written");
    unsetenv("KEYBOARD");
    const std::string shown = c.at_menu ? painted(TITLE) + menu_bytes() : painted(TITLE);
    ASSERT_TRUE(session->wait_until([&] { return session->raw() == shown; }))
        << ::testing::PrintToString(session->raw().substr(0, 80));
    ASSERT_TRUE(session->wait_until([&] { return shell.number_in("pid") > 0; }));
    const pid_t program = shell.number_in("pid");
    shell.put_file("go", "\n");
    ASSERT_TRUE(session->wait_until([&] {
        return session->foreground_group() > 0 && session->foreground_group() != getpgid(program);
    })) << "the shell did not take the terminal back";
    session->send(c.typed);
    // No child of the test's: killed here should it outlive the deadline.
    const std::optional<int> status = session->wait_for_exit();
    if (!process_gone(program)) {
        kill(program, SIGKILL);
    }
    EXPECT_TRUE(exited_with(status, 1));
    EXPECT_EQ(session->raw(), shown) << "written over the shell's screen";
    EXPECT_TRUE(session->errors().size() > 1 && session->errors().ends_with("\n") &&
                session->errors().find('\n') == session->errors().size() - 1)
        << "not one line on standard error: " << ::testing::PrintToString(session->errors());
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
}

const LostCase LOST_CASES[] = {
    {"DuringTheTitle", "/dev/tty", false, ""},
    {"DuringTheTitleWithNoKeyboard", "/dev/null", false, ""},
    {"AtTheMenuWhenTheUserTypes", "/dev/tty", true, "x"},
};

INSTANTIATE_TEST_SUITE_P(JobControl, LostForeground, ::testing::ValuesIn(LOST_CASES),
                         [](const ::testing::TestParamInfo<LostCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

namespace {

// A shell job whose shell gives the terminal to another of its jobs, with no stop to say so: at
// the next paint (after a resize the test sends) the program restores the terminal and stops
// for the foreground, painting nothing; `fg` paints its screen anew.
TEST(JobControl, AJobThatLosesTheForegroundWithoutAStopStopsForIt) {
    PtySession::Options options;
    options.as_shell_job = true;
    options.with_foreground_holder = true;
    auto session = start_at_menu(options);
    session->take_foreground();
    const std::string before = session->raw();
    session->signal(SIGWINCH);
    ASSERT_TRUE(session->wait_for_stops(1)) << "it did not stop for the foreground";
    EXPECT_EQ(session->raw().substr(before.size()), "") << "written over the other job's screen";
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
    session->continue_job();
    EXPECT_TRUE(session->wait_until([&] { return session->raw() == before + menu_bytes(); }))
        << ::testing::PrintToString(session->raw().substr(before.size()).substr(0, 200));
}

// In the background of an orphaned group (another group took the foreground: the session's
// holder here), with keys from a pipe, so that only the screen's terminal tells the background.
struct OrphanedCase {
    const char* name;
    enum Event { RESIZE_SIGNAL, END_OF_KEYS, FAILED_WRITE } event;
    int status;
};

void PrintTo(const OrphanedCase& c, std::ostream* out) {
    *out << c.name;
}

class InAnOrphanedBackground : public ::testing::TestWithParam<OrphanedCase> {};

// The screen is the foreground job's: neither a repaint nor the end writes anything on it.
TEST_P(InAnOrphanedBackground, NothingIsWrittenOverTheForegroundJob) {
    const OrphanedCase& c = GetParam();
    if (c.event == OrphanedCase::FAILED_WRITE && !FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module cannot reach another program";
    }
    // The first write after the first key read fails: the panel's colours after E.
    const auto failing = c.event == OrphanedCase::FAILED_WRITE
                             ? std::make_unique<FailingCalls>("read@pipe:MARK:1,write@tty:EIO:+1")
                             : nullptr;
    PtySession::Options options;
    options.with_foreground_holder = true;
    options.input_from_pipe = true;
    options.errors_to_pipe = true;
    auto session = start_at_menu(options);
    session->exempt(PtySession::Invariant::SCREEN_RESTORED,
                    "the terminal is the foreground job's: nothing is written over it");
    session->take_foreground();
    ASSERT_NE(session->foreground_group(), session->pid());
    const std::string before = session->raw();
    switch (c.event) {
        case OrphanedCase::RESIZE_SIGNAL:
            session->signal(SIGWINCH);
            break;
        case OrphanedCase::END_OF_KEYS:
            session->close_input();
            break;
        case OrphanedCase::FAILED_WRITE:
            session->write_input("e");
            break;
    }
    EXPECT_TRUE(exited_with(session->wait_for_exit(), c.status));
    EXPECT_EQ(session->raw().substr(before.size()), "") << "written over the foreground job";
    if (failing) {
        EXPECT_NE(failing->log().find("write@tty"), std::string::npos) << "no write failed";
    }
}

const OrphanedCase ORPHANED_CASES[] = {
    {"ResizeSignal", OrphanedCase::RESIZE_SIGNAL, 1},
    {"EndOfKeys", OrphanedCase::END_OF_KEYS, 0},
    {"FailedWrite", OrphanedCase::FAILED_WRITE, 1},
};

INSTANTIATE_TEST_SUITE_P(JobControl, InAnOrphanedBackground, ::testing::ValuesIn(ORPHANED_CASES),
                         [](const ::testing::TestParamInfo<OrphanedCase>& info) {
                             return std::string(info.param.name);
                         });

// A terminal that is not the program's controlling one has no foreground to tell: started on
// one through setsid, the program is in no background, and runs as on its own terminal.
struct NoForegroundCase {
    const char* name;
    const char* command;
    const char* typed;  // the keys, where they come from the terminal
};

void PrintTo(const NoForegroundCase& c, std::ostream* out) {
    *out << c.name;
}

class NoForegroundToTell : public ::testing::TestWithParam<NoForegroundCase> {};

TEST_P(NoForegroundToTell, ShowsTheMenuAndEndsWithZeroOnQ) {
    const NoForegroundCase& c = GetParam();
    const ShellScript shell(c.command);
    auto session = shell.start();
    ASSERT_TRUE(session->wait_for_raw(SELECT_OPTION)) << session->screen().contents();
    session->send(c.typed);
    EXPECT_TRUE(ended_normally(session->wait_for_exit()));
    EXPECT_TRUE(cleared_with_the_cursor_home(session->screen()));
}

const NoForegroundCase NO_FOREGROUND_CASES[] = {
    {"KeyboardAndScreen", R"sh(setsid -w "${ADVISOR[@]}")sh", "q"},
    {"ScreenWithKeysFromAPipe", R"sh(printf q | setsid -w "${ADVISOR[@]}")sh", ""},
    {"KeyboardWithTheScreenThroughCat", R"sh(set -o pipefail
setsid -w "${ADVISOR[@]}" | cat)sh",
     "q"},
};

INSTANTIATE_TEST_SUITE_P(Startup, NoForegroundToTell, ::testing::ValuesIn(NO_FOREGROUND_CASES),
                         [](const ::testing::TestParamInfo<NoForegroundCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
