// Output through a pipe to the same terminal, as in `comfort-advisor | cat`: the job is both,
// and what the user sees is what cat passes on, beside the echo the program writes to the
// keyboard's terminal itself. A stop, a repaint and the end must look as they do without the
// pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>

#include "advisor_run.h"

namespace {

PtySession::Options piped_into_cat() {
    PtySession::Options options;
    options.as_shell_job = true;
    options.through_cat = true;
    return options;
}

TEST(ThroughCat, AStopLeavesTheTerminalPlainWithTheCursorShownBelowThePicture) {
    auto session = start_at_menu(piped_into_cat());
    session->signal(SIGTSTP);
    // What the shell's prompt then comes after: whatever reached the terminal before the whole
    // job was stopped.
    ASSERT_TRUE(session->wait_for_stops(1));
    session->settle(std::chrono::milliseconds(100));
    const TerminalScreen& screen = session->screen();
    EXPECT_TRUE(screen.cursor_visible()) << "the cursor was left hidden";
    EXPECT_EQ(last_attributes(session->raw()), "\x1b[0m") << "the panel's colours were left on";
    EXPECT_EQ(screen.cursor_row(), TerminalScreen::ROWS);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_EQ(screen.row_text(TerminalScreen::ROWS), "") << "not on a line of its own";
    // The picture's last row just above it: the line is below the picture, not inside it.
    EXPECT_GE(screen.scrolled_lines(), 1) << screen.contents();
}

struct TallTerminalCase {
    const char* name;
    bool by_stop;  // a stop, or else an ending signal before any stop
};

void PrintTo(const TallTerminalCase& c, std::ostream* out) {
    *out << c.name;
}

class ThroughCatOnATallTerminal : public ::testing::TestWithParam<TallTerminalCase> {};

// The screen's pipe has no size to tell: the words go by the size of the terminal the keys come
// from, whichever handles them, so the cursor is on its bottom row, not below a picture of 24.
TEST_P(ThroughCatOnATallTerminal, TheCursorEndsOnTheBottomRow) {
    const TallTerminalCase& c = GetParam();
    PtySession::Options options = piped_into_cat();
    options.rows = 30;
    auto session = start_at_menu(options);
    if (c.by_stop) {
        session->signal(SIGTSTP);
        ASSERT_TRUE(session->wait_for_stops(1));
    } else {
        session->signal(SIGTERM);
        ASSERT_TRUE(killed_by(session->wait_for_exit(), SIGTERM));
    }
    ASSERT_TRUE(session->wait_until([&] { return session->raw().ends_with("\r\n"); }));
    session->settle(std::chrono::milliseconds(100));
    const TerminalScreen& screen = session->screen();
    EXPECT_EQ(screen.cursor_row(), 30);
    EXPECT_EQ(screen.cursor_column(), 1);
    EXPECT_TRUE(screen.cursor_visible());
    EXPECT_EQ(screen.row_text(30), "") << "not on a line of its own";
}

const TallTerminalCase TALL_TERMINAL_CASES[] = {
    {"AStop", true},
    {"AnEndingSignal", false},
};

INSTANTIATE_TEST_SUITE_P(ThroughCat, ThroughCatOnATallTerminal,
                         ::testing::ValuesIn(TALL_TERMINAL_CASES),
                         [](const ::testing::TestParamInfo<TallTerminalCase>& info) {
                             return std::string(info.param.name);
                         });

// A reader slower than the paint: when the stop comes, the pipe still holds painted bytes. They
// come out first and the stop's words last, so that the shell's prompt follows the words and
// nothing of the picture is written after them, before the stop or after fg.
TEST(ThroughCat, AStopDuringAPaintGetsItsWordsOutLast) {
    PictureFolder folder({MENU, FAREWELL, INFORMATION});
    std::string title;  // long enough to be stopped in the middle of
    for (int line = 0; line < 3000; ++line) {
        title += "\x1b[1;1f" + std::string(70, static_cast<char>('a' + line % 26)) + "\n";
    }
    std::ofstream(folder.path() + "/" + TITLE) << title;
    PtySession::Options options = piped_into_cat();
    options.slow_cat = true;
    PtySession session(PROGRAM, folder.path(), options);
    ASSERT_TRUE(session.wait_until([&] {
        return session.raw().size() > 20000 && session.bytes_in_pipe_to_cat() > 0;
    })) << "the pipe never held painted bytes";
    session.signal(SIGTSTP);
    ASSERT_TRUE(session.wait_for_stops(1));
    session.settle(std::chrono::milliseconds(200));
    const std::string& raw = session.raw();
    ASSERT_LT(raw.size(), as_delivered(title).size()) << "not stopped in the paint";
    EXPECT_TRUE(raw.ends_with(GIVEN_BACK))
        << "after the stop the terminal got "
        << ::testing::PrintToString(
               raw.substr(raw.size() - std::min<std::size_t>(raw.size(), 120)));
    EXPECT_EQ(raw.find(GIVEN_BACK), raw.size() - std::min(raw.size(), GIVEN_BACK.size()))
        << "the words came more than once";

    const std::size_t stopped = raw.size();
    session.continue_job();
    const std::string repaint_begins = "\x1b[0m" + as_delivered(title).substr(0, 80);
    ASSERT_TRUE(session.wait_until(
        [&] { return session.raw().size() >= stopped + repaint_begins.size(); }));
    EXPECT_TRUE(session.raw().substr(stopped).starts_with(repaint_begins))
        << "after fg, before the paint anew, came "
        << ::testing::PrintToString(session.raw().substr(stopped, 120));
}

struct RepaintCase {
    const char* name;
    bool by_stop;  // a stop and fg, or else two resizes
};

void PrintTo(const RepaintCase& c, std::ostream* out) {
    *out << c.name;
}

class ThroughCatRepaint : public ::testing::TestWithParam<RepaintCase> {};

// The repaint comes through the pipe, the echo of what was typed straight to the terminal: the
// field must show what it holds once the screen is painted anew. A race between the two
// paths, so tried a few times.
TEST_P(ThroughCatRepaint, TheEntryFieldShowsWhatItHolds) {
    const RepaintCase& c = GetParam();
    auto session = start_at_menu(piped_into_cat());
    session->send("e");
    ASSERT_TRUE(session->wait_for_raw(ASK_TEMPERATURE));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    session->send("9");
    ASSERT_TRUE(session->wait_for_text(17, 15, "Temperature:  9"));
    ASSERT_TRUE(session->wait_until_waiting_for_input());
    constexpr int TRIES = 5;
    int emptied = 0;
    for (int attempt = 1; attempt <= TRIES; ++attempt) {
        const std::string before = session->raw();
        if (c.by_stop) {
            session->signal(SIGTSTP);
            ASSERT_TRUE(session->wait_for_stops(attempt));
            session->continue_job();
        } else {
            session->resize(30, 100);
            session->resize(TerminalScreen::ROWS, TerminalScreen::COLUMNS);
        }
        // Painted anew (the echo may land anywhere among the picture's bytes), and waiting for
        // a key; then whatever is still on its way through cat.
        const std::size_t repainted = before.size() + as_delivered(picture_file(MENU)).size();
        ASSERT_TRUE(session->wait_until([&] { return session->raw().size() >= repainted; }))
            << "try " << attempt << ": no repaint";
        ASSERT_TRUE(session->wait_until_waiting_for_input());
        session->settle(std::chrono::milliseconds(150));
        if (session->screen().text_at(17, 15, 33) != "Temperature:  9    ") {
            ++emptied;
            ADD_FAILURE() << "try " << attempt << ": row 17 shows \""
                          << session->screen().row_text(17) << '"';
        }
    }
    EXPECT_EQ(emptied, 0) << "the field looked other than it is in " << emptied << " of " << TRIES
                          << " tries";
    // And it holds just the 9: 7 and Enter make 97, which is in range.
    session->send("7\r");
    EXPECT_TRUE(session->wait_for_raw(ASK_HUMIDITY));
}

const RepaintCase REPAINT_CASES[] = {
    {"AfterFg", true},
    {"AfterTwoResizes", false},
};

INSTANTIATE_TEST_SUITE_P(ThroughCat, ThroughCatRepaint, ::testing::ValuesIn(REPAINT_CASES),
                         [](const ::testing::TestParamInfo<RepaintCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ThroughCat, QLeavesTheCursorAtTheTopLeftOfTheClearedScreen) {
    auto session = start_at_menu(piped_into_cat());
    session->send("q");
    EXPECT_TRUE(ended_normally(session->wait_for_exit()));
    const TerminalScreen& screen = session->screen();
    EXPECT_TRUE(cleared_with_the_cursor_home(screen));
}

}  // namespace

namespace {

// `comfort-advisor | tee log`, then an ending signal at the menu. While tee reads the pipe, the
// log is the record of the screen: it ends as the screen does, in plain attributes with the
// cursor shown, so that `cat log` later leaves the terminal plain too. When tee is stopped or
// gone, the pipe leads nowhere for now, and the words go to the terminal itself.
enum class Reader { READING, STOPPED, GONE };

void PrintTo(Reader reader, std::ostream* out) {
    *out << (reader == Reader::READING   ? "reading"
             : reader == Reader::STOPPED ? "stopped"
                                         : "gone");
}

class ThroughTee : public ::testing::TestWithParam<Reader> {};

TEST_P(ThroughTee, AnEndingSignalLeavesTheLogAndTheTerminalPlain) {
    const Reader reader_state = GetParam();
    const ShellScript shell(R"sh(set -o pipefail
{ echo $BASHPID > "$SCRATCH/program"; exec "${ADVISOR[@]}"; } |
    { echo $BASHPID > "$SCRATCH/reader"; exec tee "$SCRATCH/log"; })sh");
    auto session = shell.start();
    ASSERT_TRUE(session->wait_until(
        [&] { return shell.number_in("program") > 0 && shell.number_in("reader") > 0; }));
    const pid_t program = shell.number_in("program");
    const pid_t reader = shell.number_in("reader");
    ASSERT_TRUE(session->wait_until([&] { return session->raw().ends_with(menu_bytes()); }))
        << "the menu did not come through tee";
    ASSERT_TRUE(session->wait_until([&] { return shell.file("log").ends_with(SELECT_OPTION); }));
    if (reader_state == Reader::STOPPED) {
        kill(reader, SIGSTOP);
        ASSERT_TRUE(session->wait_until([&] { return process_state(reader) == 'T'; }));
    } else if (reader_state == Reader::GONE) {
        kill(reader, SIGKILL);
        ASSERT_TRUE(session->wait_until([&] { return process_gone(reader); }));
    }
    kill(program, SIGTERM);
    ASSERT_TRUE(session->wait_until([&] { return process_gone(program); }))
        << "the program did not end";
    const auto terminal_plain = [&] {
        return last_attributes(session->raw()) == "\x1b[0m" && session->screen().cursor_visible();
    };
    EXPECT_TRUE(session->wait_until(terminal_plain))
        << "the terminal was left with " << last_attributes(session->raw()) << ", cursor "
        << (session->screen().cursor_visible() ? "shown" : "hidden");
    if (reader_state == Reader::STOPPED) {
        kill(reader, SIGCONT);
    }
    const std::optional<int> status = session->wait_for_exit();
    ASSERT_TRUE(status) << "the pipeline did not end";
    if (reader_state == Reader::READING) {
        // pipefail: the status of the program, which its signal ended.
        EXPECT_TRUE(exited_with(status, 128 + SIGTERM));
        const std::string log = shell.file("log");
        EXPECT_EQ(last_attributes(log), "\x1b[0m")
            << "the log ends " << ::testing::PrintToString(log.substr(log.size() - 40));
        EXPECT_GT(log.rfind(SHOW_CURSOR), log.rfind(HIDE_CURSOR));
    }
    EXPECT_TRUE(same_modes(session->modes(), session->modes_at_start()));
}

INSTANTIATE_TEST_SUITE_P(ThroughTee, ThroughTee,
                         ::testing::Values(Reader::READING, Reader::STOPPED, Reader::GONE),
                         [](const ::testing::TestParamInfo<Reader>& info) {
                             return std::string(info.param == Reader::READING   ? "ReaderReading"
                                                : info.param == Reader::STOPPED ? "ReaderStopped"
                                                                                : "ReaderGone");
                         });

}  // namespace
