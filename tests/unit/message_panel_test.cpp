/*
 * Tests show_message() at two levels. The first test compares the raw bytes of each code; the
 * others feed the captured output to a TerminalScreen and check what appears there: where text
 * lands, where the cursor stops and which colours the panel cells take.
 */
#include "screen/message_panel.h"

#include <gtest/gtest.h>

#include <string>

#include "captured_io.h"
#include "terminal_screen.h"

namespace {

// As wide as the cleared panel: written from column 12, 22 blanks end at column 33.
const std::string BLANK(22, ' ');

struct MessageCase {
    MessageCode code;
    std::string bytes;
};

// Comparing bytes also fixes the order of moves and texts, which a rendered screen would not
// reveal. The codes at the end of the table belong to no message and must write nothing.
TEST(ShowMessage, WritesTheFixedStepsOfEachCode) {
    const MessageCase cases[] = {
        {MSG_PANEL_COLOURS, "\x1b[33m\x1b[1m\x1b[41m"},
        {MSG_PRESS_KEY, "\x1b[20;65fPress a key\x1b[21;65fto continue"},
        {MSG_CLEAR_PANEL, "\x1b[16;12f" + BLANK + "\x1b[17;12f" + BLANK + "\x1b[18;12f" + BLANK},
        {MSG_SELECT_OPTION, "\x1b[17;13fPlease select option"},
        {MSG_ASK_TEMPERATURE, "\x1b[16;13fPlease enter\x1b[17;15fTemperature:  "},
        {MSG_ASK_HUMIDITY, "\x1b[16;13fPlease enter\x1b[17;15fHumidity:  "},
        {MSG_RESULT_MINOR,
         "\x1b[16;13fYou can expect...\x1b[17;15fMinor discomfort.\x1b[18;13fPlease select option"},
        {MSG_RESULT_MODERATE,
         "\x1b[16;13fYou can expect...\x1b[17;14fModerate discomfort."
         "\x1b[18;13fPlease select option"},
        {MSG_RESULT_SEVERE,
         "\x1b[16;13fVery Uncomfortable\x1b[17;15fA/C is Recommended\x1b[18;13fPlease select "
         "option"},
        // The beep is the last byte of the first text, before the move to row 17.
        {MSG_TEMPERATURE_RANGE,
         "\x1b[16;13fOut of range.\a\x1b[17;15fMust be 70 to 140.\x1b[18;16f(Press a key)"},
        {MSG_HUMIDITY_RANGE,
         "\x1b[16;13fOut of range.\a\x1b[17;15fMust be 0 to 100.\x1b[18;16f(Press a key)"},
        {0, ""},
        {10, ""},
        {90, ""},
        {93, ""},
        {-1, ""},
    };
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "message " << c.code);
        EXPECT_EQ(capture_output([&] { show_message(c.code); }), c.bytes);
    }
}

// Rendered on a terminal, every panel text stays inside rows 16 to 18, columns 13 to 33.
TEST(ShowMessage, PanelTextsStayInsideThePanel) {
    // MSG_PRESS_KEY is left out because it writes at rows 20 and 21, and MSG_CLEAR_PANEL because
    // it starts at column 12 and writes only blanks.
    const MessageCode panel_texts[] = {
        MSG_SELECT_OPTION,   MSG_ASK_TEMPERATURE, MSG_ASK_HUMIDITY,      MSG_RESULT_MINOR,
        MSG_RESULT_MODERATE, MSG_RESULT_SEVERE,   MSG_TEMPERATURE_RANGE, MSG_HUMIDITY_RANGE};
    for (const MessageCode code : panel_texts) {
        SCOPED_TRACE(::testing::Message() << "message " << code);
        // A new screen for each message, so text left by the one before cannot hide or cause a
        // failure.
        TerminalScreen screen;
        screen.feed(capture_output([&] { show_message(code); }));
        for (int row = 1; row <= TerminalScreen::ROWS; ++row) {
            for (int column = 1; column <= TerminalScreen::COLUMNS; ++column) {
                const std::string text = screen.cell(row, column).text;
                const bool inside = row >= 16 && row <= 18 && column >= 13 && column <= 33;
                if (!inside) {
                    // Holds for a cell never written, whose text is empty, and for one holding a
                    // space.
                    EXPECT_EQ(text.find_first_not_of(' '), std::string::npos)
                        << "at " << row << "," << column;
                }
            }
        }
    }
}

// The expected column is the start of the prompt plus its length, the two trailing spaces
// included: "Temperature:  " is 14 characters from column 15, so the cursor stops at 29;
// "Humidity:  " is 11, so it stops at 26.
TEST(ShowMessage, PromptsLeaveTheCursorWhereTheValueIsTyped) {
    struct PromptCase {
        MessageCode code;
        int row;
        int column;
    };
    for (const PromptCase c :
         {PromptCase{MSG_ASK_TEMPERATURE, 17, 29}, PromptCase{MSG_ASK_HUMIDITY, 17, 26}}) {
        TerminalScreen screen;
        screen.feed(capture_output([&] { show_message(c.code); }));
        EXPECT_EQ(screen.cursor_row(), c.row) << "message " << c.code;
        EXPECT_EQ(screen.cursor_column(), c.column) << "message " << c.code;
    }
}

TEST(ShowMessage, PanelColoursAreBoldYellowOnRed) {
    TerminalScreen screen;
    // The order matters: the blanks take the colours in force when they are written, so the
    // colours must be set before the panel is cleared. Both calls share one capture and reach the
    // screen as one stream.
    screen.feed(capture_output([] {
        show_message(MSG_PANEL_COLOURS);
        show_message(MSG_CLEAR_PANEL);
    }));
    for (int row = 16; row <= 18; ++row) {
        for (int column = 12; column <= 33; ++column) {
            const TerminalScreen::Cell cell = screen.cell(row, column);
            EXPECT_TRUE(cell.bold);
            // Codes 33 and 41 select palette entries 3 and 1; bold is reported apart and leaves
            // the index at 3.
            EXPECT_EQ(cell.foreground, 3);
            EXPECT_EQ(cell.background, 1) << "at " << row << "," << column;
        }
    }
    // The cells just left and right of the panel keep the default background, so the fill is
    // exactly as wide as the panel.
    EXPECT_EQ(screen.cell(16, 11).background, -1);
    EXPECT_EQ(screen.cell(16, 34).background, -1);
}

}  // namespace
