#include <gtest/gtest.h>

#include <cstring>

#include "advisor_run.h"

namespace {

struct InformationCase {
    const char* key;
    const char* picture;
    std::string (*written_over)();  // what the program writes over the picture
    std::initializer_list<int> rows_written_over;
    const char* closing_key;  // a command at the menu, but here it only closes the screen
};

void PrintTo(const InformationCase& c, std::ostream* out) {
    *out << c.key << " closed by " << static_cast<int>(c.closing_key[0]);
}

const InformationCase INFORMATION_CASES[] = {
    {"I", TITLE, [] { return PANEL_COLOURS + PRESS_KEY; }, {20, 21}, "Q"},
    {"i", TITLE, [] { return PANEL_COLOURS + PRESS_KEY; }, {20, 21}, "E"},
    // No prompt is written over the information screen.
    {"B", INFORMATION, [] { return std::string(); }, {}, "\x03"},
    {"b", INFORMATION, [] { return std::string(); }, {}, "B"},
};

class InformationScreens : public ::testing::TestWithParam<InformationCase> {};

TEST_P(InformationScreens, StayUntilAKeyThenTheMenuComesBack) {
    const InformationCase& c = GetParam();
    auto session = start_at_menu();
    const std::string shown = session->raw() + painted(c.picture) + c.written_over();
    session->send(c.key);
    ASSERT_TRUE(session->wait_until([&] { return session->raw() == shown; }));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    session->settle();
    EXPECT_EQ(session->raw(), shown);
    EXPECT_TRUE(shows_picture(session->screen(), c.picture, c.rows_written_over));
    if (c.picture == std::string(TITLE)) {
        EXPECT_TRUE(in_panel_colours(session->screen(), 20, 65, "Press a key"));
        EXPECT_TRUE(in_panel_colours(session->screen(), 21, 65, "to continue"));
    }

    session->send(c.closing_key);
    ASSERT_TRUE(session->wait_until([&] { return session->raw() == shown + menu_bytes(); }));
    EXPECT_TRUE(session->wait_until_waiting_for_input());
    EXPECT_TRUE(shows_picture(session->screen(), MENU, {17}));
    EXPECT_TRUE(in_panel_colours(session->screen(), 17, 13, "Please select option"));
}

INSTANTIATE_TEST_SUITE_P(Keys, InformationScreens, ::testing::ValuesIn(INFORMATION_CASES));

TEST(Menu, KeysOutsideTheCommandsChangeNothing) {
    auto session = start_at_menu();
    const std::string before = session->raw();
    // Letters, digits, Enter, Tab, Escape and the control keys a terminal would otherwise act
    // on: Ctrl-D (end of file), Ctrl-Z (suspend), Ctrl-\ (quit), Ctrl-S and Ctrl-Q (flow
    // control); one at a time, then typed ahead all at once.
    for (const char* key : {"x", "5", "\r", "\n", "\t", " ", "\x1b", "\x04", "\x1a", "\x1c", "\x13",
                            "\x11", "\x7f", "\xe9", "\x1a\x13\x11\x04\t\r x5"}) {
        const long long read_so_far = session->input_bytes_read();
        session->send(key);
        ASSERT_TRUE(session->wait_until_consumed(read_so_far, std::strlen(key)))
            << ::testing::PrintToString(key);
    }
    session->settle();
    EXPECT_EQ(session->raw(), before);
    EXPECT_FALSE(session->has_exited());

    // Ctrl-S did not stop the output: the next command still paints.
    session->send("B");
    EXPECT_TRUE(
        session->wait_until([&] { return session->raw() == before + painted(INFORMATION); }));
}

}  // namespace
