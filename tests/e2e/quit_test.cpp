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
