#include <gtest/gtest.h>

#include <chrono>

#include "advisor_run.h"

namespace {

using Clock = std::chrono::steady_clock;

class Quit : public ::testing::TestWithParam<const char*> {};

TEST_P(Quit, EndsThroughTheFarewellWithTheTerminalGivenBack) {
    const char* key = GetParam();
    auto session = start_at_menu();
    const std::string before = session->raw();
    session->send(key);
    ASSERT_TRUE(session->wait_until([&] { return session->raw() == before + painted(FAREWELL); }));
    const auto farewell_shown = Clock::now();
    EXPECT_TRUE(shows_picture(session->screen(), FAREWELL));

    const std::optional<int> status = session->wait_for_exit();
    EXPECT_TRUE(ended_normally(status));
    EXPECT_GE(Clock::now() - farewell_shown, std::chrono::milliseconds(2900));
    // A beep and a line end, plain attributes, an empty screen; then the terminal's own
    // restoring of plain attributes and of the cursor the farewell hid.
    EXPECT_EQ(session->raw(), before + painted(FAREWELL) + FAREWELL_END);
    EXPECT_EQ(session->screen().contents(), std::string(24, '\n'));
    EXPECT_EQ(session->screen().bells(), 1);
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
}

INSTANTIATE_TEST_SUITE_P(Keys, Quit, ::testing::Values("Q", "q", "\x03"));

}  // namespace

namespace {

// Keys typed during the farewell were typed for the program: they must not reach the shell
// once it has ended (a second q on the command line, or a line the shell would run). The
// terminal's input is left empty at the end. Keys from a pipe are another matter: what the
// program did not read stays for whoever reads the pipe next.
struct TypedCase {
    const char* name;
    const char* keys;
    bool keys_from_pipe;
};

void PrintTo(const TypedCase& c, std::ostream* out) {
    *out << c.name;
}

class TypedDuringTheFarewell : public ::testing::TestWithParam<TypedCase> {};

TEST_P(TypedDuringTheFarewell, NeverReachesTheShell) {
    const TypedCase& c = GetParam();
    PtySession::Options options;
    options.input_from_pipe = c.keys_from_pipe;
    PtySession session(PROGRAM, PICTURES, options);
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == painted(TITLE) + menu_bytes(); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    const std::string before = session.raw();
    if (c.keys_from_pipe) {
        session.write_input(std::string("q") + c.keys);
    } else {
        session.send("q");
    }
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == before + painted(FAREWELL); }));
    ASSERT_TRUE(session.wait_until_sleeping());
    if (!c.keys_from_pipe) {
        session.send(c.keys);
    }
    ASSERT_TRUE(session.wait_until([&] { return session.pending_input(); }))
        << "the keys never came";
    EXPECT_TRUE(ended_normally(session.wait_for_exit()));
    EXPECT_EQ(session.raw(), before + painted(FAREWELL) + FAREWELL_END);
    if (c.keys_from_pipe) {
        EXPECT_TRUE(session.pending_input()) << "the pipe was emptied";
    } else {
        EXPECT_FALSE(session.pending_input()) << "the shell would read what was typed";
    }
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
}

const TypedCase TYPED_CASES[] = {
    {"QTwice", "q", false},
    {"ALineWithEnter", "echo hi\r", false},
    {"KeysFromAPipe", "echo hi\n", true},
};

INSTANTIATE_TEST_SUITE_P(Keys, TypedDuringTheFarewell, ::testing::ValuesIn(TYPED_CASES),
                         [](const ::testing::TestParamInfo<TypedCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
