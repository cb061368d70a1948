// A paint that a stop or a continue cuts short is given up, and the screen painted anew once;
// and a screen that falls behind across a stop and a continue is waited on, not polled in a
// loop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>

#include "advisor_run.h"
#include "written_bytes.h"

namespace {

using std::chrono::milliseconds;

constexpr char TITLE_BEGINS[] = "The long title begins";

// A title long enough to be stopped in the middle of, its first line found nowhere else.
std::string long_title() {
    std::string title = std::string("\x1b[?25l\x1b[2J\x1b[1;1f") + TITLE_BEGINS + "\n";
    for (int line = 0; line < 3000; ++line) {
        title += "\x1b[1;1f" + std::string(70, static_cast<char>('a' + line % 26)) + "\n";
    }
    return title;
}

struct CutCase {
    const char* name;
    bool by_fg;  // SIGTSTP and fg, or else SIGSTOP, which it cannot catch, and kill -CONT
};

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.name;
}

class PaintCutShort : public ::testing::TestWithParam<CutCase> {};

TEST_P(PaintCutShort, IsGivenUpAndTheScreenPaintedAnewOnce) {
    const CutCase& c = GetParam();
    PictureFolder folder({MENU, FAREWELL, INFORMATION});
    const std::string title = long_title();
    std::ofstream(folder.path() + "/" + TITLE) << title;
    PtySession::Options options;
    options.as_shell_job = c.by_fg;
    PtySession session(PROGRAM, folder.path(), options);
    ASSERT_TRUE(session.wait_until([&] { return session.raw().size() > 20000; }));
    session.signal(c.by_fg ? SIGTSTP : SIGSTOP);
    ASSERT_TRUE(c.by_fg ? session.wait_for_stops(1) : session.wait_until_stopped());
    // Everything written before the stop, some of which may still be on its way through the
    // terminal when the stop is seen: the stop's own words, which come last; or, for a stop it
    // cannot catch, every byte it wrote.
    if (c.by_fg) {
        ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(GIVEN_BACK); }))
            << "the stop's words did not come";
    } else {
        const long long written = bytes_written(session.pid());
        ASSERT_TRUE(session.wait_until([&] { return delivered_all(session.raw(), written); }))
            << "of the " << written << " bytes written before the stop, not all came";
    }
    ASSERT_LT(session.raw().size(), as_delivered(title).size()) << "not stopped in time";
    const std::size_t stopped = session.raw().size();

    if (c.by_fg) {
        session.continue_job();
    } else {
        session.signal(SIGCONT);
    }
    // A stop that cannot be caught may come inside one of the title's sequences: the paint
    // writes the rest of that sequence, and only then gives up, where the terminal is at ground.
    const std::string painted_whole = "\x1b[0m" + as_delivered(title);
    const std::string repaint_begins = painted_whole.substr(0, 80);
    ASSERT_TRUE(session.wait_until([&] {
        return session.raw().find(repaint_begins, stopped) != std::string::npos;
    })) << "no repaint after the continue";
    const std::string after = session.raw().substr(stopped);
    const std::string finished = after.substr(0, after.find(repaint_begins));
    // Where the paint itself ended: after it a caught stop writes what gives the terminal back.
    std::size_t paint_end = 0;
    while (paint_end < stopped && paint_end < painted_whole.size() &&
           session.raw()[paint_end] == painted_whole[paint_end]) {
        ++paint_end;
    }
    EXPECT_TRUE(finished.empty() ||
                (paint_end == stopped &&
                 painted_whole.compare(stopped, finished.size(), finished) == 0 &&
                 finished.find('\x1b') == std::string::npos && finished.size() < 16))
        << "after the continue it wrote " << ::testing::PrintToString(after.substr(0, 120))
        << "\nbefore the repaint's own start, where at most the rest of one sequence may come";
    // Once: the title's pause, then the menu, with no second title in between.
    ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(menu_bytes()); },
                                   std::chrono::seconds(60)));
    const std::string painted_after = session.raw().substr(stopped);
    const auto first = painted_after.find(TITLE_BEGINS);
    EXPECT_NE(first, std::string::npos) << "the title was not painted anew";
    EXPECT_EQ(painted_after.find(TITLE_BEGINS, first + 1), std::string::npos)
        << "the title was painted anew more than once";
    EXPECT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_TRUE(shows_picture(session.screen(), MENU, {17}));
}

