// A storm of resizes on a screen that has stopped reading: every control sequence the terminal
// then gets is whole. Each round the screen stops reading, 60 resizes come 2 ms apart, then
// resizes as fast as they can for 50 to 130 ms, and then the screen reads again; the program
// must paint the menu whole. Through a terminal nobody reads, and through `| cat` with cat
// stopped and continued.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <random>
#include <string>
#include <thread>

#include "advisor_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int ROUNDS = 40;

struct Damage {
    int without_esc = 0;  // a sequence's rest with no ESC before it
    int left_open = 0;    // a sequence that the next ESC, or the end, finds unfinished
};

// The program's own bytes and the pictures' hold no '[' but after ESC, so a bare one is the
// rest of a sequence whose ESC was left out.
Damage damage_in(const std::string& bytes) {
    Damage damage;
    enum { TEXT, ESCAPE, CSI } state = TEXT;
    char before = '\0';
    for (const char byte : bytes) {
        if (byte == '\x1b') {
            damage.left_open += state != TEXT ? 1 : 0;
            state = ESCAPE;
        } else if (state == ESCAPE) {
            state = byte == '[' ? CSI : TEXT;
        } else if (state == CSI) {
            state = byte >= 0x40 && byte <= 0x7e ? TEXT : CSI;
        } else if (byte == '[' && before != '\x1b') {
            ++damage.without_esc;
        }
        before = byte;
    }
    damage.left_open += state != TEXT ? 1 : 0;
    return damage;
}

void resize_storm(PtySession& session, std::mt19937& random) {
    int rows = 24;
    const auto flip = [&] {
        rows = rows == 24 ? 25 : 24;
        session.resize(rows, 80);
    };
    for (int resize = 0; resize < 60; ++resize) {
        flip();
        std::this_thread::sleep_for(milliseconds(2));
    }
    const auto end = Clock::now() + milliseconds(std::uniform_int_distribution(50, 130)(random));
    while (Clock::now() < end) {
        flip();
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

class ResizeStorm : public ::testing::TestWithParam<bool> {};

TEST_P(ResizeStorm, LeavesNoSequenceCut) {
    const bool through_cat = GetParam();
    PtySession::Options options;
    options.as_shell_job = through_cat;
    options.through_cat = through_cat;
    auto session = start_at_menu(options);
    const std::size_t start = session->raw().size();
    std::mt19937 random(34);
    for (int round = 0; round < ROUNDS; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        pid_t cat = -1;
        ASSERT_TRUE(stop_the_screen(*session, through_cat, cat));
        resize_storm(*session, random);
        if (through_cat) {
            kill(cat, SIGCONT);
        } else {
            session->resume_reading();
        }
        ASSERT_TRUE(session->wait_until(
            [&] { return session->screen().text_at(17, 13, 32) == "Please select option"; }));
        ASSERT_TRUE(session->wait_until_waiting_for_input());
    }
    const Damage damage = damage_in(session->raw().substr(start));
    EXPECT_EQ(damage.without_esc, 0) << "sequences without their ESC in " << ROUNDS << " rounds";
    EXPECT_EQ(damage.left_open, 0) << "sequences left open in " << ROUNDS << " rounds";
    session->send("q");
    EXPECT_TRUE(ended_normally(session->wait_for_exit()));
}

INSTANTIATE_TEST_SUITE_P(StalledScreen, ResizeStorm, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ThroughCatStopped" : "OnATerminal");
                         });

}  // namespace
