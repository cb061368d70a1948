#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "advisor_run.h"

namespace {

class EndingSignals : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignals, GiveTheTerminalBackAndStillEndTheProgram) {
    const int signal_number = GetParam();
    auto session = start_at_menu();
    const std::string before = session->raw();
    session->signal(signal_number);
    EXPECT_TRUE(killed_by(session->wait_for_exit(), signal_number));
    // The panel colours were in force: plain attributes again.
    EXPECT_EQ(session->raw(), before + GIVEN_BACK);
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
}

// The usual ones, the user-defined and timer ones, the crashes, and a real-time signal.
INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGUSR2,
                                           SIGALRM, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGIO,
                                           SIGRTMIN + 1));

TEST(WaysOut, SignalWhileInTheBackgroundRestoresWithoutStopping) {
    PtySession::Options options;
    options.with_foreground_holder = true;
    auto session = start_at_menu(options);
    session->take_foreground();
    session->signal(SIGTERM);
    EXPECT_TRUE(killed_by(session->wait_for_exit(), SIGTERM));
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
}

TEST(WaysOut, HangupIgnoredByWhoeverStartedItStaysIgnored) {
    PtySession::Options options;
    options.ignore_hangup = true;
    auto session = start_at_menu(options);
    session->signal(SIGHUP);
    session->settle();
    ASSERT_FALSE(session->has_exited());
    EXPECT_TRUE(session->wait_until_waiting_for_input());

    // When the terminal then goes away the program sees the end of its input and ends.
    session->hang_up();
    EXPECT_TRUE(ended_normally(session->wait_for_exit()));
}

