// The key reader's answer to a signal: the wait for a key's first byte hands it back, the wait
// for a sequence's rest goes on.
#include "console/keys.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string_view>
#include <thread>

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
    static void alarm_in(std::chrono::milliseconds delay) {
        const itimerval once{{0, 0}, {0, static_cast<suseconds_t>(delay.count() * 1000)}};
        setitimer(ITIMER_REAL, &once, nullptr);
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

TEST_F(WaitingKeyboard, SignalBeforeTheFirstByteIsHandedBack) {
    alarm_in(std::chrono::milliseconds(50));
    EXPECT_EQ(key_or_interruption(), KEY_INTERRUPTED);
    type("b");
    EXPECT_EQ(key_or_interruption(), 'b');
}

TEST_F(WaitingKeyboard, NextKeyWaitsOnThroughASignal) {
    alarm_in(std::chrono::milliseconds(50));
    std::thread typist = type_later("q", std::chrono::milliseconds(200));
    EXPECT_EQ(next_key(), 'q');
    typist.join();
}

TEST_F(WaitingKeyboard, SignalWhileASequenceIsCompletedLeavesItOneKey) {
    type("\x1b[");
    std::thread typist = type_later("1;5B", std::chrono::milliseconds(200));
    alarm_in(std::chrono::milliseconds(50));
    EXPECT_EQ(key_or_interruption(), KEY_ESCAPE);
    typist.join();
    EXPECT_EQ(queued(), 0);
}

}  // namespace
