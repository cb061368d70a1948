// A stop from elsewhere reaches the whole job, the program's pipe partner with it; a continue
// that comes to the program alone while the stop is being made ends the stop for all of them,
// so the job's other command goes on too and the keys and the screen still pass through it.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "advisor_run.h"

namespace {

// The last bytes that reached the terminal, for a failure's message.
std::string last_bytes(const std::string& raw) {
    return ::testing::PrintToString(raw.substr(raw.size() > 160 ? raw.size() - 160 : 0));
}

struct ContinueCase {
    const char* name;
    const char* rules;      // a continue to the program alone, around the call that stops the job
    bool keys_through_cat;  // `cat | comfort-advisor`, or else `comfort-advisor | cat`
};

void PrintTo(const ContinueCase& c, std::ostream* out) {
    *out << c.name;
}

class ContinueWhileTheStopIsMade : public ::testing::TestWithParam<ContinueCase> {};

TEST_P(ContinueWhileTheStopIsMade, LeavesNoneOfTheJobStopped) {
    const ContinueCase& c = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const FailingCalls failing(c.rules);
    PtySession::Options options;
    options.as_shell_job = true;
    options.keys_through_cat = c.keys_through_cat;
    options.through_cat = !c.keys_through_cat;
    auto session = start_at_menu(options);
    const std::string before = session->raw();
    session->signal(SIGTSTP);
    // The program goes on: its stop's words, then the menu painted anew, which through cat
    // reaches the terminal only while cat runs.
    ASSERT_TRUE(session->wait_until([&] {
        return session->raw().size() > before.size() && session->raw().ends_with(menu_bytes());
    })) << "the menu was not painted anew on the terminal; applied: "
        << failing.log() << "\nit ended on " << last_bytes(session->raw());
    ASSERT_NE(failing.log().find("SIGCONT"), std::string::npos)
        << "no continue was sent; applied: " << failing.log();
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    EXPECT_NE(process_state(session->pid()), 'T');
    // A key goes through the job: from cat to the program, or from the program through cat.
    session->send(c.keys_through_cat ? "b\n" : "b");  // cat reads the terminal by lines
    EXPECT_TRUE(session->wait_for_raw(painted(INFORMATION)))
        << "the key was not answered; it ended on " << last_bytes(session->raw());
    session->signal(SIGTERM);
    EXPECT_TRUE(killed_by(session->wait_for_exit(), SIGTERM));
}

const ContinueCase CONTINUE_CASES[] = {
    {"JustBeforeTheStopKeysThroughCat", "kill:SIGCONT:1:before", true},
    {"JustAfterTheStopKeysThroughCat", "kill:SIGCONT:1:after", true},
    {"JustBeforeTheStopThroughCat", "kill:SIGCONT:1:before", false},
    {"JustAfterTheStopThroughCat", "kill:SIGCONT:1:after", false},
};

INSTANTIATE_TEST_SUITE_P(JobControl, ContinueWhileTheStopIsMade,
                         ::testing::ValuesIn(CONTINUE_CASES),
                         [](const ::testing::TestParamInfo<ContinueCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
