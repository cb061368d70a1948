#include <gtest/gtest.h>

#include "advisor_run.h"

namespace {

TEST(Menu, TitleScreenOnIUntilAKeyThenTheMenu) {
    for (const char* key : {"I", "i"}) {
        SCOPED_TRACE(key);
        auto session = start_at_menu();
        const std::string before = session->raw();
        session->send(key);
        ASSERT_TRUE(session->wait_until(
            [&] { return session->raw() == before + painted(TITLE) + PANEL_COLOURS + PRESS_KEY; }));
        EXPECT_TRUE(shows_picture(session->screen(), TITLE, {20, 21}));
        EXPECT_TRUE(in_panel_colours(session->screen(), 20, 65, "Press a key"));
        EXPECT_TRUE(in_panel_colours(session->screen(), 21, 65, "to continue"));
        ASSERT_TRUE(session->wait_until_waiting_for_input());

        // Q here only closes the title screen.
        const std::string title = session->raw();
        session->send("Q");
        ASSERT_TRUE(session->wait_until([&] { return session->raw() == title + menu_bytes(); }));
        EXPECT_TRUE(session->wait_until_waiting_for_input());
        EXPECT_TRUE(shows_picture(session->screen(), MENU, {17}));
        EXPECT_TRUE(in_panel_colours(session->screen(), 17, 13, "Please select option"));
    }
}

TEST(Menu, InformationScreenOnBUntilAKeyThenTheMenu) {
    for (const char* key : {"B", "b"}) {
        SCOPED_TRACE(key);
        auto session = start_at_menu();
        const std::string before = session->raw();
        session->send(key);
        // No prompt is written over the information screen.
        ASSERT_TRUE(session->wait_until_consumed(session->input_bytes_read(), 1));
        EXPECT_EQ(session->raw(), before + painted(INFORMATION));
        EXPECT_TRUE(shows_picture(session->screen(), INFORMATION));

        const std::string information = session->raw();
        session->send("\x03");  // Ctrl-C only closes the information screen
        ASSERT_TRUE(
            session->wait_until([&] { return session->raw() == information + menu_bytes(); }));
        EXPECT_TRUE(session->wait_until_waiting_for_input());
        EXPECT_TRUE(shows_picture(session->screen(), MENU, {17}));
    }
}

TEST(Menu, KeysOutsideTheCommandsChangeNothing) {
    auto session = start_at_menu();
    const std::string before = session->raw();
    // Letters, digits, Enter, Escape and the control keys a terminal would otherwise act on:
    // Ctrl-D (end of file), Ctrl-Z (suspend), Ctrl-\ (quit), Ctrl-S and Ctrl-Q (flow control).
    for (const char* key : {"x", "5", "\r", "\n", " ", "\x1b", "\x04", "\x1a", "\x1c", "\x13",
                            "\x11", "\x7f", "\xe9"}) {
        const long long read_so_far = session->input_bytes_read();
        session->send(key);
        ASSERT_TRUE(session->wait_until_consumed(read_so_far, 1))
            << "key " << static_cast<int>(static_cast<unsigned char>(key[0]));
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
