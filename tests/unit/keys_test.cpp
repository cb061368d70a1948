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
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "key_sequences.h"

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

// Signals that record nothing, over and over, as while a window is dragged: the wait after a
// lone Esc still ends 75 ms after it, and the key typed well after is a key of its own.
TEST_F(WaitingKeyboard, SignalsOverAndOverDoNotKeepALoneEscOpen) {
    type("\x1b");
    alarm_in(std::chrono::milliseconds(20), std::chrono::milliseconds(20));
    std::thread typist = type_later("bz", std::chrono::milliseconds(200));
    EXPECT_EQ(wait_for_key(), KEY_ESCAPE);
    EXPECT_EQ(wait_for_key(), 'b');
    EXPECT_EQ(wait_for_key(), 'z');
    typist.join();
}

constexpr int ESC = KEY_ESCAPE;

// Beside the shared table: keys that would do something at the menu or in a line, and where
// the sequences and characters end.
const KeySequence KEYS_OF_BYTES[] = {
    // A byte that breaks a sequence is the next key; an ESC begins one; CAN and SUB are keys.
    {"SS3 broken by Enter", "\x1bO2\r", {ESC, '\r'}},
    {"SS3 broken by a space", "\x1bO2 ", {ESC, ' '}},
    {"CSI cancelled by CAN", "\x1b[1;\x18", {ESC, 0x18}},
    {"F2 after an unfinished ESC !", "\x1b!\x1bOQ", {ESC, ESC}},
    {"SS2 broken by Enter", "\x1bN\r", {ESC, '\r'}},
    {"ESC ! broken by Enter", "\x1b!\r", {ESC, '\r'}},
    {"ESC $ broken by a character", "\x1b$\xc3\xa9", {ESC, 0xC3}},
    // A lead byte that its continuation bytes do not follow is a key of its own, and the byte
    // after it is the next.
    {"lead byte, then b",
     "\xc3"
     "b",
     {0xC3, 'b'}},
    {"three-byte lead byte cut short, then b",
     "\xe2\x82"
     "b",
     {0xE2, 'b'}},
    {"U+00DB, whose second byte is the 8-bit CSI, then B",
     "\xc3\x9b"
     "B",
     {0xC3, 'B'}},
    {"E0 and a continuation byte it cannot take", "\xe0\x80", {0xE0, 0x80}},
    {"lone continuation byte", "\xa9", {0xA9}},
    {"8-bit ST alone", "\x9c", {0x9C}},
    // A string cancelled by CAN leaves the key typed after it alone.
    {"OSC cancelled by CAN, then b",
     "\x1b]11;rgb\x18"
     "b",
     {ESC, 0x18, 'b'}},
    // Raw mouse reports whose last byte looks like a lead byte: the byte after it is a key.
    {"raw click at column 165", "\x1b[M \xc5!b", {ESC, 'b'}},
    {"raw click at row 165",
     "\x1b[M Q\xc5"
     "b",
     {ESC, 'b'}},
};

std::vector<KeySequence> all_sequences() {
    std::vector<KeySequence> all(std::begin(KEY_SEQUENCES), std::end(KEY_SEQUENCES));
    all.insert(all.end(), std::begin(KEYS_OF_BYTES), std::end(KEYS_OF_BYTES));
    return all;
}

class KeysFromBytes : public WaitingKeyboard, public ::testing::WithParamInterface<KeySequence> {};

TEST_P(KeysFromBytes, EndWhereTheKeyEnds) {
    const KeySequence& expected = GetParam();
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

INSTANTIATE_TEST_SUITE_P(Keys, KeysFromBytes, ::testing::ValuesIn(all_sequences()));

}  // namespace
