#include <gtest/gtest.h>

#include "advisor_run.h"

namespace {

struct FailureCase {
    const char* what;
    std::initializer_list<const char*> pictures;
    const char* unreadable;  // a folder in place of this picture, or nothing
    const char* key;         // pressed at the menu, or nothing
    std::string (*expected)();
};

const std::string CANNOT_OPEN = "\x1b[0mCould not open file\x1b[0m";
const std::string CANNOT_READ = "\x1b[0mRead Error\x1b[0m";

const FailureCase CASES[] = {
    {"no title", {MENU, FAREWELL, INFORMATION}, nullptr, nullptr, [] { return CANNOT_OPEN; }},
    {"unreadable title", {MENU, FAREWELL, INFORMATION}, TITLE, nullptr, [] { return CANNOT_READ; }},
    {"no menu",
     {TITLE, FAREWELL, INFORMATION},
     nullptr,
     nullptr,
     [] { return painted(TITLE) + CANNOT_OPEN; }},
    {"no information",
     {TITLE, MENU, FAREWELL},
     nullptr,
     "B",
     [] { return painted(TITLE) + menu_bytes() + CANNOT_OPEN; }},
    {"unreadable information",
     {TITLE, MENU, FAREWELL},
     INFORMATION,
     "b",
     [] { return painted(TITLE) + menu_bytes() + CANNOT_READ; }},
    {"no farewell",
     {TITLE, MENU, INFORMATION},
     nullptr,
     "Q",
     [] { return painted(TITLE) + menu_bytes() + CANNOT_OPEN; }},
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.what;
}

class PictureFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PictureFailures, EndTheProgramWithTheirMessageAndTheTerminalGivenBack) {
    const FailureCase& c = GetParam();
    PictureFolder folder(c.pictures);
    if (c.unreadable != nullptr) {
        folder.make_unreadable(c.unreadable);
    }
    PtySession session(PROGRAM, folder.path());
    if (c.key != nullptr) {
        ASSERT_TRUE(session.wait_for_text(17, 13, "Please select option"));
        ASSERT_TRUE(session.wait_until_waiting_for_input());
        session.send(c.key);
    }
    EXPECT_TRUE(ended_normally(session.wait_for_exit()));
    EXPECT_EQ(session.raw(), c.expected());
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
}

INSTANTIATE_TEST_SUITE_P(Pictures, PictureFailures, ::testing::ValuesIn(CASES));

}  // namespace
