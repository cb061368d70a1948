// Terminals of other sizes: below 80x24 a notice stands in for the pictures until the
// terminal is made large enough, and any resize paints the screen anew.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <chrono>
#include <csignal>
#include <iterator>
#include <optional>
#include <utility>

#include "advisor_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The size as the notice says it: "1 column", "2 columns".
std::string size_words(int rows, int columns) {
    return std::to_string(columns) + (columns == 1 ? " column" : " columns") + " and " +
           std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

std::string notice(int rows, int columns) {
    return "\x1b[0m\x1b[2J\x1b[?25l\x1b[1;1fThe advisor needs 80 columns and 24 rows;\x1b[2;1fthis "
           "terminal has " +
           size_words(rows, columns) + ".\x1b[3;1fEnlarge it to go on, or press Q to quit.";
}

PtySession::Options sized(int rows, int columns) {
    PtySession::Options options;
    options.rows = rows;
    options.columns = columns;
    return options;
}

struct Size {
    int rows;
    int columns;
};

class SmallAtStart : public ::testing::TestWithParam<Size> {};

TEST_P(SmallAtStart, ShowsTheNoticeAndGoesOnWithTheTitleOnceLargeEnough) {
    const Size size = GetParam();
    PtySession session(PROGRAM, PICTURES, sized(size.rows, size.columns));
    ASSERT_TRUE(session.wait_until([&] {
        return session.raw() == notice(size.rows, size.columns);
    })) << ::testing::PrintToString(session.raw());
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    const std::string second_line =
        "this terminal has " + size_words(size.rows, size.columns) + ".";
    // On a row the terminal has, and wide enough to hold it.
    if (size.rows >= 2 && size.columns >= static_cast<int>(second_line.size())) {
        EXPECT_EQ(session.screen().row_text(2), second_line);
    }
    EXPECT_FALSE(session.screen().cell(1, 1).bold);
    // A key at the notice is discarded, not kept for the menu; the title waits its two seconds
    // from when it is painted.
    session.send("b");
    session.settle(milliseconds(400));
    EXPECT_EQ(session.raw(), notice(size.rows, size.columns));

    session.resize(24, 80);
    const std::string title = notice(size.rows, size.columns) + painted(TITLE);
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == title; }));
    const auto title_shown = Clock::now();
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == title + menu_bytes(); }));
    EXPECT_GE(Clock::now() - title_shown, milliseconds(1900));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.settle();
    EXPECT_EQ(session.raw(), title + menu_bytes()) << "the key at the notice was kept";
    EXPECT_TRUE(shows_picture(session.screen(), MENU, {17}));
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallAtStart,
                         // Each word's number from its own count: one row, one column.
                         ::testing::Values(Size{24, 79}, Size{23, 80}, Size{20, 60}, Size{1, 1},
                                           Size{1, 80}, Size{30, 1}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.columns) + "x" +
                                    std::to_string(info.param.rows);
                         });

TEST(ScreenSize, QOrCtrlCAtTheNoticeEndsTheProgramWithoutTheFarewell) {
    // Q in either case, as the notice says it (Caps Lock and Shift happen), and Ctrl-C.
    for (const char* key : {"q", "Q", "\x03"}) {
        SCOPED_TRACE(key);
        PtySession session(PROGRAM, PICTURES, sized(20, 60));
        ASSERT_TRUE(session.wait_until([&] { return session.raw() == notice(20, 60); }));
        ASSERT_TRUE(session.wait_until_waiting_for_input());
        session.send(key);
        EXPECT_TRUE(ended_normally(session.wait_for_exit()));
        // The screen left as clearing it leaves it: empty, the cursor at the top left.
        EXPECT_EQ(session.raw(), notice(20, 60) + "\x1b[0m\x1b[2J\x1b[1;1f" + PLAIN_AGAIN);
        for (int row = 1; row <= 20; ++row) {
            EXPECT_EQ(session.screen().row_text(row), "") << "row " << row;
        }
        EXPECT_EQ(session.screen().cursor_row(), 1);
        EXPECT_EQ(session.screen().cursor_column(), 1);
        EXPECT_TRUE(same_modes(session.modes(), session.modes_at_start()));
    }
}

class UnknownSize : public ::testing::TestWithParam<Size> {};

