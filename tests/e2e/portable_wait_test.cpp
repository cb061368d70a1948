// Where poll() cannot wait on a terminal (it answers POLLNVAL at once), the program waits in
// select() instead: a lone Esc is still one key and a keyboard left non-blocking is still
// waited on, not spun on. A stand-in poll() with that answer is loaded into the program.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "advisor_run.h"

namespace {

class PollBlindToTerminals : public ::testing::Test {
  protected:
    void SetUp() override {
        if (PROGRAM != ADVISOR_EXECUTABLE) {
            GTEST_SKIP() << "the stand-in poll() reaches only this build's own program";
        }
        const char* wrapper = std::getenv("ADVISOR_WRAPPER");
        saved_wrapper_ = wrapper != nullptr ? wrapper : "";
        // A sanitizer runtime insists on coming first among the loaded libraries; it need not.
        setenv("ADVISOR_WRAPPER",
               "env ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD=" TERMINAL_BLIND_POLL, 1);
    }
    void TearDown() override {
        setenv("ADVISOR_WRAPPER", saved_wrapper_.c_str(), 1);
    }

  private:
    std::string saved_wrapper_;
};

TEST_F(PollBlindToTerminals, SequencesAndALoneEscAreOneKeyEach) {
    Dialogue d;
    for (const char* key : {"\x1b", "\x1b[B", "\x1b[15~", "\x1bOQ"}) {
        ASSERT_TRUE(d.answer(key, "")) << ::testing::PrintToString(key);
        // The key after it is not swallowed as the rest of a sequence.
        ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
        ASSERT_TRUE(d.answer(key, menu_bytes()));
    }
    ASSERT_TRUE(d.answer("e", PANEL_COLOURS + CLEAR_PANEL + ASK_TEMPERATURE));
    ASSERT_TRUE(d.answer("8\x1b", "8"));
    ASSERT_TRUE(d.answer("5\r", "5\r\n" + CLEAR_PANEL + ASK_HUMIDITY));
}

TEST_F(PollBlindToTerminals, AKeyWhoseBytesComeApartIsStillOneKey) {
    // As a slow link delivers Down: ESC, then [ some tens of milliseconds later, then B well
    // after. Each gap is waited for in select(), with its own timeout.
    Dialogue d;
    d.session->send("\x1b");
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    d.session->send("[");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(d.answer("B", "")) << "taken as more than one key";
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
}

TEST_F(PollBlindToTerminals, KeyboardLeftNonBlockingIsWaitedOnInSelect) {
    PtySession::Options options;
    options.nonblocking_keyboard = true;
    Dialogue d(options);
    EXPECT_TRUE(d.session->waiting_in_select()) << "waiting in " << d.session->current_syscall();
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
    ASSERT_TRUE(d.answer("\x1b", menu_bytes()));
    EXPECT_TRUE(d.session->waiting_in_select()) << "waiting in " << d.session->current_syscall();
    d.session->send("q");
    EXPECT_TRUE(ended_normally(d.session->wait_for_exit()));
    EXPECT_NE(d.session->terminal_file_flags() & O_NONBLOCK, 0);
}

TEST_F(PollBlindToTerminals, AScreenThatFallsBehindIsWaitedOnInSelect) {
    // A keyboard left non-blocking shares its flag with the screen: a full screen answers
    // EAGAIN, and the program waits in select() until it takes more.
    PtySession::Options options;
    options.nonblocking_keyboard = true;
    auto session = start_at_menu(options);
    ASSERT_TRUE(waits_for_a_screen_that_falls_behind(*session,
                                                     [&] { return session->waiting_in_select(); }));
    EXPECT_TRUE(session->waiting_in_select()) << "waiting in " << session->current_syscall();
    session->send("q");
    EXPECT_TRUE(ended_normally(session->wait_for_exit()));
}

// A stop and fg, and a resize, at the menu: each painted anew at once, before any key, and the
// next key waited for in select() again.
TEST_F(PollBlindToTerminals, AStopOrAResizeAtTheMenuIsPaintedAnewBeforeAnyKey) {
    PtySession::Options options;
    options.as_shell_job = true;
    Dialogue d(options);
    PtySession& session = *d.session;
    ASSERT_TRUE(session.waiting_in_select()) << "waiting in " << session.current_syscall();
    const std::string at_menu = session.raw();
    session.signal(SIGTSTP);
    ASSERT_TRUE(session.wait_for_stops(1)) << "the stop was not taken";
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == at_menu + GIVEN_BACK; }));
    session.continue_job();
    ASSERT_TRUE(session.wait_until([&] {
        return session.raw() == at_menu + GIVEN_BACK + menu_bytes();
    })) << "after fg it wrote "
        << ::testing::PrintToString(session.raw().substr(at_menu.size() + GIVEN_BACK.size()));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_TRUE(session.waiting_in_select()) << "waiting in " << session.current_syscall();
    for (const auto& [rows, columns] : {std::pair{30, 100}, std::pair{24, 80}}) {
        const std::string expected = session.raw() + menu_bytes();
        session.resize(rows, columns);
        ASSERT_TRUE(session.wait_until([&] { return session.raw() == expected; }))
            << "not painted anew after a resize to " << rows << " rows";
        ASSERT_TRUE(session.wait_until_waiting_for_input());
        EXPECT_TRUE(session.waiting_in_select()) << "waiting in " << session.current_syscall();
    }
    ASSERT_TRUE(d.answer("b", painted(INFORMATION)));
}

