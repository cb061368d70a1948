// The project's own four pictures fit the program: each paints a whole 80x24 screen by itself
// without scrolling it, leaves blank what the program writes over it, and hides the cursor on
// the screens that wait for any key, showing it again only once the menu is painted.
#include <gtest/gtest.h>

#include <string>

#include "captured_io.h"
#include "terminal_screen.h"

namespace {

// As the program paints it: plain attributes first, then the file as the terminal receives it.
std::string delivered(const char* name) {
    return "\x1b[0m" + as_delivered(read_file(std::string(PICTURES_DIR) + "/" + name));
}

struct Area {
    int first_row;
    int last_row;
    int first_column;
    int last_column;
};

struct PictureCase {
    const char* name;
    Area blank;         // where the program writes; first_row 0 for none
    bool shows_cursor;  // the menu, where the user types; the others wait for any key
};

const PictureCase PICTURES[] = {
    {"screen01.pix", {20, 21, 65, 80}, false},  // "Press a key" / "to continue" on I
    {"screen02.pix", {16, 18, 12, 33}, true},   // the message panel
    {"screen03.pix", {0, 0, 0, 0}, false},
    {"screen04.pix", {0, 0, 0, 0}, false},
};

const std::string HIDE_CURSOR = "\x1b[?25l";
const std::string SHOW_CURSOR = "\x1b[?25h";

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t found = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++found;
    }
    return found;
}

TEST(PictureFiles, PaintAWholeScreenWithoutScrollingAndLeaveTheProgramsAreasBlank) {
    for (const PictureCase& c : PICTURES) {
        SCOPED_TRACE(c.name);
        const std::string bytes = delivered(c.name);
        ASSERT_GT(bytes.size(), 4u) << "missing or empty";
        std::string file = bytes.substr(4);
        // The cursor is hidden before anything is painted, or shown after everything is, so it
        // never flickers across the screen while the picture arrives.
        if (c.shows_cursor) {
            EXPECT_EQ(count(file, HIDE_CURSOR), 0u);
            EXPECT_EQ(count(file, SHOW_CURSOR), 1u);
            EXPECT_TRUE(file.ends_with(SHOW_CURSOR)) << "the cursor is shown before the end";
        } else {
            EXPECT_EQ(count(file, SHOW_CURSOR), 0u);
            EXPECT_EQ(count(file, HIDE_CURSOR), 1u);
            EXPECT_TRUE(file.starts_with(HIDE_CURSOR))
                << "something comes before the cursor's hiding";
            file.erase(0, HIDE_CURSOR.size());
        }
        // Its colours, then the clear, before anything is drawn: the clear takes the colours.
        const std::string::size_type clear = file.find("\x1b[2J");
        EXPECT_EQ(file.rfind("\x1b[", 0), 0u);
        EXPECT_EQ(file.find('m'), clear - 1) << "not just one colour setting before the clear";

        TerminalScreen clean;
        clean.feed(bytes);
        EXPECT_EQ(clean.scrolled_lines(), 0);
        EXPECT_EQ(clean.contents().find("\xef\xbf\xbd"), std::string::npos) << "not UTF-8";
        EXPECT_FALSE(clean.cell(1, 1).text.empty()) << "nothing at the top left";

        // Painted over a screen full of something else, nothing of that shows through.
        TerminalScreen over;
        for (int row = 1; row <= TerminalScreen::ROWS; ++row) {
            over.feed("\x1b[" + std::to_string(row) + ";1H" + std::string(80, '#'));
        }
        over.feed(bytes);
        EXPECT_EQ(over.contents(), clean.contents());

        for (int row = c.blank.first_row; row >= 1 && row <= c.blank.last_row; ++row) {
            EXPECT_EQ(clean.text_at(row, c.blank.first_column, c.blank.last_column),
                      std::string(c.blank.last_column - c.blank.first_column + 1, ' '))
                << "row " << row;
        }
    }
}

}  // namespace
