// The key reader: where one key ends and the next begins, for keys and terminal replies that
// arrive whole; and its answer to a signal: the wait for a key's first byte hands it back, the
// wait for a sequence's rest goes on.
#include "console/keys/keys.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

void on_alarm(int) {}

// Standard input from a pipe whose writing end the test holds, so a read waits as it does on
// a keyboard, and a SIGALRM that cuts a wait short (no SA_RESTART), as the program's own
// handlers do.
class WaitingKeyboard : public ::testing::Test {
  protected:
    void SetUp() override {
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        saved_input_ = dup(STDIN_FILENO);
        dup2(ends[0], STDIN_FILENO);
        close(ends[0]);
        writer_ = ends[1];
        struct sigaction action {};
        action.sa_handler = on_alarm;
        sigaction(SIGALRM, &action, &saved_action_);
    }
    void TearDown() override {
        alarm_in(std::chrono::milliseconds(0));
        sigaction(SIGALRM, &saved_action_, nullptr);
        dup2(saved_input_, STDIN_FILENO);
        close(saved_input_);
        close(writer_);
    }
    void type(std::string_view bytes) const {
        ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Types the bytes after the delay, from a thread that the signal never goes to.
    std::thread type_later(std::string_view bytes, std::chrono::milliseconds delay) const {
        sigset_t alarm;
        sigset_t before;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &alarm, &before);
        std::thread typist([this, bytes, delay] {
            std::this_thread::sleep_for(delay);
            type(bytes);
        });
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        return typist;
    }
    // A SIGALRM after the delay, and again every `period` if that is not zero.
    static void alarm_in(std::chrono::milliseconds delay,
                         std::chrono::milliseconds period = std::chrono::milliseconds(0)) {
        const auto time = [](std::chrono::milliseconds span) {
            return timeval{static_cast<time_t>(span.count() / 1000),
                           static_cast<suseconds_t>(span.count() % 1000 * 1000)};
        };
        const itimerval timer{time(period), time(delay)};
        setitimer(ITIMER_REAL, &timer, nullptr);
    }
    static int queued() {
        int count = 0;
        ioctl(STDIN_FILENO, FIONREAD, &count);
        return count;
    }

  private:
    int writer_ = -1;
    int saved_input_ = -1;
    struct sigaction saved_action_ {};
};

TEST_F(WaitingKeyboard, WaitForAKeyGoesOnThroughASignalThatLosesNothing) {
    alarm_in(std::chrono::milliseconds(50));
    std::thread typist = type_later("q", std::chrono::milliseconds(200));
    EXPECT_EQ(wait_for_key(), 'q');
    typist.join();
}

TEST_F(WaitingKeyboard, SignalWhileASequenceIsCompletedLeavesItOneKey) {
    type("\x1b[");
    std::thread typist = type_later("1;5B", std::chrono::milliseconds(200));
    alarm_in(std::chrono::milliseconds(50));
    EXPECT_EQ(wait_for_key(), KEY_ESCAPE);
    typist.join();
    EXPECT_EQ(queued(), 0);
}

// Bytes as they arrive together, and the keys the reader makes of them.
struct KeysOfBytes {
    const char* name;
    std::string bytes;
    std::vector<int> keys;
};

void PrintTo(const KeysOfBytes& keys, std::ostream* out) {
    *out << keys.name;
}

constexpr int ESC = KEY_ESCAPE;
// The longest terminal string taken as one key: its body and the first byte of its terminator.
constexpr std::size_t STRING_LIMIT = 4096;

const KeysOfBytes KEYS_OF_BYTES[] = {
    {"F2", "\x1bOQ", {ESC}},
    {"Shift-F2 after SS3", "\x1bO2Q", {ESC}},
    {"Ctrl-Down after SS3", "\x1bO5B", {ESC}},
    {"Shift-F2 after SS3, two parameters", "\x1bO1;2Q", {ESC}},
    // A byte that breaks a sequence is the next key; an ESC begins one.
    {"SS3 broken by Enter", "\x1bO2\r", {ESC, '\r'}},
    {"SS3 broken by a space", "\x1bO2 ", {ESC, ' '}},
    {"F2 after an unfinished SS3", "\x1bO1;\x1bOQ", {ESC, ESC}},
    // Terminal replies and reports, through their terminators.
    {"DCS reply", "\x1bP>|xterm(388)\x1b\\", {ESC}},
    {"OSC 11 reply ended by BEL", "\x1b]11;rgb:1e1e/1e1e/1e1e\a", {ESC}},
    {"OSC 11 reply ended by ST", "\x1b]11;rgb:1e1e/1e1e/1e1e\x1b\\", {ESC}},
    {"SOS", "\x1bXstart of string\x1b\\", {ESC}},
    {"PM", "\x1b^privacy message\a", {ESC}},
    {"APC", "\x1b_Gi=31;OK\x1b\\", {ESC}},
    {"DCS reply after an ESC", "\x1b\x1bP1$r0m\x1b\\", {ESC}},
    // Text of any bytes: no line end, no 8-bit ST (0x9C, a UTF-8 continuation byte) ends it.
    {"OSC of UTF-8 and control bytes", "\x1b]2;\xc5\x9c\r\n[B q\x7f\x9c\a", {ESC}},
    // An ESC that is no ST ends the string, and begins the next key.
    {"F2 after an unfinished OSC", "\x1b]11;rgb\x1bOQ", {ESC, ESC}},
    {"Alt-b after an unfinished DCS",
     "\x1bP>|\x1b"
     "b",
     {ESC, ESC}},
    {"Alt-Up after an unfinished APC", "\x1b_a\x1b\x1b[A", {ESC, ESC}},
    // The longest string, and one longer: its rest is keys.
    {"APC at the length bound", "\x1b_" + std::string(STRING_LIMIT - 1, 'x') + "\a", {ESC}},
    {"APC beyond the length bound",
     "\x1b_" + std::string(STRING_LIMIT, 'x') + "b\a",
     {ESC, 'b', '\a'}},
    // Mouse reports: raw bytes, UTF-8 coordinates, values in parameters.
    {"click at column 49", "\x1b[M Q(", {ESC}},
    {"click at column 130, UTF-8 coordinates", "\x1b[M \xc2\xa2!", {ESC}},
    {"click at column 200, row 120, UTF-8 coordinates", "\x1b[M\xc2\xa0\xc3\xa8\xc2\x98", {ESC}},
    {"raw click at column 165", "\x1b[M \xc5!b", {ESC, 'b'}},
    {"raw click at row 165",
     "\x1b[M Q\xc5"
     "b",
     {ESC, 'b'}},
    {"click reported in decimal", "\x1b[32;49;8M", {ESC}},
    {"release reported in parameters", "\x1b[<0;49;8m", {ESC}},
};

class KeysFromBytes : public WaitingKeyboard, public ::testing::WithParamInterface<KeysOfBytes> {};

TEST_P(KeysFromBytes, EndWhereTheKeyEnds) {
    const KeysOfBytes& expected = GetParam();
    // A key typed after them, which must come back as itself; a reader that takes too much
    // waits for a key that never comes, and the test's time runs out.
    type(expected.bytes + "z");
    std::vector<int> keys;
    for (std::size_t i = 0; i <= expected.keys.size(); ++i) {
        keys.push_back(wait_for_key());
    }
    std::vector<int> wanted = expected.keys;
    wanted.push_back('z');
    EXPECT_EQ(keys, wanted);
    EXPECT_EQ(queued(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeysFromBytes, ::testing::ValuesIn(KEYS_OF_BYTES));

}  // namespace
