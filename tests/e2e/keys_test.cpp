// Keys as keyboards send them: a cursor or function key, Alt with a key, a mouse click, a
// terminal's reply and a lone Esc are one key each, wherever the program waits for one, and
// nothing of them is left over, even when a slow link delivers a key's bytes apart.
#include <gtest/gtest.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "advisor_run.h"
#include "key_sequences.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The gaps a slow link (ssh, a serial line) can make inside a key: after its first byte, and
// after the bytes that can only begin a sequence (ESC [, ESC O) and between later ones.
constexpr milliseconds AFTER_ESC{30};
constexpr milliseconds SLOW{150};
// Short enough to catch a reader that only takes what has already arrived.
constexpr milliseconds BRIEF{5};

// Part of a key as it arrives, and the pause before the next part.
struct Piece {
    std::string bytes;
    milliseconds pause{0};
};

struct SequenceKey {
    const char* name;
    std::vector<Piece> pieces;
};

void PrintTo(const SequenceKey& key, std::ostream* out) {
    *out << key.name;
}

// Dialogue::answer, for a key that arrives in pieces.
::testing::AssertionResult answer(Dialogue& d, const SequenceKey& key, const std::string& bytes) {
    for (std::size_t i = 0; i + 1 < key.pieces.size(); ++i) {
        d.session->send(key.pieces[i].bytes);
        std::this_thread::sleep_for(key.pieces[i].pause);
    }
    return d.answer(key.pieces.back().bytes, bytes);
}

// Beside the shared table, sent whole: keys that cannot be followed at once by another.
const SequenceKey SEQUENCE_KEYS[] = {
    {"Alt-Esc", {{"\x1b\x1b"}}},
    {"lone Esc", {{"\x1b"}}},
    {"Esc after Alt-Esc", {{"\x1b\x1b\x1b"}}},
    // The keys over a slow link.
    {"Down split after ESC", {{"\x1b", AFTER_ESC}, {"[B"}}},
    {"Down split after ESC [", {{"\x1b[", SLOW}, {"B"}}},
    {"F2 split after ESC O", {{"\x1bO", SLOW}, {"Q"}}},
    {"F2 split everywhere", {{"\x1b", AFTER_ESC}, {"O", SLOW}, {"Q"}}},
    {"Shift-F2 after SS3 split in its parameters",
     {{"\x1bO", SLOW}, {"1", SLOW}, {";2", SLOW}, {"Q"}}},
    {"F5 split everywhere", {{"\x1b", AFTER_ESC}, {"[", SLOW}, {"1", SLOW}, {"5", SLOW}, {"~"}}},
    {"Ctrl-Down split in its parameters", {{"\x1b[1", SLOW}, {";5", SLOW}, {"B"}}},
    {"console F1 split", {{"\x1b[", SLOW}, {"[", SLOW}, {"A"}}},
    {"Alt-b split", {{"\x1b", AFTER_ESC}, {"b"}}},
    {"Alt-Up split everywhere", {{"\x1b", AFTER_ESC}, {"\x1b", AFTER_ESC}, {"[", SLOW}, {"A"}}},
    {"Down after ESC [, split", {{"\x1b[", SLOW}, {"\x1b", AFTER_ESC}, {"[", SLOW}, {"B"}}},
    {"F2 after ESC O, split", {{"\x1bO", SLOW}, {"\x1b", AFTER_ESC}, {"O", SLOW}, {"Q"}}},
    {"SS2 q split everywhere", {{"\x1b", AFTER_ESC}, {"N", SLOW}, {"q"}}},
    {"ESC ! e split everywhere", {{"\x1b", AFTER_ESC}, {"!", SLOW}, {"e"}}},
    {"ESC ( 0 split after its intermediate", {{"\x1b(", SLOW}, {"0"}}},
    {"cursor style ESC [ 2 SP q split after its intermediate", {{"\x1b[2 ", SLOW}, {"q"}}},
    {"mode report split before its final byte", {{"\x1b[?1;2", SLOW}, {"$", SLOW}, {"y"}}},
    {"8-bit CSI Down split", {{"\x9b", SLOW}, {"B"}}},
    {"8-bit SS3 Q split", {{"\x8f", SLOW}, {"Q"}}},
    {"e caron split, whose second byte is the 8-bit CSI", {{"\xc4", SLOW}, {"\x9b"}}},
    {"emoji split everywhere", {{"\xf0", SLOW}, {"\x9f", SLOW}, {"\x98", SLOW}, {"\x80"}}},
    {"click at column 49 split everywhere",
     {{"\x1b", AFTER_ESC}, {"[", SLOW}, {"M", SLOW}, {" ", SLOW}, {"Q", SLOW}, {"("}}},
    {"click at column 37 split after M", {{"\x1b[M", SLOW}, {" E("}}},
    {"click at column 130 split inside its coordinates",
     {{"\x1b[M \xc2", SLOW}, {"\xa2", SLOW}, {"!"}}},
    {"DCS reply split, in its ST too",
     {{"\x1b", AFTER_ESC}, {"P>|xt", SLOW}, {"erm(388)\x1b", SLOW}, {"\\"}}},
    {"OSC 11 reply split everywhere",
     {{"\x1b", AFTER_ESC}, {"]", SLOW}, {"11;rgb:1e1e", SLOW}, {"/1e1e/", SLOW}, {"1e1e\a"}}},
    {"8-bit DCS reply split, in its ST too", {{"\x90>|xt", SLOW}, {"erm(388)", SLOW}, {"\x9c"}}},
    {"Down split by 5 ms", {{"\x1b", BRIEF}, {"[", BRIEF}, {"B"}}},
};