// A terminal nobody gave a size, or one told only one dimension (a serial line after `stty
// cols 80`), is of unknown size, not too small: never the notice, at start or after a resize.
TEST_P(UnknownSize, IsNotChecked) {
    const Size size = GetParam();
    // start_at_menu checks the bytes up to the menu's first wait: exactly as on 80x24.
    Dialogue d(sized(size.rows, size.columns));
    // Told only a width far too narrow, still of unknown size: the menu painted again.
    d.session->resize(0, 60);
    ASSERT_TRUE(d.session->wait_until([&] {
        return d.session->raw().size() >= painted(TITLE).size() + 2 * menu_bytes().size();
    })) << ::testing::PrintToString(d.session->raw());
    EXPECT_EQ(d.session->raw(), painted(TITLE) + menu_bytes() + menu_bytes());
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
    ASSERT_TRUE(d.answer("x", menu_bytes()));
    d.session->send("q");
    EXPECT_TRUE(ended_normally(d.session->wait_for_exit()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, UnknownSize,
                         ::testing::Values(Size{0, 0}, Size{0, 80}, Size{24, 0}),
                         [](const ::testing::TestParamInfo<Size>& info) {
                             return std::to_string(info.param.columns) + "x" +
                                    std::to_string(info.param.rows);
                         });

TEST(ScreenSize, IsTheScreensNotTheKeyboards) {
    // Input from a pipe, the screen a small terminal: the notice, not a garbled picture.
    PtySession::Options options = sized(20, 60);
    options.input_from_pipe = true;
    PtySession session(PROGRAM, PICTURES, options);
    const std::string shown = notice(20, 60);
    ASSERT_TRUE(session.wait_until([&] { return session.raw().size() >= shown.size(); }))
        << ::testing::PrintToString(session.raw());
    EXPECT_EQ(session.raw(), shown);
    ASSERT_TRUE(session.wait_until_waiting_for_input());

    session.resize(24, 80);
    ASSERT_TRUE(
        session.wait_until([&] { return session.raw() == shown + painted(TITLE) + menu_bytes(); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.close_input();
    EXPECT_TRUE(ended_normally(session.wait_for_exit()));
    EXPECT_EQ(session.raw(), shown + painted(TITLE) + menu_bytes() + GIVEN_BACK);
}

// The user has already asked to go: a screen made too small during the farewell ends the
// program as the farewell would, without the notice and a second Q.
TEST(ScreenSize, TooSmallDuringTheFarewellEndsTheProgramAtOnce) {
    Dialogue d;
    const std::string before = d.session->raw();
    d.session->send("q");
    ASSERT_TRUE(d.session->wait_for_raw(before + painted(FAREWELL)));
    ASSERT_TRUE(d.session->wait_until_sleeping());
    d.session->resize(20, 60);
    const auto status = d.session->wait_for_exit(std::chrono::milliseconds(1500));
    EXPECT_TRUE(ended_normally(status)) << "it did not end at once";
    EXPECT_EQ(d.session->raw(), before + painted(FAREWELL) + FAREWELL_END);
    EXPECT_TRUE(same_modes(d.session->modes(), d.session->modes_at_start()));
}

struct QuitWhenTooSmall {
    const char* name;
    const char* key;
    // The key read just as the terminal is made too small, before the program has seen the
    // resize, or else at the notice that the resize brought.
    bool with_the_resize;
};

void PrintTo(const QuitWhenTooSmall& c, std::ostream* out) {
    *out << c.name;
}

class QuitOnATerminalMadeTooSmall : public ::testing::TestWithParam<QuitWhenTooSmall> {};

// With no room for the farewell there is nothing to wait for: the program ends at once, the
// screen cleared, without the farewell and its pause.
TEST_P(QuitOnATerminalMadeTooSmall, EndsWithinASecond) {
    const QuitWhenTooSmall& c = GetParam();
    if (c.with_the_resize && !FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    // The key's read is held until a signal comes: the resize's.
    const std::optional<FailingCalls> failing =
        c.with_the_resize ? std::optional<FailingCalls>(std::in_place, "read@0:HOLD:1")
                          : std::nullopt;
    auto session = start_at_menu();
    Clock::time_point asked;
    if (c.with_the_resize) {
        session->send(c.key);
        const std::string held_in = std::to_string(SYS_rt_sigsuspend) + " ";
        ASSERT_TRUE(session->wait_until([&] {
            return session->current_syscall().starts_with(held_in);
        })) << "the key's read was not held: "
            << session->current_syscall();
        asked = Clock::now();
        session->resize(20, 60);
    } else {
        session->resize(20, 60);
        ASSERT_TRUE(session->wait_until([&] { return session->raw().ends_with(notice(20, 60)); }));
        ASSERT_TRUE(session->wait_until_waiting_for_input());
        asked = Clock::now();
        session->send(c.key);
    }
    const auto status = session->wait_for_exit(std::chrono::seconds(5));
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - asked);
    ASSERT_TRUE(ended_normally(status));
    EXPECT_LT(took, milliseconds(1000)) << "it ended after " << took.count() << " ms";
    EXPECT_EQ(session->raw().find(painted(FAREWELL)), std::string::npos) << "the farewell came";
    for (int row = 1; row <= 20; ++row) {
        EXPECT_EQ(session->screen().row_text(row), "") << "row " << row;
    }
    EXPECT_EQ(session->screen().cursor_row(), 1);
    EXPECT_EQ(session->screen().cursor_column(), 1);
    EXPECT_TRUE(session->screen().cursor_visible());
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
}

const QuitWhenTooSmall QUITS_WHEN_TOO_SMALL[] = {
    {"QAtTheNotice", "q", false},
    {"CtrlCAtTheNotice", "\x03", false},
    {"QWithTheResize", "q", true},
    {"CtrlCWithTheResize", "\x03", true},
};

INSTANTIATE_TEST_SUITE_P(ScreenSize, QuitOnATerminalMadeTooSmall,
                         ::testing::ValuesIn(QUITS_WHEN_TOO_SMALL),
                         [](const ::testing::TestParamInfo<QuitWhenTooSmall>& info) {
                             return std::string(info.param.name);
                         });

TEST(ScreenSize, ResizedAtTheMenuPaintsTheMenuAgainWithItsAnswer) {
    Dialogue d;
    PtySession& session = *d.session;
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("85\r", "85\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
    ASSERT_TRUE(d.answer("45\r", "45\r\n" + CLEAR_PANEL + "\a" + MODERATE));
    const int bells = session.screen().bells();

    // Larger: painted again at once. Smaller: the notice. Large enough again: the menu, its
    // answer written again without a second beep.
    const std::string repainted = painted(MENU) + PANEL_COLOURS + MODERATE;
    std::string expected = session.raw() + repainted;
    session.resize(30, 100);
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == expected; }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    expected += notice(23, 80);
    session.resize(23, 80);
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == expected; }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    expected += repainted;
    session.resize(24, 80);
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == expected; }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_TRUE(shows_picture(session.screen(), MENU, {16, 17, 18}));
    EXPECT_TRUE(in_panel_colours(session.screen(), 17, 14, "Moderate discomfort."));
    EXPECT_EQ(session.screen().bells(), bells);
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
}

TEST(ScreenSize, ResizedInTheMiddleOfALineKeepsWhatWasTyped) {
    Dialogue d;
    PtySession& session = *d.session;
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("7", "7"));
    session.resize(24, 60);
    ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(notice(24, 60)); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    const std::string at_notice = session.raw();
    session.resize(24, 80);
    ASSERT_TRUE(session.wait_until([&] {
        return session.raw() == at_notice + painted(MENU) + PANEL_COLOURS + ASK_TEMPERATURE + "7";
    }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_EQ(session.screen().text_at(17, 15, 33), "Temperature:  7    ");
    ASSERT_TRUE(d.answer("5\r", "5\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
}

TEST(ScreenSize, ResizesDuringThePauseNeitherCutItShortNorStretchIt) {
    PtySession session(PROGRAM, PICTURES);
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == painted(TITLE); }));
    const auto title_shown = Clock::now();
    // The window dragged about without leaving 80x24: a resize signal every 100 ms, each
    // painting the title again.
    while (Clock::now() - title_shown < milliseconds(1500)) {
        session.resize(24, 80);
        session.settle(milliseconds(100));
    }
    ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(menu_bytes()); }));
    const auto waited = Clock::now() - title_shown;
    EXPECT_GE(waited, milliseconds(1950));
    EXPECT_LT(waited, milliseconds(3000));
    EXPECT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_TRUE(shows_picture(session.screen(), MENU, {17}));

    // Too small for a while during the pause: what was left of it comes once it fits again.
    PtySession second(PROGRAM, PICTURES);
    ASSERT_TRUE(second.wait_until([&] { return second.raw() == painted(TITLE); }));
    second.settle(milliseconds(500));
    second.resize(20, 60);
    second.settle(milliseconds(2500));
    EXPECT_EQ(second.raw(), painted(TITLE) + notice(20, 60));
    second.resize(24, 80);
    ASSERT_TRUE(second.wait_until([&] { return second.raw().ends_with(painted(TITLE)); }));
    const auto back = Clock::now();
    ASSERT_TRUE(second.wait_until([&] { return second.raw().ends_with(menu_bytes()); }));
    EXPECT_GE(Clock::now() - back, milliseconds(1200));
    EXPECT_LT(Clock::now() - back, milliseconds(2300));
}

}  // namespace

