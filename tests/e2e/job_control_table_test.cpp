// Stops that come from elsewhere, as a shell's job control and the system handle them: a job
// whose keys come through `cat` stops whole, a job continued in the background again and again
// leaves the terminal alone, a job stopped while another job has the terminal writes nothing on
// that job's screen, and a stop the system discards is neither taken for a continue nor tried
// again and again: in a group that can never have the terminal it ends the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

#include "advisor_run.h"

namespace {

using std::chrono::milliseconds;

struct JobCase {
    const char* name;
    enum Setup {
        SHELL_JOB,
        CAT_INTO_SHELL_JOB,
        // A shell job at the menu, when the shell gives the terminal to another of its jobs.
        SHELL_JOB_IN_THE_BACKGROUND,
        ORPHANED_IN_THE_BACKGROUND
    } setup;
    int background_continues;  // bg after the stop, each followed by its stop
};

void PrintTo(const JobCase& c, std::ostream* out) {
    *out << c.name;
}

class StopFromElsewhere : public ::testing::TestWithParam<JobCase> {};

TEST_P(StopFromElsewhere, StopsWholeOrGoesOnAndLeavesTheTerminalAsFound) {
    const JobCase& c = GetParam();
    PtySession::Options options;
    options.as_shell_job = c.setup != JobCase::ORPHANED_IN_THE_BACKGROUND;
    options.keys_through_cat = c.setup == JobCase::CAT_INTO_SHELL_JOB;
    const bool in_background = c.setup == JobCase::ORPHANED_IN_THE_BACKGROUND ||
                               c.setup == JobCase::SHELL_JOB_IN_THE_BACKGROUND;
    options.with_foreground_holder = in_background;
    options.errors_to_pipe = !options.as_shell_job;
    auto session = start_at_menu(options);
    if (c.setup == JobCase::ORPHANED_IN_THE_BACKGROUND) {
        session->exempt(
            PtySession::Invariant::SCREEN_RESTORED,
            "ended in the background: nothing is written over the other group's screen");
    }
    if (in_background) {
        // Without a shell the program's process group is orphaned, and the system discards a
        // stop; under one the stop is taken.
        session->take_foreground();
    }
    const std::string before = session->raw();
    session->signal(SIGTSTP);
    int stops = 0;
    if (options.as_shell_job) {
        // The shell sees the job stopped only once every process of it is.
        ASSERT_TRUE(session->wait_for_stops(++stops)) << "the job did not stop whole";
        EXPECT_NE(session->foreground_group(), session->pid()) << "the shell has no terminal";
        // In the background the screen is the other job's: nothing is written on it.
        EXPECT_EQ(session->raw().substr(before.size()), in_background ? "" : GIVEN_BACK);
        for (int i = 0; i < c.background_continues; ++i) {
            session->continue_job_in_background();
            ASSERT_TRUE(session->wait_for_stops(++stops)) << "went on in the background";
        }
    } else {
        // Given back for the stop; then, since the group can never have the terminal again, the
        // end, said in one line.
        EXPECT_TRUE(exited_with(session->wait_for_exit(), 1));
        EXPECT_TRUE(session->errors().ends_with("\n") &&
                    session->errors().find('\n') == session->errors().size() - 1)
            << ::testing::PrintToString(session->errors());
    }
    // Nothing more: no spin, no paint over the shell's screen, the modes left as the shell has
    // them.
    const std::string then = session->raw();
    const milliseconds cpu_before = cpu_time(session->pid());
    session->settle(milliseconds(500));
    EXPECT_LT(cpu_time(session->pid()) - cpu_before, milliseconds(50)) << "it spun";
    EXPECT_EQ(session->raw().substr(then.size()), "") << "written over the shell's screen";
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()))
        << "the keyboard set in key mode";
    EXPECT_EQ(process_state(session->pid()) == 'T', options.as_shell_job);

    if (options.as_shell_job) {
        // fg: the job is the terminal's again, whole: the keys come through cat too.
        const std::string at_stop = session->raw();
        session->continue_job();
        ASSERT_TRUE(session->wait_until([&] { return session->raw() == at_stop + menu_bytes(); }))
            << "after fg it wrote "
            << ::testing::PrintToString(session->raw().substr(at_stop.size()).substr(0, 300));
        ASSERT_TRUE(session->wait_until_waiting_for_input());
        session->send("b\n");  // cat reads the terminal by lines
        ASSERT_TRUE(session->wait_for_raw(painted(INFORMATION)));
    }
}

const JobCase JOB_CASES[] = {
    {"KeysThroughCat", JobCase::CAT_INTO_SHELL_JOB, 0},
    {"ContinuedTwiceInTheBackground", JobCase::SHELL_JOB, 2},
    {"WhileAnotherJobHasTheTerminal", JobCase::SHELL_JOB_IN_THE_BACKGROUND, 0},
    {"DiscardedInAnOrphanedBackgroundGroup", JobCase::ORPHANED_IN_THE_BACKGROUND, 0},
};

INSTANTIATE_TEST_SUITE_P(JobControl, StopFromElsewhere, ::testing::ValuesIn(JOB_CASES),
                         [](const ::testing::TestParamInfo<JobCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
