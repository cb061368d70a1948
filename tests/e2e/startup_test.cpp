#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "advisor_run.h"

namespace {

using Clock = std::chrono::steady_clock;

TEST(Startup, TitleForTwoSecondsThenTheMenuWithItsPrompt) {
    PtySession session(PROGRAM, PICTURES);
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == painted(TITLE); }));
    const auto title_shown = Clock::now();
    EXPECT_TRUE(shows_picture(session.screen(), TITLE));

    // The pause is a sleep in key mode: no echo, Ctrl-C a key, output processing untouched.
    ASSERT_TRUE(session.wait_until_sleeping());
    const termios modes = session.modes();
    EXPECT_EQ(modes.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(modes.c_iflag & IXON, 0u);
    EXPECT_EQ(modes.c_cc[VMIN], 1);
    EXPECT_EQ(modes.c_cc[VTIME], 0);
    EXPECT_EQ(modes.c_oflag, session.modes_at_start().c_oflag);

    ASSERT_TRUE(session.wait_until([&] { return session.raw() == painted(TITLE) + menu_bytes(); }));
    EXPECT_GE(Clock::now() - title_shown, std::chrono::milliseconds(1900));
    EXPECT_TRUE(shows_picture(session.screen(), MENU, {17}));
    EXPECT_TRUE(in_panel_colours(session.screen(), 17, 13, "Please select option"));
    EXPECT_TRUE(session.wait_until_waiting_for_input());
}

TEST(Startup, KeysTypedDuringThePauseAreNeitherEchoedNorLost) {
    PtySession session(PROGRAM, PICTURES);
    ASSERT_TRUE(session.wait_until_sleeping());
    session.send("b");
    // Exactly the pictures, with no echo of the key between them, and then the key's command.
    const std::string expected = painted(TITLE) + menu_bytes() + painted(INFORMATION);
    EXPECT_TRUE(session.wait_until([&] { return session.raw() == expected; }))
        << session.screen().contents();
    EXPECT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_TRUE(shows_picture(session.screen(), INFORMATION));
}

// The pause ends at its deadline however often a signal cuts its sleep short: a sleep begun
// again for the whole two seconds after each signal would end 1.8 s late here. (The signals are
// spaced out in time on purpose: that is what would show a restarted sleep.)
TEST(Startup, SignalsDuringThePauseNeitherStretchNorRestartIt) {
    PtySession session(PROGRAM, PICTURES);
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == painted(TITLE); }));
    const auto title_shown = Clock::now();
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(session.wait_until_sleeping());
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        session.signal(SIGCONT);  // caught, and so interrupts the sleep, without a stop
    }
    ASSERT_TRUE(session.wait_for_raw(menu_bytes()));
    const auto paused = Clock::now() - title_shown;
    EXPECT_GE(paused, std::chrono::milliseconds(1900));
    EXPECT_LT(paused, std::chrono::milliseconds(3500));
    EXPECT_TRUE(session.wait_until_waiting_for_input());
}

TEST(Startup, ThePauseWaitsForNothingButSignalsAndTheTimeLeft) {
    // Not on the keyboard, where a key would cut it short, and never longer than the pause.
    PtySession session(PROGRAM, PICTURES);
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == painted(TITLE); }));
    ASSERT_TRUE(session.wait_until_sleeping());
    const int left = session.pause_left_milliseconds();
    EXPECT_GE(left, 0);
    EXPECT_LE(left, 2000);
}

// A screen that says it cannot show the screens (TERM=dumb) is refused before anything is set
// or written; TERM counts only where the screen is a terminal, and only when it is set.
TEST(Startup, DumbTerminalIsRefusedUntouchedButOnlyWhereTheScreenIsATerminal) {
    PtySession::Options dumb;
    dumb.term = "dumb";
    dumb.errors_to_pipe = true;
    {
        PtySession session(PROGRAM, PICTURES, dumb);
        EXPECT_TRUE(exited_with(session.wait_for_exit(), 1));
        EXPECT_EQ(session.errors(),
                  "comfort-advisor: this terminal (TERM=dumb) cannot show the advisor's screens; "
                  "run it in a terminal that understands ANSI control sequences\n");
        EXPECT_EQ(session.raw(), "");
        EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
    }
    PtySession::Options piped = dumb;
    piped.output_to_pipe = true;
    PtySession::Options unset;
    unset.term = nullptr;
    unset.errors_to_pipe = true;
    for (const PtySession::Options& options : {piped, unset}) {
        PtySession session(PROGRAM, PICTURES, options);
        const std::string& shown = options.output_to_pipe ? session.piped() : session.raw();
        const std::string title =
            options.output_to_pipe ? "\x1b[0m" + picture_file(TITLE) : painted(TITLE);
        EXPECT_TRUE(session.wait_until([&] { return shown == title; }))
            << ::testing::PrintToString(shown.substr(0, 40));
        EXPECT_FALSE(session.has_exited());
        EXPECT_EQ(session.errors(), "");
    }
}

}  // namespace

namespace {

// `(comfort-advisor < /dev/tty &)` in a shell with job control: the program's process group is
// in the background and orphaned, so it can neither be stopped nor brought to the foreground.
// It must say so in one line and end with status 1, leaving the shell's terminal as it was: no
// mode set, nothing painted. The group starts the program only once the shell has taken the
// terminal back, as it has by the time a user's command starts.
TEST(Startup, InTheBackgroundOfAnOrphanedGroupIsRefusedUntouched) {
    // Where the failing-call module reaches the program, its log tells of any change to key
    // mode, even one given back before the end.
    const auto key_mode_log = FailingCalls::reachable()
                                  ? std::make_unique<FailingCalls>("tcsetattr@key:MARK:1")
                                  : nullptr;
    const ShellScript shell(R"sh(set -m
( {
    until read -r -a stat < /proc/self/stat && [ "${stat[7]}" != "${stat[4]}" ]; do :; done
    "${ADVISOR[@]}" < /dev/tty &
    echo $! > "$SCRATCH/pid"
    wait $!
    echo $? > "$SCRATCH/status"
} & )
until [ -s "$SCRATCH/status" ]; do sleep 0.05; done
exit "$(cat "$SCRATCH/status")")sh");
    PtySession::Options options;
    options.errors_to_pipe = true;
    auto session = shell.start(options);
    const std::optional<int> status = session->wait_for_exit();
    if (const int program = shell.number_in("pid"); program > 0 && !process_gone(program)) {
        kill(program, SIGKILL);  // no child of the test's: nothing else ends it
    }
    EXPECT_TRUE(exited_with(status, 1));
    EXPECT_TRUE(session->errors().size() > 1 && session->errors().ends_with("\n") &&
                session->errors().find('\n') == session->errors().size() - 1)
        << "not one line on standard error: " << ::testing::PrintToString(session->errors());
    EXPECT_TRUE(session->raw().empty()) << "written over the shell's screen: "
                                        << ::testing::PrintToString(session->raw().substr(0, 80));
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
    if (key_mode_log) {
        EXPECT_EQ(key_mode_log->log(), "") << "key mode was set from the background";
    }
}

}  // namespace
