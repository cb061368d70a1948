// Keys as keyboards send them: a cursor or function key, Alt with a key and a lone Esc are one
// key each, wherever the program waits for one, and nothing of them is left over.
#include <gtest/gtest.h>

#include <string>

#include "advisor_run.h"

namespace {

struct SequenceKey {
    const char* name;
    const char* bytes;
};

void PrintTo(const SequenceKey& key, std::ostream* out) {
    *out << key.name;
}

const SequenceKey SEQUENCE_KEYS[] = {
    {"Down", "\x1b[B"},
    {"Left", "\x1b[D"},
    {"F2", "\x1bOQ"},
    {"F5", "\x1b[15~"},
    {"Ctrl-Down", "\x1b[1;5B"},
    {"console F1", "\x1b[[A"},
    {"Alt-b",
     "\x1b"
     "b"},
    {"Alt-Up", "\x1b\x1b[A"},
    {"lone Esc", "\x1b"},
};

class SequenceKeys : public ::testing::TestWithParam<SequenceKey> {};

TEST_P(SequenceKeys, AreOneKeyAtTheMenuOnAScreenAtARangeMessageAndInALine) {
    const std::string key = GetParam().bytes;
    Dialogue d;
    // No command at the menu, and no "[B" left to be read as B.
    ASSERT_TRUE(d.answer(key, ""));
    // It closes the information screen, and only that.
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
    ASSERT_TRUE(d.answer(key, menu_bytes()));
    // It closes a range message, and the value typed next is read whole.
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("69\r", "69\r\n" + CLEAR_PANEL + TEMPERATURE_RANGE));
    ASSERT_TRUE(d.answer(key, CLEAR_PANEL + ASK_TEMPERATURE));
    // Inside a line it is neither kept nor shown.
    ASSERT_TRUE(d.answer("8", "8"));
    ASSERT_TRUE(d.answer(key, ""));
    ASSERT_TRUE(d.answer("5\r", "5\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
    EXPECT_EQ(d.session->screen().text_at(17, 15, 33), "Humidity:          ");
}

INSTANTIATE_TEST_SUITE_P(Keys, SequenceKeys, ::testing::ValuesIn(SEQUENCE_KEYS));

TEST(Keys, ByteThatBreaksASequenceIsAKeyOfItsOwn) {
    Dialogue d;
    // An unfinished sequence cut short by Enter: the Enter still ends the line.
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("75\x1b[1\r", "75\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
}

TEST(Keys, ControlKeysAtTheMenuAreNoCommands) {
    Dialogue d;
    // Ctrl-Z is a key like any other: it neither stops the program nor does anything.
    ASSERT_TRUE(d.answer("\x1a\x13\x11\x04\t\r x5", ""));
    EXPECT_FALSE(d.session->has_exited());
}

// The entry field: what it shows is exactly what it keeps, and it never leaves the panel.
TEST(EntryField, ShowsAtMostFiveCharactersAndKeepsThePanelWhole) {
    Dialogue d;
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("123456789", "12345"));
    const TerminalScreen& screen = d.session->screen();
    EXPECT_EQ(screen.text_at(17, 15, 33), "Temperature:  12345");
    TerminalScreen menu;
    menu.feed(painted(MENU));
    for (int row = 15; row <= 19; ++row) {
        EXPECT_EQ(screen.text_at(row, 34, 80), menu.text_at(row, 34, 80)) << "row " << row;
        EXPECT_EQ(screen.text_at(row, 1, 11), menu.text_at(row, 1, 11)) << "row " << row;
    }
    // Through the range message the border stays, and the next value starts afresh.
    ASSERT_TRUE(d.answer("\r", "\r\n" + CLEAR_PANEL + TEMPERATURE_RANGE));
    EXPECT_EQ(screen.text_at(17, 34, 80), menu.text_at(17, 34, 80));
    ASSERT_TRUE(d.answer(" ", CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(
        d.answer(std::string(300, '9') + "\r", "99999\r\n" + CLEAR_PANEL + TEMPERATURE_RANGE));
    EXPECT_EQ(screen.scrolled_lines(), 0);
    EXPECT_TRUE(shows_picture(screen, MENU, {16, 17, 18}));
}

TEST(EntryField, EditsWithTheTerminalsKeysAndIgnoresOtherControls) {
    Dialogue d;
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    const std::string rub_out = "\b \b";
    // Each step: keys typed and exactly what the field shows of them.
    const std::pair<std::string, std::string> steps[] = {
        {"\t\x7f", ""},  // Tab is ignored; Backspace on an empty field does nothing
        {"12\x7f", "12" + rub_out},
        {std::string("\x03\x04\x1a\0\xe9\xc3\xa9", 7), ""},  // control, NUL and 8-bit bytes
        {"0 9", "0 9"},
        {"\x17", rub_out},                               // word erase: the word "9"
        {"\x17", rub_out + rub_out + rub_out},           // then the space and the word "10"
        {"\x15", ""},                                    // kill on an empty field
        {"72\x08", "72" + rub_out},                      // Ctrl-H is Backspace too
        {"5 \x15", "5 " + rub_out + rub_out + rub_out},  // kill: every character
        {"085", "085"},
    };
    for (const auto& [keys, shown] : steps) {
        ASSERT_TRUE(d.answer(keys, shown));
    }
    EXPECT_EQ(d.session->screen().text_at(17, 15, 33), "Temperature:  085  ");
    EXPECT_EQ(d.session->screen().cursor_column(), 32);
    ASSERT_TRUE(d.answer("\r", "\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
    ASSERT_TRUE(d.answer("75\r", "75\r\n" + CLEAR_PANEL + "\a" + MODERATE));
}

}  // namespace