const CutCase CUT_CASES[] = {{"ByAStopAndFg", true}, {"ByAContinue", false}};

INSTANTIATE_TEST_SUITE_P(Stops, PaintCutShort, ::testing::ValuesIn(CUT_CASES),
                         [](const ::testing::TestParamInfo<CutCase>& info) {
                             return std::string(info.param.name);
                         });

// A stop it cannot catch, sent just before one of the title's writes or just after it, then a
// continue: the character of that write is the only part of the title that may come after the
// continue, before the repaint; sent after the write, none may.
class UncatchableStopAtAWrite : public ::testing::TestWithParam<const char*> {};

TEST_P(UncatchableStopAtAWrite, LetsAtMostThatWritesCharacterBeforeTheRepaint) {
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const bool before = std::string(GetParam()) == "before";
    const FailingCalls failing(std::string("write@1:SIGSTOP:3000:") + GetParam());
    PictureFolder folder({MENU, FAREWELL, INFORMATION});
    const std::string title = long_title();
    std::ofstream(folder.path() + "/" + TITLE) << title;
    PtySession session(PROGRAM, folder.path());
    ASSERT_TRUE(session.wait_until_stopped()) << "not stopped; applied: " << failing.log();
    // The module's log is written by the program's process too.
    const long long written =
        bytes_written(session.pid()) - static_cast<long long>(failing.log().size());
    ASSERT_TRUE(session.wait_until([&] { return delivered_all(session.raw(), written); }));
    const std::size_t stopped = session.raw().size();
    const std::string delivered = as_delivered(title);
    const std::size_t painted = stopped - session.raw().find(delivered.substr(0, 80));
    ASSERT_LT(painted, delivered.size());
    const std::string next = delivered.substr(painted, delivered[painted] == '\r' ? 2 : 1);

    session.signal(SIGCONT);
    const std::string repaint_begins = "\x1b[0m" + delivered.substr(0, 80);
    ASSERT_TRUE(session.wait_until([&] {
        return session.raw().find(repaint_begins, stopped) != std::string::npos;
    })) << "no repaint after the continue";
    const std::string between =
        session.raw().substr(stopped, session.raw().find(repaint_begins, stopped) - stopped);
    EXPECT_TRUE(between.empty() || (before && between == next))
        << "after the continue it wrote " << ::testing::PrintToString(between.substr(0, 120))
        << " of the title before the repaint; the write it was stopped at carries "
        << ::testing::PrintToString(next);
}

INSTANTIATE_TEST_SUITE_P(Stops, UncatchableStopAtAWrite, ::testing::Values("before", "after"));

