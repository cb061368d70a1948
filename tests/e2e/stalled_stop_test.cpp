// A stop that comes while the program paints on a screen that has stopped taking bytes is taken
// within 0.1 s, in every screen: on a terminal nobody reads, and through `| cat` with cat
// stopped. The screen is stalled by filling what it holds unread (the terminal's buffer, or the
// pipe to cat) before the key that paints, so that the paint's first write blocks; the writes
// that the same screen makes after it must not block the stop in its turn. And where the stop
// lands just before a write that then blocks, the write must still be cut short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "advisor_run.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds TAKEN_WITHIN{100};

// Fills what the program's standard output holds unread, through a file of the test's own on
// it, so that the program's next write blocks. A terminal moves what it holds on to its other
// side's reading buffer a little later, which makes room again: filled until no room comes for
// a while. NUL bytes: the terminal shows nothing for them.
bool fill_output(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/fd/1";
    const int file = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        return false;
    }
    const std::string nothing(4096, '\0');
    std::size_t total = 0;
    pollfd room{file, POLLOUT, 0};
    do {
        for (std::size_t size = nothing.size(); size > 0; size /= 2) {
            while (write(file, nothing.data(), size) > 0) {
                total += size;
            }
        }
    } while (poll(&room, 1, 200) > 0);
    close(file);
    return total > 0;
}

bool modes_given_back(const PtySession& session) {
    return (session.modes().c_lflag & ICANON) != 0;
}

struct StalledCase {
    const char* name;
    const char* keys_before;  // from the menu, to the screen whose key paints the next
    const char* key;          // the key that paints on the stalled screen
    bool through_cat;
    bool stop_before_the_write;  // the stop lands just before the paint's first write
    const char* text;            // what the screen shows once it reads again after fg
};

void PrintTo(const StalledCase& c, std::ostream* out) {
    *out << c.name;
}

class StopOnAStalledScreen : public ::testing::TestWithParam<StalledCase> {};

TEST_P(StopOnAStalledScreen, IsTakenWithinATenthOfASecond) {
    const StalledCase& c = GetParam();
    std::unique_ptr<FailingCalls> failing;
    if (c.stop_before_the_write) {
        if (!FailingCalls::reachable()) {
            GTEST_SKIP() << "the failing-call module reaches only this build's own program";
        }
        // The key is the read after those before it; the stop comes just before the first
        // write to the screen after that.
        const std::string key_read = std::to_string(std::string(c.keys_before).size() + 1);
        failing =
            std::make_unique<FailingCalls>("read@0:MARK:" + key_read + ",write:SIGTSTP:+1:before");
    }
    PtySession::Options options;
    options.as_shell_job = true;
    options.through_cat = c.through_cat;
    auto session = start_at_menu(options);
    if (*c.keys_before != '\0') {
        const long long before = session->input_bytes_read();
        session->send(c.keys_before);
        ASSERT_TRUE(session->wait_until_consumed(before, std::string(c.keys_before).size()));
    }
    pid_t cat = -1;
    ASSERT_TRUE(stop_the_screen(*session, c.through_cat, cat));
    ASSERT_TRUE(fill_output(session->pid()));
    const auto sent = Clock::now();
    if (!c.stop_before_the_write) {
        session->send(c.key);
        // The echo of a key goes to the keyboard's own descriptor, on the same terminal.
        ASSERT_TRUE(session->wait_until([&] {
            return session->blocked_writing(STDOUT_FILENO) ||
                   session->blocked_writing(STDIN_FILENO);
        })) << "the paint never blocked: "
            << session->current_syscall();
        session->signal(SIGTSTP);
    } else {
        session->send(c.key);
    }
    const auto stop_sent = Clock::now();
    ASSERT_TRUE(session->wait_until([&] { return modes_given_back(*session); }))
        << "the stop was not taken; the program is in " << session->current_syscall()
        << (failing ? "; applied: " + failing->log() : std::string());
    const auto taken = Clock::now() - (c.stop_before_the_write ? sent : stop_sent);
    EXPECT_LT(taken, TAKEN_WITHIN)
        << "taken after " << std::chrono::duration_cast<milliseconds>(taken).count() << " ms";
    ASSERT_TRUE(session->wait_for_stops(1)) << "it gave the terminal back but did not stop";

    // Once the screen reads again and the job is brought back, the screen is whole.
    session->resume_reading();
    if (cat > 0) {
        kill(cat, SIGCONT);
    }
    session->continue_job();
    EXPECT_TRUE(session->wait_until([&] {
        return session->screen().contents().find(c.text) != std::string::npos;
    })) << "after fg the screen shows:\n"
        << session->screen().contents();
    EXPECT_TRUE(session->wait_until_waiting_for_input());
}

// The menu (after the information screen), the information screen, I (the title with its
// panel), the evaluation's first prompt, and the panel with the result after the humidity's
// Enter (its echo, then the panel). Each through the terminal and through cat, with the stop
// sent while the paint's write blocks; and on the terminal with the stop just before it.
const StalledCase STALLED_CASES[] = {
    {"Menu", "B", "x", false, false, "Please select option"},
    {"MenuThroughCat", "B", "x", true, false, "Please select option"},
    {"MenuStopBeforeTheWrite", "B", "x", false, true, "Please select option"},
    {"Information", "", "B", false, false, "the discomfort table"},
    {"InformationThroughCat", "", "B", true, false, "the discomfort table"},
    {"I", "", "I", false, false, "Press a key"},
    {"IThroughCat", "", "I", true, false, "Press a key"},
    {"IStopBeforeTheWrite", "", "I", false, true, "Press a key"},
    {"Prompt", "", "E", false, false, "Temperature:"},
    {"PromptThroughCat", "", "E", true, false, "Temperature:"},
    {"PromptStopBeforeTheWrite", "", "E", false, true, "Temperature:"},
    {"Panel", "E80\n50", "\n", false, false, "You can expect..."},
    {"PanelThroughCat", "E80\n50", "\n", true, false, "You can expect..."},
    {"PanelStopBeforeTheWrite", "E80\n50", "\n", false, true, "You can expect..."},
};

INSTANTIATE_TEST_SUITE_P(Screens, StopOnAStalledScreen, ::testing::ValuesIn(STALLED_CASES),
                         [](const ::testing::TestParamInfo<StalledCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