// A resize whose handler runs just before the key wait's select() begins, so that it cannot cut
// that wait short: the wait must still end, and the menu be painted anew with no key pressed.
TEST_F(PollBlindToTerminals, AResizeJustBeforeTheKeyWaitIsPaintedAnewBeforeAnyKey) {
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    const FailingCalls failing("select:SIGWINCH:1:before", /*blind_poll=*/true);
    PtySession session(PROGRAM, PICTURES);
    const std::string expected = painted(TITLE) + menu_bytes() + menu_bytes();
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == expected; }))
        << "it wrote " << session.raw().size() << " bytes of the " << expected.size()
        << " of the menu painted twice; applied: " << failing.log();
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    EXPECT_TRUE(session.waiting_in_select()) << "waiting in " << session.current_syscall();
    EXPECT_TRUE(failing.first_applied()) << "no select() was made";
}

// Every free descriptor from 3 to `last` open on the null device and left open across exec, as
// a program started by one that holds over a thousand files gets them; closed again at the end.
class InheritedFiles {
  public:
    explicit InheritedFiles(int last) {
        rlimit limit{};
        getrlimit(RLIMIT_NOFILE, &limit);
        const auto wanted = static_cast<rlim_t>(last) + 64;
        if (limit.rlim_cur < wanted && limit.rlim_max >= wanted) {
            limit.rlim_cur = wanted;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        const int null = open("/dev/null", O_RDONLY);
        if (null < 0) {
            return;
        }
        files_.push_back(null);
        complete_ = true;
        for (int file = 3; file <= last; ++file) {
            if (fcntl(file, F_GETFD) != -1) {
                continue;
            }
            if (dup2(null, file) != file) {
                complete_ = false;
                break;
            }
            files_.push_back(file);
        }
    }
    ~InheritedFiles() {
        close_all();
    }
    InheritedFiles(const InheritedFiles&) = delete;
    InheritedFiles& operator=(const InheritedFiles&) = delete;

    // Every one of them is open: the limit on open files let it.
    bool complete() const {
        return complete_;
    }

    void close_all() {
        for (const int file : files_) {
            close(file);
        }
        files_.clear();
    }

  private:
    std::vector<int> files_;
    bool complete_ = false;
};

// A pipe among the program's descriptors at FD_SETSIZE or above: its wake-up pipe, when every
// lower one was taken at its start.
bool has_pipe_past_the_set(pid_t pid) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        struct stat file {};
        if (std::stoi(entry.path().filename().string()) >= FD_SETSIZE &&
            stat(entry.path().c_str(), &file) == 0 && S_ISFIFO(file.st_mode)) {
            return true;
        }
    }
    return false;
}

