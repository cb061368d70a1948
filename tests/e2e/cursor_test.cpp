// The cursor: hidden on the screens that wait for any key, shown where the user types, and
// shown again, on a line of its own below the picture, at every stop and every end.
#include <gtest/gtest.h>

#include <csignal>

#include "advisor_run.h"

namespace {

::testing::AssertionResult cursor_is(const TerminalScreen& screen, bool visible) {
    if (screen.cursor_visible() != visible) {
        // The message tells what the screen has, the opposite of what was asked: with `visible`
        // true, a failure says "hidden".
        return ::testing::AssertionFailure() << "the cursor is " << (visible ? "hidden" : "shown");
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult cursor_below_the_picture(const TerminalScreen& screen) {
    // GIVEN_BACK moves to row 24 and writes CR LF there. On the bottom row that scrolls the
    // picture up by one and leaves the cursor at column 1 of an empty row, so a row 24 with text
    // in it means the line end is missing or went elsewhere.
    if (!screen.cursor_visible() || screen.cursor_row() != 24 || screen.cursor_column() != 1 ||
        !screen.row_text(24).empty()) {
        return ::testing::AssertionFailure()
               << "cursor at " << screen.cursor_row() << "," << screen.cursor_column()
               << (screen.cursor_visible() ? "" : ", hidden") << ", its row showing \""
               << screen.row_text(24) << '"';
    }
    return ::testing::AssertionSuccess();
}

TEST(Cursor, HiddenWhereAnyKeyIsAwaitedShownWhereTheUserTypes) {
    PtySession session(PROGRAM, PICTURES);
    // The whole output is compared, so this holds only during the title's pause: once a byte of
    // the menu has come, it cannot become true again.
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == painted(TITLE); }));
    EXPECT_TRUE(cursor_is(session.screen(), false)) << "on the title";
    ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(menu_bytes()); }));
    EXPECT_TRUE(cursor_is(session.screen(), true)) << "at the menu";

    Dialogue d;
    PtySession& menu = *d.session;
    // `answer` accepts these bytes and no others, so what hides the cursor here has to come within
    // the painted picture itself.
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
    EXPECT_TRUE(cursor_is(menu.screen(), false)) << "on the information screen";
    ASSERT_TRUE(d.answer("x", menu_bytes()));
    ASSERT_TRUE(d.answer("i", painted(TITLE) + PANEL_COLOURS + PRESS_KEY));
    EXPECT_TRUE(cursor_is(menu.screen(), false)) << "on the title after I";
    ASSERT_TRUE(d.answer("x", menu_bytes()));
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    EXPECT_TRUE(cursor_is(menu.screen(), true)) << "in the entry field";
    // 85 lies within 70 to 140 and 45 within 0 to 100, so neither answer brings up a range
    // message, which would hide the cursor and wait for a key.
    ASSERT_TRUE(d.answer("85\r", "85\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
    ASSERT_TRUE(d.answer("45\r", "45\r\n" + CLEAR_PANEL + "\a" + MODERATE));
    const std::string before = menu.raw();
    menu.send("q");
    // Caught while the farewell picture is still the last thing written: FAREWELL_END, which
    // follows it, clears the screen and shows the cursor again.
    ASSERT_TRUE(menu.wait_until([&] { return menu.raw() == before + painted(FAREWELL); }));
    EXPECT_TRUE(cursor_is(menu.screen(), false)) << "on the farewell";
    EXPECT_TRUE(ended_normally(menu.wait_for_exit()));
    EXPECT_TRUE(cursor_is(menu.screen(), true)) << "after the end";
}

TEST(Cursor, EveryStopAndEveryEndLeaveItShownBelowThePicture) {
    {
        SCOPED_TRACE("a stop on the information screen");
        PtySession::Options options;
        options.as_shell_job = true;
        Dialogue d(options);
        ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
        d.session->signal(SIGTSTP);
        ASSERT_TRUE(d.session->wait_for_stops(1));
        // The stop can be seen before the last bytes have come through the terminal, so the screen
        // is judged only once they are there.
        ASSERT_TRUE(d.session->wait_until([&] { return d.session->raw().ends_with(GIVEN_BACK); }));
        EXPECT_TRUE(cursor_below_the_picture(d.session->screen()));
    }
    {
        SCOPED_TRACE("an ending signal on the title");
        PtySession session(PROGRAM, PICTURES);
        ASSERT_TRUE(session.wait_until([&] { return session.raw() == painted(TITLE); }));
        session.signal(SIGTERM);
        // The program must still die of the signal, not exit with a status of its own, although it
        // first writes what gives the terminal back.
        EXPECT_TRUE(killed_by(session.wait_for_exit(), SIGTERM));
        EXPECT_EQ(session.raw(), painted(TITLE) + GIVEN_BACK);
        EXPECT_TRUE(cursor_below_the_picture(session.screen()));
    }
    // A terminal that reports no size has the pictures' own height, not the top row.
    {
        SCOPED_TRACE("a stop on a terminal of unknown size");
        PtySession::Options options;
        options.as_shell_job = true;
        options.rows = 0;
        options.columns = 0;
        Dialogue d(options);
        const std::string before = d.session->raw();
        d.session->signal(SIGTSTP);
        ASSERT_TRUE(d.session->wait_for_stops(1));
        // Given back up to its line end, wherever that puts the cursor.
        ASSERT_TRUE(d.session->wait_until([&] {
            // Any new line end will do here, so a cursor sent to a wrong row shows up in the exact
            // comparison below instead of as a wait that runs out.
            return d.session->raw().size() > before.size() && d.session->raw().ends_with("\r\n");
        }));
        EXPECT_EQ(d.session->raw(), before + GIVEN_BACK);
        EXPECT_TRUE(cursor_below_the_picture(d.session->screen()));
    }
    {
        SCOPED_TRACE("an ending signal on a terminal of unknown size");
        PtySession::Options options;
        options.rows = 0;
        options.columns = 0;
        auto session = start_at_menu(options);
        const std::string before = session->raw();
        session->signal(SIGTERM);
        EXPECT_TRUE(killed_by(session->wait_for_exit(), SIGTERM));
        EXPECT_EQ(session->raw(), before + GIVEN_BACK);
        EXPECT_TRUE(cursor_below_the_picture(session->screen()));
    }
    {
        SCOPED_TRACE("a picture that cannot be read, after the title");
        PictureFolder folder({TITLE, FAREWELL, INFORMATION});
        // The title is real, so a picture is already on the screen when the menu fails to be read,
        // and the message has to go below it.
        folder.replace(MENU, PictureFolder::Replacement::FOLDER);
        PtySession session(PROGRAM, folder.path());
        EXPECT_TRUE(exited_with(session.wait_for_exit(), 1));
        EXPECT_TRUE(session.raw().ends_with(failure_after_picture("Read Error")));
        // The message is written on row 24 and its own CR LF scrolls it up to row 23, so the
        // bottom row is empty again.
        EXPECT_TRUE(cursor_below_the_picture(session.screen()));
    }
}

}  // namespace