TEST(WaysOut, OutputThroughAPipeFromTheKeyboardsTerminal) {
    // As in `comfort-advisor | tee log`: the screen goes down the pipe, the echo of what is
    // typed to the terminal the keys come from, and plain attributes end the pipe's bytes.
    PtySession::Options options;
    options.output_to_pipe = true;
    PtySession session(PROGRAM, PICTURES, options);
    const std::string menu = "\x1b[0m" + picture_file(TITLE) + "\x1b[0m" + picture_file(MENU) +
                             PANEL_COLOURS + SELECT_OPTION;
    ASSERT_TRUE(session.wait_until([&] { return session.piped() == menu; }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.send("e");
    ASSERT_TRUE(session.wait_until([&] { return session.piped().ends_with("Temperature:  "); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.send("72\r");
    ASSERT_TRUE(session.wait_until([&] { return session.piped().ends_with("Humidity:  "); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_EQ(session.raw(), "72\r\n");
    EXPECT_EQ(session.piped().find("72"), std::string::npos);

    const std::string before = session.piped();
    session.signal(SIGTERM);
    EXPECT_TRUE(killed_by(session.wait_for_exit(), SIGTERM));
    EXPECT_EQ(session.piped(), before + PLAIN_AGAIN);
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
}

TEST(WaysOut, KeyboardLeftNonBlockingIsWaitedOnAndLeftAsFound) {
    PtySession::Options options;
    options.nonblocking_keyboard = true;
    auto session = start_at_menu(options);
    session->settle();
    ASSERT_FALSE(session->has_exited()) << "the first read's EAGAIN was taken for the end";
    const std::string at_menu = session->raw();
    session->send("b");
    ASSERT_TRUE(
        session->wait_until([&] { return session->raw() == at_menu + painted(INFORMATION); }));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    session->send("x");
    ASSERT_TRUE(session->wait_until(
        [&] { return session->raw() == at_menu + painted(INFORMATION) + menu_bytes(); }));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    session->send("q");
    EXPECT_TRUE(ended_normally(session->wait_for_exit()));
    EXPECT_NE(session->terminal_file_flags() & O_NONBLOCK, 0);
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
}

TEST(WaysOut, ScriptDrivenThroughPipes) {
    // B, a key to close it, then Q: no terminal, so no mode changes, the farewell line held
    // back until the end, and plain attributes last.
    const PipeRun run = run_with_pipes(PROGRAM, PICTURES, "bxq", std::chrono::seconds(20));
    ASSERT_TRUE(run.ended_in_time);
    EXPECT_TRUE(ended_normally(run.status));
    const std::string plain_menu = "\x1b[0m" + picture_file(MENU) + PANEL_COLOURS + SELECT_OPTION;
    EXPECT_EQ(run.output, "\x1b[0m" + picture_file(TITLE) + plain_menu + "\x1b[0m" +
                              picture_file(INFORMATION) + plain_menu + "\x1b[0m" +
                              picture_file(FAREWELL) + "\x1b[0m\x1b[2J\a\n" + PLAIN_AGAIN);
}

TEST(WaysOut, EndOfInputEndsAtOnce) {
    const PipeRun run = run_with_pipes(PROGRAM, PICTURES, "", std::chrono::seconds(20));
    ASSERT_TRUE(run.ended_in_time);
    EXPECT_TRUE(ended_normally(run.status));
    EXPECT_EQ(run.output, "\x1b[0m" + picture_file(TITLE) + "\x1b[0m" + picture_file(MENU) +
                              PANEL_COLOURS + SELECT_OPTION + PLAIN_AGAIN);
}

TEST(WaysOut, OutputThatCannotBeWrittenEndsTheProgram) {
    // Nobody reads the output: the first write fails, and SIGPIPE must not be what ends it.
    const PipeRun run =
        run_with_pipes(PROGRAM, PICTURES, "", std::chrono::seconds(20), /*output_closed=*/true);
    ASSERT_TRUE(run.ended_in_time);
    ASSERT_TRUE(WIFEXITED(run.status)) << "wait status " << run.status;
    EXPECT_EQ(WEXITSTATUS(run.status), 1);
}

}  // namespace

namespace {

TEST(WaysOut, AStalledScreenStillLetsEndingSignalsEndIt) {
    // A terminal that has stopped reading, and a pipe nobody reads.
    for (const bool through_pipe : {false, true}) {
        SCOPED_TRACE(through_pipe ? "a full pipe" : "a terminal nobody reads");
        PtySession::Options options;
        options.output_to_pipe = through_pipe;
        PtySession session(PROGRAM, PICTURES, options);
        ASSERT_TRUE(session.wait_until([&] {
            return (through_pipe ? session.piped() : session.raw()).ends_with(SELECT_OPTION);
        }));
        ASSERT_TRUE(session.wait_until_waiting_for_input());
        session.stop_reading();
        session.send(many_screens());
        ASSERT_TRUE(session.wait_until([&] {
            return session.blocked_writing(STDOUT_FILENO) && session.pending_input();
        })) << "not blocked in a write: "
            << session.current_syscall();
        // The modes come back at once, though the screen takes nothing; a second signal,
        // while the first may still be waiting on the screen, ends the program at once.
        session.signal(SIGTERM);
        EXPECT_TRUE(session.wait_until(
            [&] { return same_modes(session.modes(), session.modes_at_start()); },
            std::chrono::seconds(2)));
        session.signal(SIGTERM);
        EXPECT_TRUE(killed_by(session.wait_for_exit(std::chrono::seconds(3)), SIGTERM));
        EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
    }
}

TEST(WaysOut, ANonBlockingScreenThatFallsBehindIsWaitedFor) {
    PtySession::Options options;
    options.nonblocking_keyboard = true;
    auto session = start_at_menu(options);
    session->stop_reading();
    session->send(many_screens());
    // Waiting with keys still unread: a wait for the screen to take more.
    ASSERT_TRUE(session->wait_until([&] {
        return (session->waiting_in_poll() || session->waiting_in_select()) &&
               session->pending_input();
    })) << (session->has_exited() ? "a full screen was taken for lost output"
                                  : "not waiting for the screen: " + session->current_syscall());
    session->resume_reading();
    ASSERT_TRUE(session->wait_until([&] {
        return session->raw().ends_with(painted(INFORMATION) + menu_bytes()) &&
               session->input_bytes_read() > 0 && !session->has_exited();
    }));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    session->send("q");
    EXPECT_TRUE(ended_normally(session->wait_for_exit()));
}

TEST(WaysOut, ASignalThatInterruptsAWriteToABusyScreenLetsTheWriteGoOn) {
    // A resize, and a stop and fg, while the program is blocked writing to a screen that is
    // slow to take its bytes: the write goes on, and so does the program.
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped and continued" : "resized");
        PtySession::Options options;
        options.as_shell_job = stop;
        auto session = start_at_menu(options);
        session->stop_reading();
        session->send(many_screens());
        ASSERT_TRUE(session->wait_until([&] {
            return session->blocked_writing(STDOUT_FILENO) && session->pending_input();
        })) << "not blocked in a write: "
            << session->current_syscall();
        if (stop) {
            session->signal(SIGTSTP);
            ASSERT_TRUE(session->wait_for_stops(1));
            session->continue_job();
        } else {
            session->resize(24, 80);
        }
        // Blocked writing again, or ended by the interruption.
        ASSERT_TRUE(session->wait_until(
            [&] { return session->has_exited() || session->blocked_writing(STDOUT_FILENO); }));
        ASSERT_FALSE(session->has_exited()) << "ended by an interrupted write";
        session->resume_reading();
        ASSERT_TRUE(session->wait_until([&] {
            return session->raw().ends_with(painted(INFORMATION) + menu_bytes()) &&
                   !session->pending_input();
        }));
        ASSERT_TRUE(session->wait_until_waiting_for_input());
        session->send("q");
        EXPECT_TRUE(ended_normally(session->wait_for_exit()));
    }
}

TEST(WaysOut, ThroughTeeTheFarewellLineWaitsForTheEnd) {
    // Standard output a pipe: the print stream holds its beep and line end until the end,
    // after the clear, even though the keyboard is a terminal.
    PtySession::Options options;
    options.output_to_pipe = true;
    PtySession session(PROGRAM, PICTURES, options);
    ASSERT_TRUE(session.wait_until([&] { return session.piped().ends_with(SELECT_OPTION); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.send("q");
    EXPECT_TRUE(ended_normally(session.wait_for_exit()));
    EXPECT_TRUE(
        session.piped().ends_with(picture_file(FAREWELL) + "\x1b[0m\x1b[2J\a\n" + PLAIN_AGAIN));
}

}  // namespace
