// An ending signal that comes while the screen stands inside a sequence or a character of a
// picture: the clean-up must not land in the middle of it. The rest of that unit goes out
// first, then the clean-up, and the program ends by the signal.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "advisor_run.h"

namespace {

// The write to the screen that the SIGTERM comes just before: the first is the plain
// attributes before the title, each one after it a byte of the title, whose first bytes are its
// own sequences and then its frame's box-drawing characters, three bytes each.
class EndingInsideAUnit : public ::testing::TestWithParam<int> {};

TEST_P(EndingInsideAUnit, FinishesTheUnitBeforeTheCleanUp) {
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const FailingCalls failing("write@1:SIGTERM:" + std::to_string(GetParam()) + ":before");
    PtySession session(PROGRAM, PICTURES);
    EXPECT_TRUE(killed_by(session.wait_for_exit(), SIGTERM)) << "applied: " << failing.log();
    session.settle(std::chrono::milliseconds(50));
    const std::string& raw = session.raw();
    ASSERT_TRUE(raw.ends_with(GIVEN_BACK)) << ::testing::PrintToString(raw);
    // What came before the clean-up is the title's start, up to a whole unit: the stream check
    // of every run sees that no sequence or character is cut.
    const std::string before = raw.substr(0, raw.size() - GIVEN_BACK.size());
    EXPECT_TRUE(painted(TITLE).starts_with(before)) << ::testing::PrintToString(before);
    EXPECT_GE(before.size(), static_cast<std::size_t>(GetParam() - 1) + 3)
        << "less than was written before the signal came";
}

// Inside ESC [ ? 2 5 l, ESC [ 0 ; 3 7 ; 4 4 m and ESC [ 2 J, at a sequence's start, and inside
// the first box-drawing characters.
INSTANTIATE_TEST_SUITE_P(Ends, EndingInsideAUnit,
                         ::testing::Values(2, 3, 5, 8, 12, 16, 19, 22, 38, 39, 40, 41, 42, 43));

}  // namespace
