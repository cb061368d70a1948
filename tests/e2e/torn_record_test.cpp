// A stop whose handler runs while the main flow is reading the handlers' record, between the
// stop's signal and its number: the record is read again, and the stop is taken. No system call
// lies between those two loads, so nothing from outside can aim a signal there; a debugger's
// watchpoint on the stop's signal can. It stops the program just after the main flow has loaded
// it, and the debugger delivers the stop there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "advisor_run.h"

namespace {

std::string contents(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// gdb attached to the program, with its commands run one after the other and its output in a
// file of its own; killed at the end if it has not finished.
class Debugger {
  public:
    explicit Debugger(pid_t program) {
        char pattern[] = "/tmp/advisor-gdb-XXXXXX";
        const int out = mkstemp(pattern);
        if (out < 0) {
            return;
        }
        log_ = pattern;
        const std::string attach = std::to_string(program);
        pid_ = fork();
        if (pid_ == 0) {
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            // The first access after `armed` is the main flow's load of the stop's signal in
            // the record; the second, the handler's store of it, once the stop is delivered.
            execlp("gdb", "gdb", "-nx", "-batch", "-p", attach.c_str(), "-ex",
                   "awatch '(anonymous namespace)::stop_signal'", "-ex", "echo armed\\n", "-ex",
                   "continue", "-ex", "signal SIGTSTP", "-ex", "delete", "-ex", "detach",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out);
    }
    ~Debugger() {
        if (pid_ > 0 && !finished()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (!log_.empty()) {
            unlink(log_.c_str());
        }
    }
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;

    std::string log() const {
        return contents(log_);
    }
    bool finished() {
        if (pid_ > 0 && waitpid(pid_, &status_, WNOHANG) == pid_) {
            pid_ = -1;
        }
        return pid_ < 0;
    }
    bool succeeded() const {
        return pid_ < 0 && WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
    }

  private:
    std::string log_;
    pid_t pid_ = -1;
    int status_ = 0;
};

bool has_gdb() {
    return std::system("gdb --version >/dev/null 2>&1") == 0;
}

TEST(RecordReadWhole, AStopThatLandsWhileTheRecordIsReadIsTaken) {
    if (PROGRAM != ADVISOR_EXECUTABLE) {
        GTEST_SKIP() << "the watchpoint needs this build's own program, with its symbols";
    }
    if (!has_gdb()) {
        GTEST_SKIP() << "no gdb to aim the stop with";
    }
    PtySession::Options options;
    options.as_shell_job = true;
    Dialogue d(options);
    PtySession& session = *d.session;
    {
        Debugger gdb(session.pid());
        const auto armed = [&] { return gdb.log().find("armed") != std::string::npos; };
        ASSERT_TRUE(session.wait_until([&] { return armed() || gdb.finished(); }));
        if (!armed() && gdb.log().find("ptrace: Operation not permitted") != std::string::npos) {
            GTEST_SKIP() << "the system lets no debugger attach to the program";
        }
        ASSERT_TRUE(armed()) << gdb.log();
        // A resize wakes the event loop, which reads the record.
        session.signal(SIGWINCH);
        ASSERT_TRUE(session.wait_until([&] { return gdb.finished(); }))
            << "the watchpoint was never reached:\n"
            << gdb.log();
        EXPECT_TRUE(gdb.succeeded()) << gdb.log();
        // A read of the stop's signal stopped the program, not a store of it.
        ASSERT_NE(gdb.log().find("Value = "), std::string::npos)
            << "the stop was not delivered while the record was read:\n"
            << gdb.log();
    }
    ASSERT_TRUE(session.wait_for_stops(1)) << "the stop was lost";
    ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(GIVEN_BACK); }));
    session.continue_job();
    ASSERT_TRUE(session.wait_until([&] { return session.raw().ends_with(menu_bytes()); }));
    ASSERT_TRUE(session.wait_until_waiting_for_input());
    session.send("q");
    EXPECT_TRUE(ended_normally(session.wait_for_exit()));
}

}  // namespace
