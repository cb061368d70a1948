// The prompt as the user types at it: through a keyboard opened for reading only, and with the
// cursor shown again once a range message has gone, whatever repaints the screen after it.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>

#include "advisor_run.h"

namespace {

// The keyboard opened for reading only, as by `comfort-advisor < /dev/tty`: the shell that
// starts the program opens it so (see ADVISOR_WRAPPER in CONTRIBUTING.md).
class KeyboardReadOnly {
  public:
    KeyboardReadOnly() {
        const char* wrapper = std::getenv("ADVISOR_WRAPPER");
        saved_ = wrapper != nullptr ? wrapper : "";
        setenv("ADVISOR_WRAPPER", ("0</dev/tty " + saved_).c_str(), 1);
    }
    ~KeyboardReadOnly() {
        setenv("ADVISOR_WRAPPER", saved_.c_str(), 1);
    }
    KeyboardReadOnly(const KeyboardReadOnly&) = delete;
    KeyboardReadOnly& operator=(const KeyboardReadOnly&) = delete;

  private:
    std::string saved_;
};

int open_flags(pid_t pid, int file) {
    std::ifstream info("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(file));
    std::string key;
    std::string value;
    while (info >> key >> value) {
        if (key == "flags:") {
            return static_cast<int>(std::stol(value, nullptr, 8));
        }
    }
    return -1;
}

TEST(Prompt, AKeyboardOpenedForReadingOnlyShowsWhatIsTyped) {
    const KeyboardReadOnly read_only;
    Dialogue d;
    ASSERT_EQ(open_flags(d.session->pid(), 0) & O_ACCMODE, O_RDONLY);
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("72", "72"));
    EXPECT_EQ(d.session->screen().text_at(17, 15, 33), "Temperature:  72   ");
    ASSERT_TRUE(d.answer("\r", "\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
    ASSERT_TRUE(d.answer("85\r", "85\r\n" + CLEAR_PANEL + "\a" + MODERATE));
    d.session->send("q");
    EXPECT_TRUE(ended_normally(d.session->wait_for_exit()));
    EXPECT_TRUE(same_modes(d.session->modes(), d.session->modes_at_start()));
}

// Back at the prompt after a range message, a resize, and a stop and fg, repaint the prompt with
// the cursor shown, where the value is typed.
TEST(Prompt, TheCursorIsShownAgainAfterARangeMessageWhenTheScreenIsRepainted) {
    PtySession::Options options;
    options.as_shell_job = true;
    Dialogue d(options);
    PtySession& session = *d.session;
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("69\r", "69\r\n" + CLEAR_PANEL + TEMPERATURE_RANGE));
    ASSERT_TRUE(d.answer("x", CLEAR_PANEL + ASK_TEMPERATURE_AGAIN));
    const std::string repainted = painted(MENU) + PANEL_COLOURS + ASK_TEMPERATURE;

    std::string expected = session.raw() + repainted;
    session.resize(25, 80);  // a new size: the same one is no resize
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == expected; }))
        << "after the resize it wrote "
        << ::testing::PrintToString(session.raw().substr(expected.size() - repainted.size()));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_TRUE(session.screen().cursor_visible()) << "hidden after the resize";

    session.signal(SIGTSTP);
    ASSERT_TRUE(session.wait_for_stops(1));
    // The words of the stop, on the bottom row of the 25, may still be on their way.
    ASSERT_TRUE(session.wait_until(
        [&] { return session.raw().ends_with(PLAIN_AGAIN + "\x1b[25;1f\r\n"); }));
    expected = session.raw() + repainted;
    session.continue_job();
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == expected; }))
        << "after fg it wrote "
        << ::testing::PrintToString(session.raw().substr(expected.size() - repainted.size()));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_TRUE(session.screen().cursor_visible()) << "hidden after fg";
    ASSERT_TRUE(d.answer("75\r", "75\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
}

}  // namespace
