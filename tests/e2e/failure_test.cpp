/*
 * Runs the program on a picture folder with one picture missing, or with a folder, a FIFO or an
 * endless device in its place, and checks how it ends. One table gives the broken folder, an
 * optional key and the exact bytes expected. Two tests take every row of it: on a terminal the
 * whole output and the restored modes are compared, through pipes only the status and the end of
 * the output.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "advisor_run.h"

namespace {

using Replacement = PictureFolder::Replacement;

struct FailureCase {
    const char* what;
    // Copying a case copies only a reference to these elements. They live as long as CASES does,
    // so the copies ValuesIn makes stay valid; a case built inside a function would leave them
    // dangling.
    std::initializer_list<const char*> pictures;
    const char* replaced;  // something else in place of this picture, or nothing
    // Read only when `replaced` is not null; the other rows leave it at {}.
    Replacement replacement;
    const char* key;  // pressed at the menu, or nothing
    std::string (*expected)();
};

const std::string CANNOT_OPEN = "\x1b[0m" + failure_before_any_picture("Could not open file");
const std::string CANNOT_READ = "\x1b[0m" + failure_before_any_picture("Read Error");
// For a failure after the title was painted: the "no menu" row expects painted(TITLE), then this.
const std::string CANNOT_OPEN_NOW = "\x1b[0m" + failure_after_picture("Could not open file");
const std::string CANNOT_READ_NOW = "\x1b[0m" + failure_after_picture("Read Error");

const FailureCase CASES[] = {
    {"no title", {MENU, FAREWELL, INFORMATION}, nullptr, {}, nullptr, [] { return CANNOT_OPEN; }},
    {"title a folder",
     {MENU, FAREWELL, INFORMATION},
     TITLE,
     Replacement::FOLDER,
     nullptr,
     [] { return CANNOT_READ; }},
    // Neither may hold the program: a FIFO with no writer, a device that never ends.
    {"title a FIFO",
     {MENU, FAREWELL, INFORMATION},
     TITLE,
     Replacement::FIFO,
     nullptr,
     [] { return CANNOT_OPEN; }},
    {"title a link to /dev/zero",
     {MENU, FAREWELL, INFORMATION},
     TITLE,
     Replacement::ENDLESS_DEVICE,
     nullptr,
     [] { return CANNOT_OPEN; }},
    {"no menu",
     {TITLE, FAREWELL, INFORMATION},
     nullptr,
     {},
     nullptr,
     [] { return painted(TITLE) + CANNOT_OPEN_NOW; }},
    {"menu a FIFO",
     {TITLE, FAREWELL, INFORMATION},
     MENU,
     Replacement::FIFO,
     nullptr,
     [] { return painted(TITLE) + CANNOT_OPEN_NOW; }},
    {"no information",
     {TITLE, MENU, FAREWELL},
     nullptr,
     {},
     "B",
     [] { return painted(TITLE) + menu_bytes() + CANNOT_OPEN_NOW; }},
    {"information a folder",
     {TITLE, MENU, FAREWELL},
     INFORMATION,
     Replacement::FOLDER,
     "b",
     [] { return painted(TITLE) + menu_bytes() + CANNOT_READ_NOW; }},
    {"no farewell",
     {TITLE, MENU, INFORMATION},
     nullptr,
     {},
     "Q",
     [] { return painted(TITLE) + menu_bytes() + CANNOT_OPEN_NOW; }},
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.what;
}

class PictureFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PictureFailures, EndTheProgramWithTheirMessageAFailureStatusAndTheTerminalGivenBack) {
    const FailureCase& c = GetParam();
    PictureFolder folder(c.pictures);
    // The list in `pictures` leaves out the replaced name, so the replacement takes a free place
    // in the folder.
    if (c.replaced != nullptr) {
        folder.replace(c.replaced, c.replacement);
    }
    PtySession session(PROGRAM, folder.path());
    if (c.key != nullptr) {
        // The key goes out only once the menu waits for it, so the output keeps the order
        // `expected` gives. Rows that fail before the menu have no key and skip this wait.
        ASSERT_TRUE(session.wait_for_text(17, 13, "Please select option"));
        ASSERT_TRUE(session.wait_until_waiting_for_input());
        session.send(c.key);
    }
    EXPECT_TRUE(exited_with(session.wait_for_exit(), 1));
    EXPECT_EQ(session.raw(), c.expected());
    EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
}

// Through pipes the print stream holds the message back: it must still come out, before the
// plain attributes, by the time the program has ended.
TEST_P(PictureFailures, ThroughPipesStillShowTheirMessageBeforeTheFailureStatus) {
    const FailureCase& c = GetParam();
    PictureFolder folder(c.pictures);
    if (c.replaced != nullptr) {
        folder.replace(c.replaced, c.replacement);
    }
    // Taken from the expected bytes: "information a folder" ends in CANNOT_READ_NOW, which gives
    // "Read Error".
    const std::string message =
        c.expected().find("Read Error") != std::string::npos ? "Read Error" : "Could not open file";
    const PipeRun run = run_with_pipes(PROGRAM, folder.path(), c.key != nullptr ? c.key : "",
                                       std::chrono::seconds(20));
    ASSERT_TRUE(run.ended_in_time);
    EXPECT_TRUE(exited_with(run.status, 1));
    EXPECT_TRUE(run.output.ends_with("\x1b[0m" + message + PLAIN_AGAIN))
        << ::testing::PrintToString(
               run.output.substr(run.output.size() > 60 ? run.output.size() - 60 : 0));
}

// With no name generator the tests are numbered by row, so a row added in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Pictures, PictureFailures, ::testing::ValuesIn(CASES));

}  // namespace