// Started with over a thousand files open, the program's wake-up pipe is past what select() can
// watch: the wait says it cannot wait, and the keys are read in the read itself, rather than
// marking a descriptor past the end of select()'s set.
TEST_F(PollBlindToTerminals, StartedWithOverAThousandFilesOpenTheKeysAreReadInTheReadItself) {
    InheritedFiles files(FD_SETSIZE);
    if (!files.complete()) {
        GTEST_SKIP() << "the limit on open files is below " << FD_SETSIZE;
    }
    PtySession session(PROGRAM, PICTURES);
    files.close_all();
    const std::string reading_keys = std::to_string(SYS_read) + " 0x0";
    const auto reads = [&](const std::string& expected) {
        return session.wait_until(
            [&] { return session.raw() == expected && session.current_syscall() == reading_keys; });
    };
    std::string expected = painted(TITLE) + menu_bytes();
    ASSERT_TRUE(reads(expected)) << "not reading the keyboard with the menu painted: "
                                 << session.current_syscall() << "\n"
                                 << session.screen().contents();
    ASSERT_TRUE(has_pipe_past_the_set(session.pid()))
        << "no wake-up pipe at descriptor " << FD_SETSIZE << " or above";
    session.send("b");
    expected += painted(INFORMATION);
    ASSERT_TRUE(reads(expected)) << "no information screen";
    session.send(" ");
    expected += menu_bytes();
    ASSERT_TRUE(reads(expected)) << "not back at the menu";
    session.send("q");
    EXPECT_TRUE(ended_normally(session.wait_for_exit()));
    EXPECT_TRUE(session.raw().ends_with(painted(FAREWELL) + FAREWELL_END));
}

// Where neither poll() nor select() can wait, the pauses of the title and the farewell still
// last their length (2 s and 3 s), on the clock alone, and are not spun through: each costs
// under a tenth of its length in processor time. The keys are then waited for in the read
// itself.
TEST(NoWaitAtAll, ThePausesLastTheirLengthAndSpendUnderATenthOfItInProcessorTime) {
    if (!FailingCalls::reachable()) {
        GTEST_SKIP() << "the failing-call module reaches only this build's own program";
    }
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    // What the test's own looks at the output may add to a pause, and take from it.
    constexpr milliseconds SLACK{100};
    const FailingCalls failing("poll:EIO:1:always,select:EIO:1:always");
    const auto cpu_before = children_cpu_time();
    PtySession session(PROGRAM, PICTURES);
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == painted(TITLE); }));
    const auto title_shown = Clock::now();
    const milliseconds at_title = cpu_time(session.pid());
    ASSERT_TRUE(session.wait_until([&] { return session.raw() == painted(TITLE) + menu_bytes(); }));
    const auto title_lasted = Clock::now() - title_shown;
    EXPECT_GE(title_lasted, std::chrono::seconds(2) - SLACK) << "the title's pause was cut short";
    EXPECT_LT(title_lasted, std::chrono::seconds(3)) << "the title's pause went on";
    const std::string reading_keys = std::to_string(SYS_read) + " 0x0";
    ASSERT_TRUE(session.wait_until([&] { return session.current_syscall() == reading_keys; }))
        << "not reading the keyboard with the menu painted: " << session.current_syscall();
    const milliseconds at_menu = cpu_time(session.pid());
    EXPECT_LT(at_menu - at_title, milliseconds(200)) << "the title's pause spun";
    EXPECT_TRUE(failing.first_applied()) << "no wait was made";
    const std::string at_menu_bytes = session.raw();
    session.send("q");
    ASSERT_TRUE(
        session.wait_until([&] { return session.raw() == at_menu_bytes + painted(FAREWELL); }));
    const auto farewell_shown = Clock::now();
    const auto status = session.wait_for_exit();
    const auto farewell_lasted = Clock::now() - farewell_shown;
    EXPECT_TRUE(ended_normally(status));
    EXPECT_TRUE(session.raw().ends_with(painted(FAREWELL) + FAREWELL_END));
    EXPECT_GE(farewell_lasted, std::chrono::seconds(3) - SLACK)
        << "the farewell's pause was cut short";
    EXPECT_LT(farewell_lasted, std::chrono::seconds(4)) << "the farewell's pause went on";
    const auto farewell =
        std::chrono::duration_cast<milliseconds>(children_cpu_time() - cpu_before) - at_menu;
    EXPECT_LT(farewell, milliseconds(300)) << "the farewell's pause spun";
}

}  // namespace