namespace {

using std::chrono::microseconds;

// A window being dragged sends resizes some tens of microseconds apart: this spaces them so,
// where sleeping would space them by the scheduler's whims.
void spin_for(microseconds how_long) {
    const auto end = Clock::now() + how_long;
    while (Clock::now() < end) {
    }
}

// How long a repaint after a resize may take before it counts as lost.
constexpr std::chrono::seconds REPAINT_DEADLINE{3};

TEST(ScreenSize, TwoResizesInQuickSuccessionAtTheNoticeEndOnTheTitle) {
    // Whichever of them lands while the first is being handled, the last size is the one the
    // program paints for.
    constexpr int RUNS = 30;
    constexpr int ENOUGH_LOST = 3;  // to tell the fault, without waiting out every run
    int lost = 0;
    int runs = 0;
    for (; runs < RUNS && lost < ENOUGH_LOST; ++runs) {
        PtySession session(PROGRAM, PICTURES, sized(20, 60));
        ASSERT_TRUE(session.wait_until([&] { return session.raw() == notice(20, 60); }));
        ASSERT_TRUE(session.wait_until_waiting_for_input());
        // About 100 us apart: from 25 to 200, as the program's own pace varies.
        session.resize(20, 61);
        spin_for(microseconds(25 * (1 + runs % 8)));
        session.resize(24, 80);
        if (!session.wait_until([&] { return session.raw().ends_with(painted(TITLE)); },
                                REPAINT_DEADLINE)) {
            ++lost;
        }
    }
    EXPECT_EQ(lost, 0) << "the notice stayed on an 80x24 terminal in " << lost << " of " << runs
                       << " runs";
}

TEST(ScreenSize, AResizeWhileTheNoticeIsWrittenIsNotLost) {
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    // The notice's second line is held until a signal comes: the resize lands in the middle of
    // the notice, after the size was read.
    const FailingCalls failing("write@tty:HOLD:2");
    PtySession session(PROGRAM, PICTURES, sized(20, 60));
    const std::string held_in = std::to_string(SYS_rt_sigsuspend) + " ";
    ASSERT_TRUE(session.wait_until([&] { return session.current_syscall().starts_with(held_in); }))
        << "not held in the notice: " << session.current_syscall();
    session.resize(24, 80);
    ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(painted(TITLE)); },
                                   REPAINT_DEADLINE))
        << "the notice stayed: " << ::testing::PrintToString(session.raw());
    EXPECT_EQ(session.raw(), notice(20, 60) + painted(TITLE));
}