namespace {

struct FullFieldCase {
    const char* name;
    bool by_stop;  // a stop and fg, or else a resize
};

// GoogleTest calls this to print the parameter, giving the case's name instead of the struct's raw
// bytes.
void PrintTo(const FullFieldCase& c, std::ostream* out) {
    *out << c.name;
}

class FullFieldPaintedAgain : public ::testing::TestWithParam<FullFieldCase> {};

// A field holding all five characters has the cursor hidden, off the panel's border; painted
// anew, with the menu that shows the cursor, it hides it again after the characters.
TEST_P(FullFieldPaintedAgain, KeepsTheCursorHidden) {
    const FullFieldCase& c = GetParam();
    PtySession::Options options;
    // Only the stop needs a shell to take the terminal back and to continue the job; the resize
    // does without one.
    options.as_shell_job = c.by_stop;
    Dialogue d(options);
    PtySession& session = *d.session;
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    // The question's 14 characters start at column 15, so the five typed fill columns 29 to 33,
    // the last that CLEAR_PANEL blanks. The cursor would then stand at column 34, on the border.
    ASSERT_TRUE(d.answer("12345", "12345" + HIDE_CURSOR));
    ASSERT_TRUE(cursor_is(session.screen(), false));
    // The first entry already left the question followed by "12345" in the output, so a search
    // from the beginning would succeed without any repaint.
    const std::size_t before = session.raw().size();
    if (c.by_stop) {
        session.signal(SIGTSTP);
        ASSERT_TRUE(session.wait_for_stops(1));
        ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(GIVEN_BACK); }));
        // The shell needs a visible cursor while it has the terminal, so after `fg` the program
        // has to hide it a second time.
        ASSERT_TRUE(cursor_is(session.screen(), true)) << "while stopped";
        session.continue_job();
    } else {
        session.resize(30, 100);
    }
    ASSERT_TRUE(session.wait_until([&] {
        return session.raw().find(ASK_TEMPERATURE + "12345", before) != std::string::npos;
    })) << "the field was not painted anew";
    // The characters are found before the bytes that hide the cursor have necessarily arrived, so
    // the screen is read only after the program waits again and its output has settled.
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.settle();
    EXPECT_EQ(session.screen().text_at(17, 15, 33), "Temperature:  12345");
    EXPECT_TRUE(cursor_is(session.screen(), false)) << "on the panel's border";
    // Once a character is rubbed out there is room again, and the cursor is back.
    ASSERT_TRUE(d.answer("\x7f", SHOW_CURSOR + "\b \b"));
    // Going back, writing a blank and going back again leaves the cursor at column 33, the freed
    // place inside the panel.
    EXPECT_TRUE(cursor_is(session.screen(), true));
}

const FullFieldCase FULL_FIELD_CASES[] = {
    {"AfterAResize", false},
    {"AfterAStopAndFg", true},
};

INSTANTIATE_TEST_SUITE_P(Cursor, FullFieldPaintedAgain, ::testing::ValuesIn(FULL_FIELD_CASES),
                         [](const ::testing::TestParamInfo<FullFieldCase>& info) {
                             // The name becomes the last part of the test's name, so each must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
