#include <gtest/gtest.h>
#include <termios.h>

#include <csignal>
#include <string>
#include <vector>

#include "advisor_run.h"

namespace {

// The panel's three rows as the user sees them.
std::vector<std::string> panel(const TerminalScreen& screen) {
    return {screen.text_at(16, 12, 33), screen.text_at(17, 12, 33), screen.text_at(18, 12, 33)};
}

TEST(Evaluation, AsksForBothValuesAndAnswersWithABeep) {
    Dialogue d;
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    EXPECT_EQ(d.session->screen().cursor_row(), 17);
    EXPECT_EQ(d.session->screen().cursor_column(), 29);
    // The keyboard stays in key mode: the program does the echo, and Ctrl-C is a key.
    const termios field_modes = d.session->modes();
    EXPECT_EQ(field_modes.c_lflag & (ICANON | ECHO | ISIG), 0u);

    // Enter arrives as a carriage return; its echo reaches the terminal as CR LF.
    ASSERT_TRUE(d.answer("72\r", "72\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
    EXPECT_EQ(d.session->screen().cursor_column(), 26);
    const int bells_before = d.session->screen().bells();
    ASSERT_TRUE(d.answer("85\r", "85\r\n" + CLEAR_PANEL + "\a" + MODERATE));

    EXPECT_EQ(d.session->screen().bells(), bells_before + 1);
    EXPECT_EQ(panel(d.session->screen()),
              (std::vector<std::string>{" You can expect...    ", "  Moderate discomfort.",
                                        " Please select option "}));
    for (int row = 16; row <= 18; ++row) {
        EXPECT_TRUE(
            in_panel_colours(d.session->screen(), row, 12, panel(d.session->screen())[row - 16]));
    }
    EXPECT_TRUE(shows_picture(d.session->screen(), MENU, {16, 17, 18}));
    // Back at the menu, in key mode, with the answer left on the screen.
    EXPECT_EQ(d.session->modes().c_lflag & (ICANON | ECHO), 0u);
    const std::string answered = d.session->raw();
    const long long read_so_far = d.session->input_bytes_read();
    d.session->send("x");
    ASSERT_TRUE(d.session->wait_until_consumed(read_so_far, 1));
    EXPECT_EQ(d.session->raw(), answered);
}

TEST(Evaluation, OutOfRangeValuesAreAskedForAgainAfterAKeyThatIsNoCommand) {
    Dialogue d;
    ASSERT_TRUE(d.answer("E", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("69\r", "69\r\n" + CLEAR_PANEL + TEMPERATURE_RANGE));
    EXPECT_EQ(panel(d.session->screen()),
              (std::vector<std::string>{" Out of range.        ", "   Must be 70 to 140. ",
                                        "    (Press a key)     "}));
    EXPECT_EQ(d.session->modes().c_lflag & (ICANON | ECHO), 0u) << "the key is read without echo";
    // Each key that closes a message is consumed, even Q and E. An empty line is 0, and a
    // number past 16 bits is out of range, not wrapped into it.
    const std::pair<const char*, std::string> steps[] = {
        {"Q", CLEAR_PANEL + ASK_TEMPERATURE_AGAIN},
        {"141\r", "141\r\n" + CLEAR_PANEL + TEMPERATURE_RANGE},
        {"E", CLEAR_PANEL + ASK_TEMPERATURE_AGAIN},
        {"\r", "\r\n" + CLEAR_PANEL + TEMPERATURE_RANGE},
        {"\x03", CLEAR_PANEL + ASK_TEMPERATURE_AGAIN},
        {"65606\r", "65606" + HIDE_CURSOR + SHOW_CURSOR + "\r\n" + CLEAR_PANEL + TEMPERATURE_RANGE},
        {" ", CLEAR_PANEL + ASK_TEMPERATURE_AGAIN},
        {"140\r", "140\r\n" + CLEAR_PANEL + ASK_HUMIDITY},
        {"-1\r", "-1\r\n" + CLEAR_PANEL + HUMIDITY_RANGE},
        {"q", CLEAR_PANEL + ASK_HUMIDITY_AGAIN},
        {"65636\r", "65636" + HIDE_CURSOR + SHOW_CURSOR + "\r\n" + CLEAR_PANEL + HUMIDITY_RANGE},
        {"b", CLEAR_PANEL + ASK_HUMIDITY_AGAIN},
        {"101\r", "101\r\n" + CLEAR_PANEL + HUMIDITY_RANGE},
        {"x", CLEAR_PANEL + ASK_HUMIDITY_AGAIN},
        {"100\r", "100\r\n" + CLEAR_PANEL + "\a" + SEVERE},
    };
    for (const auto& [keys, more] : steps) {
        ASSERT_TRUE(d.answer(keys, more));
    }
    EXPECT_FALSE(d.session->has_exited());
}

struct AnswerCase {
    const char* temperature;
    const char* humidity;
    const char* middle_row;  // the answer's second row in the panel
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << '"' << c.temperature << "\" / \"" << c.humidity << '"';
}

const AnswerCase ANSWER_CASES[] = {
    {"72", "85", "  Moderate discomfort."},  // row 70
    {"74", "79", "   Minor discomfort.  "},
    {"100", "75", "   A/C is Recommended "},
    {"139", "9", "  Moderate discomfort."},  // row 135
    {"135", "5", "  Moderate discomfort."},
    {"75", "", "   Minor discomfort.  "},      // an empty humidity is 0
    {"110", "abc", "  Moderate discomfort."},  // so is a word
    {"085", "40.9", "  Moderate discomfort."},
    {"70", "100", "  Moderate discomfort."},
    {"140", "0", "  Moderate discomfort."},
};

class Answers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answers, FollowTheTableWithTheTemperatureLowered) {
    const AnswerCase& c = GetParam();
    auto session = start_at_menu();
    session->send("e");
    ASSERT_TRUE(session->wait_for_text(17, 15, "Temperature:"));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    session->send(std::string(c.temperature) + "\r");
    ASSERT_TRUE(session->wait_for_text(17, 15, "Humidity:"));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    session->send(std::string(c.humidity) + "\r");
    ASSERT_TRUE(session->wait_for_text(18, 13, "Please select option"));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    EXPECT_EQ(session->screen().text_at(17, 12, 33), c.middle_row);
}

INSTANTIATE_TEST_SUITE_P(Values, Answers, ::testing::ValuesIn(ANSWER_CASES));

TEST(Evaluation, LinesTypedAheadAreAnsweredInOrder) {
    auto session = start_at_menu();
    const std::string before = session->raw();
    // Both lines arrive before the program has even asked: nothing is lost, and each shows
    // after its own prompt.
    session->send("E72\r85\r");
    const std::string expected = before + PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE + "72\r\n" +
                                 CLEAR_PANEL + ASK_HUMIDITY + "85\r\n" + CLEAR_PANEL + "\a" +
                                 MODERATE;
    EXPECT_TRUE(session->wait_until([&] { return session->raw() == expected; }))
        << ::testing::PrintToString(session->raw().substr(before.size()));
    EXPECT_TRUE(session->wait_until_waiting_for_input());
}

TEST(Evaluation, RestOfAnOverLongLineIsDroppedNotTakenAsTheNextInput) {
    Dialogue d;
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    // "10000" is kept, shown and out of range; the rest of the line is neither shown nor
    // taken as the key that closes the message.
    ASSERT_TRUE(d.answer("1000000\r", "10000" + HIDE_CURSOR + SHOW_CURSOR + "\r\n" + CLEAR_PANEL +
                                          TEMPERATURE_RANGE));
    d.session->settle();
    ASSERT_TRUE(d.answer("x", CLEAR_PANEL + ASK_TEMPERATURE_AGAIN));
    // "75abc" is kept and accepted; the rest must not be taken as the humidity.
    ASSERT_TRUE(d.answer(
        "75abcdefgh\r", "75abc" + HIDE_CURSOR + SHOW_CURSOR + "\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
    d.session->settle();
    ASSERT_TRUE(d.answer("50\r", "50\r\n" + CLEAR_PANEL + "\a" +
                                     "\x1b[16;13fYou can expect...\x1b[17;15fMinor discomfort."
                                     "\x1b[18;13fPlease select option"));
}

TEST(Evaluation, LineEditingWorksAndControlKeysStayInTheDialogue) {
    auto session = start_at_menu();
    session->send("e");
    ASSERT_TRUE(session->wait_for_text(17, 15, "Temperature:"));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    // Erase a character, kill the line, then the value; Ctrl-C and Ctrl-D are only characters.
    session->send(
        "1\x7f"
        "9\x15"
        "0100\r");
    ASSERT_TRUE(session->wait_for_text(17, 15, "Humidity:"));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    session->send("75\x03\x04\r");
    ASSERT_TRUE(session->wait_for_text(16, 13, "Very Uncomfortable"));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    EXPECT_FALSE(session->has_exited());
}

TEST(Evaluation, SignalWhileTypingGivesTheTerminalBack) {
    auto session = start_at_menu();
    session->send("e");
    ASSERT_TRUE(session->wait_for_text(17, 15, "Temperature:"));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    session->send("7");
    ASSERT_TRUE(session->wait_for_text(17, 29, "7"));
    session->signal(SIGTERM);
    const std::optional<int> status = session->wait_for_exit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM);
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
    EXPECT_TRUE(session->raw().ends_with(GIVEN_BACK));
}

TEST(Evaluation, EndOfInputInTheDialogueEndsTheProgram) {
    // The input ends at the prompt, in the middle of a line, and at a range message.
    for (const char* input : {"e", "e7", "e75\n", "e69\n"}) {
        SCOPED_TRACE(input);
        const PipeRun run = run_with_pipes(PROGRAM, PICTURES, input, std::chrono::seconds(20));
        ASSERT_TRUE(run.ended_in_time);
        EXPECT_TRUE(ended_normally(run.status));
        const std::string menu = "\x1b[0m" + picture_file(MENU) + PANEL_COLOURS + SELECT_OPTION;
        const std::string after_menu = run.output.substr(run.output.find(menu) + menu.size());
        const std::string ending = (std::string(input) == "e75\n"   ? ASK_HUMIDITY
                                    : std::string(input) == "e69\n" ? TEMPERATURE_RANGE
                                                                    : ASK_TEMPERATURE) +
                                   PLAIN_AGAIN;
        EXPECT_EQ(after_menu.substr(after_menu.size() - ending.size()), ending);
    }
}

TEST(Evaluation, HangUpInTheDialogueEndsTheProgram) {
    PtySession::Options options;
    options.ignore_hangup = true;
    auto session = start_at_menu(options);
    session->send("e");
    ASSERT_TRUE(session->wait_for_text(17, 15, "Temperature:"));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    session->hang_up();
    EXPECT_TRUE(ended_normally(session->wait_for_exit()));
}

}  // namespace

namespace {

TEST(Evaluation, EnterEndsAValueWhereTheTerminalLeavesCarriageReturnsAlone) {
    // Started after `stty -icrnl`: Enter arrives as CR, and still ends the line.
    PtySession::Options options;
    options.carriage_return_kept = true;
    Dialogue d(options);
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("75\r", "75\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
}

}  // namespace

namespace {

TEST(Evaluation, EnterEndsAValueAndClosesTheScreensWhereTheTerminalIgnoresCarriageReturns) {
    // Started after `stty igncr`, which would throw every Enter away.
    PtySession::Options options;
    options.carriage_return_ignored = true;
    Dialogue d(options);
    ASSERT_TRUE(d.answer("i", painted(TITLE) + PANEL_COLOURS + PRESS_KEY));
    ASSERT_TRUE(d.answer("\r", menu_bytes()));
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
    ASSERT_TRUE(d.answer("\r", menu_bytes()));
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("72\r", "72\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
    ASSERT_TRUE(d.answer("85\r", "85\r\n" + CLEAR_PANEL + "\a" + MODERATE));
    d.session->send("q");
    EXPECT_TRUE(ended_normally(d.session->wait_for_exit()));
    EXPECT_TRUE(same_modes(d.session->modes(), d.session->modes_at_start())) << "igncr not back";
}

}  // namespace