TEST(ScreenSize, AStormOfResizesEndsOnTheScreenOfTheLastSize) {
    // Sizes that fit and sizes that do not, some tens of microseconds apart, ending at 80x24,
    // from the notice and from the menu: the picture is the last screen, whatever the program
    // was doing as each resize came.
    const Size sizes[] = {{20, 60}, {30, 100}, {24, 79}, {24, 80}, {23, 80}, {40, 120}};
    // The last two: one too small, then 80x24, some time apart that differs from run to run.
    const auto storm = [&](PtySession& session, int run) {
        for (int i = 0; i < 100; ++i) {
            const Size& size = sizes[static_cast<std::size_t>(i) % std::size(sizes)];
            session.resize(size.rows, size.columns);
            spin_for(microseconds(20 * (i % 7)));
        }
        session.resize(20, 60);
        spin_for(microseconds(50 * run));
        session.resize(24, 80);
    };
    const auto last_bytes = [](const std::string& raw) {
        return ::testing::PrintToString(raw.substr(raw.size() > 200 ? raw.size() - 200 : 0));
    };
    constexpr int RUNS = 5;
    for (int run = 0; run < RUNS; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        PtySession session(PROGRAM, PICTURES, sized(20, 60));
        ASSERT_TRUE(session.wait_until([&] { return session.raw() == notice(20, 60); }));
        ASSERT_TRUE(session.wait_until_waiting_for_input());
        storm(session, run);
        ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(painted(TITLE)); },
                                       REPAINT_DEADLINE))
            << "from the notice it ended on " << last_bytes(session.raw());
        ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(menu_bytes()); }));
        ASSERT_TRUE(session.wait_until_waiting_for_input());
        storm(session, run);
        ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(menu_bytes()); },
                                       REPAINT_DEADLINE))
            << "from the menu it ended on " << last_bytes(session.raw());
        ASSERT_TRUE(session.wait_until_waiting_for_input());
        EXPECT_TRUE(session.raw().ends_with(menu_bytes()));
        EXPECT_TRUE(shows_picture(session.screen(), MENU, {17}));
    }
}

}  // namespace
