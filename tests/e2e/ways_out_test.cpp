#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>

#include "advisor_run.h"

namespace {

::testing::AssertionResult killed_by(const std::optional<int>& status, int signal_number) {
    if (!status) {
        return ::testing::AssertionFailure() << "the program did not end";
    }
    if (!WIFSIGNALED(*status) || WTERMSIG(*status) != signal_number) {
        return ::testing::AssertionFailure() << "wait status " << *status;
    }
    return ::testing::AssertionSuccess();
}

class EndingSignals : public ::testing::TestWithParam<int> {};

TEST_P(EndingSignals, GiveTheTerminalBackAndStillEndTheProgram) {
    const int signal_number = GetParam();
    auto session = start_at_menu();
    const std::string before = session->raw();
    session->signal(signal_number);
    EXPECT_TRUE(killed_by(session->wait_for_exit(), signal_number));
    // The panel colours were in force: plain attributes again.
    EXPECT_EQ(session->raw(), before + "\x1b[0m");
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals,
                         ::testing::Values(SIGTERM, SIGHUP, SIGINT, SIGQUIT));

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

TEST(WaysOut, ScriptDrivenThroughPipes) {
    // B, a key to close it, then Q: no terminal, so no mode changes and no restoring bytes,
    // and the farewell line held back until the end.
    const PipeRun run = run_with_pipes(PROGRAM, PICTURES, "bxq", std::chrono::seconds(20));
    ASSERT_TRUE(run.ended_in_time);
    EXPECT_TRUE(ended_normally(run.status));
    const std::string plain_menu = "\x1b[0m" + picture_file(MENU) + PANEL_COLOURS + SELECT_OPTION;
    EXPECT_EQ(run.output, "\x1b[0m" + picture_file(TITLE) + plain_menu + "\x1b[0m" +
                              picture_file(INFORMATION) + plain_menu + "\x1b[0m" +
                              picture_file(FAREWELL) + "\x1b[0m\x1b[2J\a\n");
}

TEST(WaysOut, EndOfInputEndsAtOnce) {
    const PipeRun run = run_with_pipes(PROGRAM, PICTURES, "", std::chrono::seconds(20));
    ASSERT_TRUE(run.ended_in_time);
    EXPECT_TRUE(ended_normally(run.status));
    EXPECT_EQ(run.output, "\x1b[0m" + picture_file(TITLE) + "\x1b[0m" + picture_file(MENU) +
                              PANEL_COLOURS + SELECT_OPTION);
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