// The screen shares its open file with a keyboard left non-blocking. Started in the background
// (`comfort-advisor &`), the program stops until fg; it then paints a long title on a screen
// that takes no bytes for now. Until the screen takes more, the program must sleep in its wait.
TEST(ScreenThatFallsBehind, IsWaitedOnWithoutSpinningAfterAStopAndAContinue) {
    PtySession::Options options;
    options.as_shell_job = true;
    options.started_in_background = true;
    options.nonblocking_keyboard = true;
    PictureFolder folder({MENU, FAREWELL, INFORMATION});
    const std::string title = long_title();
    std::ofstream(folder.path() + "/" + TITLE) << title;
    PtySession session(PROGRAM, folder.path(), options);
    session.stop_reading();
    ASSERT_TRUE(session.wait_for_stops(1)) << "it did not stop in the background";
    session.continue_job();
    ASSERT_TRUE(session.wait_until([&] { return process_state(session.pid()) != 'T'; }));
    // What it paints before the screen is full is no waiting: the measure starts once it waits.
    ASSERT_TRUE(session.wait_until([&] {
        return session.waiting_in_poll() || session.waiting_in_select();
    })) << "it never waited: "
        << session.current_syscall();

    const auto before = cpu_time(session.pid());
    session.settle(milliseconds(500));
    const auto used = cpu_time(session.pid()) - before;
    EXPECT_LT(used, milliseconds(50))
        << "it used " << used.count() << " ms of processor time in 500 ms of waiting";

    session.resume_reading();
    ASSERT_TRUE(session.wait_until(
        [&] { return session.raw() == "\x1b[0m" + as_delivered(title) + menu_bytes(); },
        std::chrono::seconds(60)))
        << "it did not paint the title and the menu";
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.send("q");
    EXPECT_TRUE(ended_normally(session.wait_for_exit()));
}

}  // namespace

namespace {

// Where the bytes stop being UTF-8: a lead byte not followed by all of its character, or a
// continuation byte with no lead byte before it; npos where they are whole.
std::size_t first_broken_character(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        const std::size_t length = byte < 0x80             ? 1
                                   : (byte & 0xE0) == 0xC0 ? 2
                                   : (byte & 0xF0) == 0xE0 ? 3
                                   : (byte & 0xF8) == 0xF0 ? 4
                                                           : 0;
        if (length == 0) {
            return at;  // a continuation byte alone, or no UTF-8 at all
        }
        for (std::size_t next = 1; next < length; ++next) {
            if (at + next >= bytes.size() ||
                (static_cast<unsigned char>(bytes[at + next]) & 0xC0) != 0x80) {
                return at;
            }
        }
        at += length;
    }
    return std::string::npos;
}

class StopInsideACharacter : public ::testing::TestWithParam<int> {};

// A stop that comes as the title's box characters are painted, each written byte by byte: the
// stop is taken between two characters, so the terminal holds no part of one when the shell
// takes it back, and after `fg` the repaint begins with no rest of one. The stop comes just
// before a write that it interrupts, at writes that fall on each byte of a character, so that
// some fall inside one however the writes are counted.
TEST_P(StopInsideACharacter, IsTakenBetweenCharacters) {
    const int write = GetParam();
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const std::string nth = std::to_string(write);
    const FailingCalls failing("write@1:SIGTSTP:" + nth + ":before,write@1:EINTR:" + nth);
    PtySession::Options options;
    options.as_shell_job = true;
    PtySession session(PROGRAM, PICTURES, options);
    ASSERT_TRUE(session.wait_for_stops(1)) << "not stopped; applied: " << failing.log();
    session.settle(milliseconds(100));
    const std::size_t stopped = session.raw().size();
    ASSERT_EQ(first_broken_character(picture_file(TITLE)), std::string::npos)
        << "the title itself is not whole UTF-8";
    session.continue_job();
    ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(menu_bytes()); }))
        << "the menu did not come after fg";
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    const std::string& raw = session.raw();
    const std::size_t broken = first_broken_character(raw);
    EXPECT_EQ(broken, std::string::npos)
        << "a broken character at byte " << broken << " ("
        << (broken < stopped ? "before the stop" : "after fg") << ", which came at byte " << stopped
        << "): " << ::testing::PrintToString(raw.substr(broken > 8 ? broken - 8 : 0, 24));
    EXPECT_TRUE(shows_picture(session.screen(), MENU, {17}));
}

// The first row of the title is box characters of three bytes each; write 39 is the lead byte
// of its first, written after the plain attributes and the picture's first 36 bytes.
INSTANTIATE_TEST_SUITE_P(Stops, StopInsideACharacter, ::testing::Values(40, 41, 42, 200, 201, 202));

}  // namespace