// The shared table's sequences, each sent whole, and the ones above.
std::vector<SequenceKey> sequence_keys() {
    std::vector<SequenceKey> keys;
    for (const KeySequence& sequence : KEY_SEQUENCES) {
        keys.push_back({sequence.name, {{sequence.bytes}}});
    }
    keys.insert(keys.end(), std::begin(SEQUENCE_KEYS), std::end(SEQUENCE_KEYS));
    return keys;
}

class SequenceKeys : public ::testing::TestWithParam<SequenceKey> {};

TEST_P(SequenceKeys, AreOneKeyAtTheMenuOnAScreenAtARangeMessageAndInALine) {
    const SequenceKey& key = GetParam();
    Dialogue d;
    // No command at the menu, and no "[B" left to be read as B.
    ASSERT_TRUE(answer(d, key, ""));
    // It closes the information screen, and only that.
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
    ASSERT_TRUE(answer(d, key, menu_bytes()));
    // It closes a range message, and the value typed next is read whole.
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("69\r", "69\r\n" + CLEAR_PANEL + TEMPERATURE_RANGE));
    ASSERT_TRUE(answer(d, key, CLEAR_PANEL + ASK_TEMPERATURE_AGAIN));
    // Inside a line it is neither kept nor shown.
    ASSERT_TRUE(d.answer("8", "8"));
    ASSERT_TRUE(answer(d, key, ""));
    ASSERT_TRUE(d.answer("5\r", "5\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
    EXPECT_EQ(d.session->screen().text_at(17, 15, 33), "Humidity:          ");
}

INSTANTIATE_TEST_SUITE_P(Keys, SequenceKeys, ::testing::ValuesIn(sequence_keys()));

// A resize, or a stop and fg, that lands while the rest of a key is awaited: the screen is lost
// and painted anew, but the key stays one key, however long the stop, and nothing of it is read
// as keys of its own. Ctrl-Down split after its parameters' separator: a B read alone would
// open the information screen.
struct InterruptedKey {
    const char* name;
    bool by_stop;  // a stop and fg, or else a resize
};

void PrintTo(const InterruptedKey& c, std::ostream* out) {
    *out << c.name;
}

class KeyInterrupted : public ::testing::TestWithParam<InterruptedKey> {};

TEST_P(KeyInterrupted, StaysOneKeyAndTheScreenIsPaintedAnewOnce) {
    const InterruptedKey& c = GetParam();
    PtySession::Options options;
    options.as_shell_job = c.by_stop;
    Dialogue d(options);
    PtySession& session = *d.session;
    session.send("\x1b[1;");
    ASSERT_TRUE(session.wait_until_awaiting_more_input())
        << "not waiting for the rest of the key: " << session.current_syscall();
    const std::string before = session.raw();
    if (c.by_stop) {
        session.signal(SIGTSTP);
        ASSERT_TRUE(session.wait_for_stops(1));
        ASSERT_TRUE(session.wait_until([&] { return session.raw() == before + GIVEN_BACK; }))
            << "at the stop it wrote "
            << ::testing::PrintToString(session.raw().substr(before.size()));
        session.continue_job();
        // Back and waiting, for the rest of the key or, had it been given up, for a new one.
        ASSERT_TRUE(session.wait_until_waiting_for_input(/*or_polling=*/true));
    } else {
        session.resize(30, 100);
    }
    // Whenever the screen is painted anew, at fg or once the key is whole: once, after this.
    const std::string interrupted = c.by_stop ? before + GIVEN_BACK : before;
    const long long read_before = session.input_bytes_read();
    session.send("5B");
    ASSERT_TRUE(session.wait_until_consumed(read_before, 2));
    session.settle();
    ASSERT_TRUE(session.raw().starts_with(interrupted));
    const std::string after = session.raw().substr(interrupted.size());
    EXPECT_TRUE(after == menu_bytes())
        << (after.starts_with(menu_bytes())
                ? "after the menu painted anew it wrote " +
                      ::testing::PrintToString(after.substr(menu_bytes().size(), 100))
                : "instead of the menu painted anew it wrote " +
                      ::testing::PrintToString(after.substr(0, 100)));
    EXPECT_EQ(session.modes().c_lflag & (ICANON | ECHO | ISIG), 0u) << "key mode again";
    // The next key is a key again.
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
}

const InterruptedKey INTERRUPTED_KEYS[] = {
    {"ByAResize", false},
    {"ByAStopAndFg", true},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyInterrupted, ::testing::ValuesIn(INTERRUPTED_KEYS),
                         [](const ::testing::TestParamInfo<InterruptedKey>& info) {
                             return std::string(info.param.name);
                         });

// A resize inside the wait for the rest of a key does not start that wait afresh: the wait runs
// from the key's last byte, and a key typed once it has run out is a key of its own. Timed from
// when the bytes are sent, so the program has them a little later, never earlier.
struct ResizedWait {
    const char* name;
    const char* bytes;
    milliseconds resize_at;
    milliseconds key_at;
};

void PrintTo(const ResizedWait& c, std::ostream* out) {
    *out << c.name;
}

class ResizeInsideAWait : public ::testing::TestWithParam<ResizedWait> {};

TEST_P(ResizeInsideAWait, DoesNotPutTheEndOfTheKeyOff) {
    const ResizedWait& c = GetParam();
    Dialogue d;
    PtySession& session = *d.session;
    const std::string before = session.raw();
    const auto sent = Clock::now();
    session.send(c.bytes);
    std::this_thread::sleep_until(sent + c.resize_at);
    session.resize(30, 100);
    std::this_thread::sleep_until(sent + c.key_at);
    session.send("b");
    ASSERT_TRUE(session.wait_until([&] {
        return session.raw() == before + menu_bytes() + painted(INFORMATION);
    })) << "b was taken into the key: after it came "
        << ::testing::PrintToString(session.raw().substr(before.size()).substr(0, 100));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
}

const ResizedWait RESIZED_WAITS[] = {
    {"AfterEsc", "\x1b", milliseconds(70), milliseconds(150)},
    {"InsideASequence", "\x1b[1;", milliseconds(400), milliseconds(700)},
};

INSTANTIATE_TEST_SUITE_P(Keys, ResizeInsideAWait, ::testing::ValuesIn(RESIZED_WAITS),
                         [](const ::testing::TestParamInfo<ResizedWait>& info) {
                             return std::string(info.param.name);
                         });

// A sequence that never ends is given up in time, and the key typed after it is a key again.
class UnfinishedSequences : public ::testing::TestWithParam<std::string> {};

TEST_P(UnfinishedSequences, EndAndLeaveTheNextKeyAlone) {
    Dialogue d;
    ASSERT_TRUE(d.answer(GetParam(), ""));
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
}

INSTANTIATE_TEST_SUITE_P(Keys, UnfinishedSequences,
                         ::testing::Values("\x1b[", "\x1bO", "\x1b[1;5", "\x1b[[", "\x1b[M ",
                                           "\x1b\x1b", "\x1bO1;", "\x1b[M \xc2", "\x1bP>|xterm",
                                           "\x1b]11;rgb:1e1e\x1b", "\x1bN", "\x1b!", "\x1b $",
                                           "\x9b", "\x8f", "\x9bM \xc5", "\x90>|xterm",
                                           "\x1b]52;c;" + std::string(5000, 'A'), "\xc4",
                                           "\xf0\x9f\x98"));

// The time from a key at a range message to the prompt's return.
milliseconds range_message_closed_after(Dialogue& d, const std::string& key) {
    EXPECT_TRUE(d.answer("69\r", "69\r\n" + CLEAR_PANEL + TEMPERATURE_RANGE));
    const std::string expected = d.session->raw() + CLEAR_PANEL + ASK_TEMPERATURE_AGAIN;
    const auto start = Clock::now();
    d.session->send(key);
    EXPECT_TRUE(d.session->wait_until([&] { return d.session->raw() == expected; }));
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    EXPECT_TRUE(d.session->wait_until_waiting_for_input());
    return took;
}

TEST(Keys, LoneEscTakesUnderATenthOfASecondAndAWholeSequenceNoWaitAtAll) {
    Dialogue d;
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    // The fastest of a few tries: what the program itself takes, without the machine's delays.
    const auto fastest = [&](const std::string& key) {
        milliseconds best = milliseconds::max();
        for (int i = 0; i < 5; ++i) {
            best = std::min(best, range_message_closed_after(d, key));
        }
        return best;
    };
    const milliseconds plain = fastest(" ");
    constexpr milliseconds SCHEDULING{15};
    EXPECT_LT(fastest("\x1b"), plain + milliseconds(100) + SCHEDULING);
    // A key all of whose bytes are in is taken at once: no part of the Esc's wait.
    for (const char* whole :
         {"\x1b[B", "\x1bOQ", "\x1b[15~", "\x1b[M Q(", "\x1b\x1b[A", "\x1bO2Q", "\x1b[M \xc2\xa2!",
          "\x1bP>|xterm(388)\x1b\\", "\x1b]11;rgb:1e1e/1e1e/1e1e\a", "\x1bNq", "\x1b!e",
          "\x9b"
          "B",
          "\x8fQ", "\xc4\x9b", "\xf0\x9f\x98\x80"}) {
        EXPECT_LT(fastest(whole), plain + milliseconds(40)) << ::testing::PrintToString(whole);
    }
}

TEST(Keys, KeyTypedWellAfterALoneEscIsItsOwn) {
    Dialogue d;
    // Counted from when the program has the ESC, so the gap is at least this long for it too.
    const auto lone_esc_then_pause = [&] {
        const long long before = d.session->input_bytes_read();
        d.session->send("\x1b");
        EXPECT_TRUE(d.session->wait_until([&] { return d.session->input_bytes_read() > before; }));
        std::this_thread::sleep_for(milliseconds(120));
    };
    lone_esc_then_pause();
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
    ASSERT_TRUE(d.answer(" ", menu_bytes()));
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    lone_esc_then_pause();
    ASSERT_TRUE(d.answer("7", "7"));
}

TEST(Keys, ByteThatBreaksASequenceIsAKeyOfItsOwn) {
    Dialogue d;
    // An unfinished sequence cut short by Enter: the Enter still ends the line.
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("75\x1b[1\r", "75\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
}

// The entry field: what it shows is exactly what it keeps, and it never leaves the panel.
TEST(EntryField, ShowsAtMostFiveCharactersAndKeepsThePanelWhole) {
    Dialogue d;
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    // The cursor stays inside the panel: after the fifth character it would stand on the
    // border, so it is hidden while the field is full, and back once there is room.
    const TerminalScreen& screen = d.session->screen();
    ASSERT_TRUE(d.answer("1234", "1234"));
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_LE(screen.cursor_column(), 33);
    ASSERT_TRUE(d.answer("56789", "5" + HIDE_CURSOR));
    EXPECT_EQ(screen.text_at(17, 15, 33), "Temperature:  12345");
    EXPECT_FALSE(screen.cursor_visible());
    ASSERT_TRUE(d.answer("\x7f", SHOW_CURSOR + "\b \b"));
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_EQ(screen.cursor_column(), 33);
    ASSERT_TRUE(d.answer("5", "5" + HIDE_CURSOR));
    TerminalScreen menu;
    menu.feed(painted(MENU));
    for (int row = 15; row <= 19; ++row) {
        EXPECT_EQ(screen.text_at(row, 34, 80), menu.text_at(row, 34, 80)) << "row " << row;
        EXPECT_EQ(screen.text_at(row, 1, 11), menu.text_at(row, 1, 11)) << "row " << row;
    }
    // Through the range message the border stays, and the next value starts afresh.
    ASSERT_TRUE(d.answer("\r", SHOW_CURSOR + "\r\n" + CLEAR_PANEL + TEMPERATURE_RANGE));
    EXPECT_EQ(screen.text_at(17, 34, 80), menu.text_at(17, 34, 80));
    EXPECT_FALSE(screen.cursor_visible()) << "hidden while the message waits for any key";
    ASSERT_TRUE(d.answer(" ", CLEAR_PANEL + ASK_TEMPERATURE_AGAIN));
    EXPECT_TRUE(screen.cursor_visible());
    ASSERT_TRUE(
        d.answer(std::string(300, '9') + "\r",
                 "99999" + HIDE_CURSOR + SHOW_CURSOR + "\r\n" + CLEAR_PANEL + TEMPERATURE_RANGE));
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
