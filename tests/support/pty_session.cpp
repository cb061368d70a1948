#include "pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include "stream_check.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

[[noreturn]] void fail(const char* what) {
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// A new pipe, closed on exec: the program gets only the ends dup2 gives it.
void open_pipe(int (&ends)[2]) {
    if (pipe2(ends, O_CLOEXEC) != 0) {
        fail("pipe");
    }
}

// The file made non-blocking, for a side the test reads while it waits for something else.
int set_nonblocking(int file) {
    fcntl(file, F_SETFL, fcntl(file, F_GETFL) | O_NONBLOCK);
    return file;
}

void reset_signals() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int s = 1; s < NSIG; ++s) {
        ::signal(s, SIG_DFL);
    }
}

// A process of the program's session, in a group of its own, that takes the terminal's
// foreground when it gets SIGUSR1 and then waits to be killed.
[[noreturn]] void hold_foreground(int terminal) {
    setpgid(0, 0);
    ::signal(SIGTTOU, SIG_IGN);
    sigset_t wake;
    sigemptyset(&wake);
    sigaddset(&wake, SIGUSR1);
    sigprocmask(SIG_BLOCK, &wake, nullptr);
    int signal_number = 0;
    sigwait(&wake, &signal_number);
    tcsetpgrp(terminal, getpgrp());
    for (;;) {
        pause();
    }
}

// The system calls the program waits in, by the numbers of the machine the tests run on (a
// program under an emulator shows the host's calls). 32-bit systems have the calls that take
// 64-bit times as well, and some systems have only the p- forms.
constexpr long WRITE_CALLS[] = {SYS_write};
constexpr long POLL_CALLS[] = {
#ifdef SYS_poll
    SYS_poll,
#endif
#ifdef SYS_ppoll
    SYS_ppoll,
#endif
#ifdef SYS_ppoll_time64
    SYS_ppoll_time64,
#endif
};
constexpr long SELECT_CALLS[] = {
#ifdef SYS_select
    SYS_select,
#endif
#ifdef SYS__newselect
    SYS__newselect,
#endif
#ifdef SYS_pselect6
    SYS_pselect6,
#endif
#ifdef SYS_pselect6_time64
    SYS_pselect6_time64,
#endif
};
// `call` is as current_syscall gives it: the number, then the first argument.
template <std::size_t N>
bool is_one_of(const std::string& call, const long (&numbers)[N]) {
    char* end = nullptr;
    const long number = std::strtol(call.c_str(), &end, 10);
    if (end == call.c_str() || *end != ' ') {
        return false;  // "running", or no such process
    }
    for (const long candidate : numbers) {
        if (candidate == number) {
            return true;
        }
    }
    return false;
}

// A system call the program is blocked in, from /proc/PID/syscall: its number and arguments.
struct BlockedCall {
    std::string call;  // as current_syscall gives it
    unsigned long long arguments[6] = {};
    int count = 0;
};

BlockedCall blocked_call(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    BlockedCall blocked;
    std::string number;
    file >> number;
    std::string argument;
    std::string first;
    while (blocked.count < 6 && file >> argument) {
        if (blocked.count == 0) {
            first = argument;
        }
        blocked.arguments[blocked.count++] = std::strtoull(argument.c_str(), nullptr, 16);
    }
    blocked.call = number + " " + first;
    return blocked;
}

// Every wait of the program watches its file and the pipe its signal handlers write to: a key
// wait is poll() of two descriptors without a timeout (or select() without one, where poll()
// cannot wait on a terminal), and the pause is poll() of the pipe alone, with a timeout.
// poll()'s timeout is an int; ppoll() has a pointer to one, null for none.
bool polls(const BlockedCall& blocked, unsigned long long descriptors, bool forever) {
    if (!is_one_of(blocked.call, POLL_CALLS) || blocked.count < 3 ||
        blocked.arguments[1] != descriptors) {
        return false;
    }
#ifdef SYS_poll
    if (blocked.call.starts_with(std::to_string(SYS_poll) + " ")) {
        const auto timeout = static_cast<int>(static_cast<unsigned>(blocked.arguments[2]));
        return forever ? timeout < 0 : timeout >= 0;
    }
#endif
    return forever == (blocked.arguments[2] == 0);
}

bool selects_forever(const BlockedCall& blocked) {
    return is_one_of(blocked.call, SELECT_CALLS) && blocked.count >= 5 && blocked.arguments[4] == 0;
}

bool selects_a_while(const BlockedCall& blocked) {
    return is_one_of(blocked.call, SELECT_CALLS) && blocked.count >= 5 && blocked.arguments[4] != 0;
}

// cat as a reader busy elsewhere: every few milliseconds it takes all the pipe holds at once
// and passes it on, so whatever is in the pipe is out within that time.
[[noreturn]] void pass_on_slowly() {
    static char chunk[1 << 16];
    for (;;) {
        const timespec nap{0, 5'000'000};
        nanosleep(&nap, nullptr);
        const ssize_t count = read(STDIN_FILENO, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            _exit(0);
        }
        for (ssize_t done = 0; done < count;) {
            const ssize_t written =
                write(STDOUT_FILENO, chunk + done, static_cast<std::size_t>(count - done));
            if (written < 0 && errno != EINTR) {
                _exit(1);
            }
            done += written > 0 ? written : 0;
        }
    }
}

// The child's side: signals as a login shell would leave them, no core files, then the program,
// under the command in ADVISOR_WRAPPER when that is set (an emulator, say: see CONTRIBUTING.md).
[[noreturn]] void exec_program(const std::string& program, const std::string& folder,
                               bool ignore_hangup) {
    reset_signals();
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    if (ignore_hangup) {
        ::signal(SIGHUP, SIG_IGN);
    }
    if (chdir(folder.c_str()) != 0) {
        _exit(126);
    }
    const char* wrapper = std::getenv("ADVISOR_WRAPPER");
    if (wrapper != nullptr && *wrapper != '\0') {
        // The shell splits the command into words and then becomes it: the same process.
        const std::string command = std::string("exec ") + wrapper + " \"$0\"";
        execl("/bin/sh", "sh", "-c", command.c_str(), program.c_str(), static_cast<char*>(nullptr));
    } else {
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
}

// A shell's part in job control, as the session leader: runs the program as a job in the
// terminal's foreground (piped into cat, `through_cat`) and takes the terminal back whenever the
// whole job stops, telling `report` with one byte. On SIGUSR1 it gives the terminal back and
// continues the job (fg), on SIGUSR2 it continues the job in the background (bg). With
// `job_left_in_foreground` it only tells of each stop. Ends as the program ends, by the same
// status or signal, once cat has passed on all it wrote.
[[noreturn]] void run_as_shell(const std::string& program, const std::string& folder, int terminal,
                               int report, const PtySession::Options& options) {
    reset_signals();
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    ::signal(SIGTTOU, SIG_IGN);
    sigset_t fg;
    sigemptyset(&fg);
    sigaddset(&fg, SIGUSR1);
    sigaddset(&fg, SIGUSR2);
    sigprocmask(SIG_BLOCK, &fg, nullptr);
    // A job of the shell's other than the program's, which can be given the terminal while
    // the program runs.
    if (options.with_foreground_holder) {
        const pid_t holder = fork();
        if (holder == 0) {
            hold_foreground(terminal);
        }
        setpgid(holder, holder);
        (void)!write(report, &holder, sizeof holder);
    }
    // cat in the job's process group: after the program (`| cat`) or before it (`cat |`).
    const bool with_cat = options.through_cat || options.keys_through_cat;
    int cat_pipe[2] = {-1, -1};
    if (with_cat) {
        open_pipe(cat_pipe);
    }
    const pid_t job = fork();
    if (job == 0) {
        setpgid(0, 0);
        if (!options.started_in_background) {
            tcsetpgrp(terminal, getpgrp());
        }
        if (options.through_cat) {
            dup2(cat_pipe[1], STDOUT_FILENO);
        } else if (options.keys_through_cat) {
            dup2(cat_pipe[0], STDIN_FILENO);
        }
        exec_program(program, folder, false);
    }
    setpgid(job, job);
    pid_t cat = -1;
    if (with_cat) {
        cat = fork();
        if (cat == 0) {
            setpgid(0, job);
            if (options.through_cat) {
                dup2(cat_pipe[0], STDIN_FILENO);
                dup2(terminal, STDOUT_FILENO);
            } else {
                dup2(cat_pipe[1], STDOUT_FILENO);
            }
            reset_signals();
            if (options.slow_cat) {
                // No exec closes the pipe's writing end here: kept, the end of the program's
                // output would never come.
                close(cat_pipe[1]);
                pass_on_slowly();
            }
            execl("/bin/cat", "cat", static_cast<char*>(nullptr));
            _exit(127);
        }
        setpgid(cat, job);
        close(cat_pipe[0]);
        close(cat_pipe[1]);
    }
    if (!options.started_in_background) {
        tcsetpgrp(terminal, job);
    }
    (void)!write(report, &job, sizeof job);
    bool program_stopped = false;
    bool cat_stopped = false;
    bool cat_ended = cat < 0;
    std::optional<int> program_status;
    while (!program_status || !cat_ended) {
        int status = 0;
        const pid_t member = waitpid(-job, &status, WUNTRACED | WCONTINUED);
        if (member < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        bool& stopped = member == job ? program_stopped : cat_stopped;
        if (WIFSTOPPED(status) || WIFCONTINUED(status)) {
            stopped = WIFSTOPPED(status);
            if (!program_stopped || !(cat_stopped || cat_ended)) {
                continue;
            }
            if (options.job_left_in_foreground) {
                (void)!write(report, "s", 1);
                continue;
            }
            tcsetpgrp(terminal, getpgrp());
            (void)!write(report, "s", 1);
            int signal_number = 0;
            sigwait(&fg, &signal_number);
            if (signal_number == SIGUSR1) {
                tcsetpgrp(terminal, job);
            }
            program_stopped = cat_stopped = false;
            kill(-job, SIGCONT);
            continue;
        }
        if (member == job) {
            program_status = status;
            // The cat before the program reads the terminal for good: it ends with the program.
            if (options.keys_through_cat && !cat_ended) {
                kill(cat, SIGKILL);
            }
        } else {
            cat_ended = true;
        }
    }
    const int status = program_status.value_or(0);
    if (WIFEXITED(status)) {
        _exit(WEXITSTATUS(status));
    }
    // An fg or bg asked for after the job's last stop is thrown away, not taken for its end.
    ::signal(SIGUSR1, SIG_IGN);
    ::signal(SIGUSR2, SIG_IGN);
    ::signal(WTERMSIG(status), SIG_DFL);
    sigprocmask(SIG_UNBLOCK, &fg, nullptr);
    raise(WTERMSIG(status));
    _exit(128 + WTERMSIG(status));
}

// The processor time the process has used, in nanoseconds, or -1 once it is gone: the
// scheduler's own count where the system keeps one, else the clock ticks of /proc/PID/stat.
long long run_time_nanoseconds(pid_t pid) {
    long long nanoseconds = -1;
    if (std::ifstream("/proc/" + std::to_string(pid) + "/schedstat") >> nanoseconds) {
        return nanoseconds;
    }
    const std::string stat = [&] {
        std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
        return std::string(std::istreambuf_iterator<char>(file), {});
    }();
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(name_end + 1));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) {
            ticks += std::stoll(field);  // utime and stime
        }
    }
    return ticks * (1'000'000'000 / sysconf(_SC_CLK_TCK));
}

bool is_stopped(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string number;
    std::string name;
    std::string state;
    file >> number >> name >> state;
    return state == "T";
}

// The fields in which two sets of modes differ, for a failure message.
std::string modes_difference(const termios& now, const termios& found) {
    std::ostringstream out;
    out << std::hex;
    const std::pair<const char*, std::pair<tcflag_t, tcflag_t>> flags[] = {
        {"c_iflag", {now.c_iflag, found.c_iflag}},
        {"c_oflag", {now.c_oflag, found.c_oflag}},
        {"c_cflag", {now.c_cflag, found.c_cflag}},
        {"c_lflag", {now.c_lflag, found.c_lflag}},
    };
    for (const auto& [name, values] : flags) {
        if (values.first != values.second) {
            out << name << " 0x" << values.first << " where it was 0x" << values.second << "; ";
        }
    }
    for (std::size_t i = 0; i < sizeof now.c_cc; ++i) {
        if (now.c_cc[i] != found.c_cc[i]) {
            out << "c_cc[" << std::dec << i << "] " << int{now.c_cc[i]} << " where it was "
                << int{found.c_cc[i]} << "; ";
        }
    }
    return out.str();
}

// The stream's own faults, and where the program ended by itself, what its end leaves set.
std::string stream_faults(const char* where, const std::string& bytes, const StreamRules& rules,
                          bool parse_checked, bool end_checked) {
    std::string faults;
    const StreamCheck check = check_stream(bytes, rules);
    if (parse_checked && !check.fault.empty()) {
        faults += std::string("the output to ") + where + " does not parse: " + check.fault + "\n";
    }
    if (end_checked && !check.cursor_shown) {
        faults += std::string("the end leaves the cursor hidden on ") + where + ": " +
                  bytes_around(bytes, bytes.size()) + "\n";
    }
    if (end_checked && !check.attributes_plain) {
        faults += std::string("the end leaves attributes set on ") + where + ": " +
                  bytes_around(bytes, bytes.size()) + "\n";
    }
    return faults;
}

constexpr const char* INVARIANT_NAMES[] = {"STREAM_PARSES",  "STREAM_COMPLETE", "TEXT_IS_UTF8",
                                           "MODES_RESTORED", "SCREEN_RESTORED", "NO_SPIN"};

bool wait_for_child(pid_t pid, Clock::time_point end, int& status) {
    while (Clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return true;
        }
        std::this_thread::sleep_for(milliseconds(10));
    }
    return false;
}

}  // namespace

PtySession::PtySession(const std::string& program, const std::string& folder, Options options)
    : options_(options) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
        fail("posix_openpt");
    }
    resize(options.rows, options.columns);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) {
        fail("open slave");
    }
    tcgetattr(slave_, &modes_at_start_);
    if (options.carriage_return_kept) {
        modes_at_start_.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
        tcsetattr(slave_, TCSANOW, &modes_at_start_);
    }
    if (options.carriage_return_ignored) {
        modes_at_start_.c_iflag |= IGNCR;
        tcsetattr(slave_, TCSANOW, &modes_at_start_);
    }
    set_nonblocking(master_);

    int input[2] = {-1, -1};
    if (options.input_from_pipe) {
        open_pipe(input);
        input_pipe_ = input[1];
    }
    int output[2] = {-1, -1};
    if (options.output_to_pipe) {
        open_pipe(output);
        output_pipe_ = set_nonblocking(output[0]);
    }
    int errors[2] = {-1, -1};
    if (options.errors_to_pipe) {
        open_pipe(errors);
        error_pipe_ = set_nonblocking(errors[0]);
    }
    // The holder's or the job's number comes back through a pipe: neither is our child.
    int holder_pipe[2];
    open_pipe(holder_pipe);
    pid_ = fork();
    if (pid_ < 0) {
        fail("fork");
    }
    if (pid_ == 0) {
        setsid();
        ioctl(slave_, TIOCSCTTY, 0);
        // Only the test writes the input: a copy kept by a holder or a shell would keep the
        // end of input from ever coming.
        if (input[1] >= 0) {
            close(input[1]);
        }
        dup2(options.input_from_pipe ? input[0] : slave_, STDIN_FILENO);
        dup2(options.output_to_pipe ? output[1] : slave_, STDOUT_FILENO);
        if (options.output_file != nullptr) {
            const int file = open(options.output_file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (file < 0) {
                _exit(126);
            }
            dup2(file, STDOUT_FILENO);
            close(file);
        }
        if (options.errors_to_pipe) {
            dup2(errors[1], STDERR_FILENO);
        }
        if (options.term != nullptr) {
            setenv("TERM", options.term, 1);
        } else {
            unsetenv("TERM");
        }
        if (options.nonblocking_keyboard) {
            fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
        }
        if (options.input_closed) {
            close(STDIN_FILENO);
        }
        if (options.errors_closed) {
            close(STDERR_FILENO);
        }
        if (options.as_shell_job || options.job_left_in_foreground) {
            run_as_shell(program, folder, slave_, holder_pipe[1], options);
        }
        if (options.with_foreground_holder) {
            const pid_t holder = fork();
            if (holder == 0) {
                hold_foreground(slave_);
            }
            setpgid(holder, holder);
            (void)!write(holder_pipe[1], &holder, sizeof holder);
        }
        // Standard error stays the test's, so sanitizer reports show up in the test log.
        exec_program(program, folder, options.ignore_hangup);
    }
    close(holder_pipe[1]);
    if (output[1] >= 0) {
        close(output[1]);
    }
    if (input[0] >= 0) {
        close(input[0]);
    }
    if (errors[1] >= 0) {
        close(errors[1]);
    }
    if (options.with_foreground_holder &&
        read(holder_pipe[0], &holder_, sizeof holder_) != sizeof holder_) {
        fail("read holder");
    }
    if (options.as_shell_job || options.job_left_in_foreground) {
        shell_ = pid_;
        if (read(holder_pipe[0], &pid_, sizeof pid_) != sizeof pid_) {
            fail("read job");
        }
        job_stops_ = holder_pipe[0];
        set_nonblocking(job_stops_);
    } else {
        close(holder_pipe[0]);
    }
}

void PtySession::continue_job() {
    known_waiting_ = false;
    kill(shell_, SIGUSR1);
}

void PtySession::continue_job_in_background() {
    known_waiting_ = false;
    kill(shell_, SIGUSR2);
}

bool PtySession::wait_for_stops(int count) {
    return wait_until([&] {
        char stop = 0;
        while (read(job_stops_, &stop, 1) == 1) {
            ++stops_;
        }
        return stops_ >= count;
    });
}

bool PtySession::wait_until_stopped() {
    return wait_until([&] {
        std::ifstream file("/proc/" + std::to_string(pid_) + "/stat");
        std::string number;
        std::string name;
        std::string state;
        file >> number >> name >> state;
        return state == "T";
    });
}

pid_t PtySession::foreground_group() const {
    return tcgetpgrp(master_);
}

int PtySession::terminal_file_flags() const {
    return fcntl(slave_, F_GETFL);
}

void PtySession::take_foreground() {
    known_waiting_ = false;
    kill(holder_, SIGUSR1);
    wait_until([&] { return tcgetpgrp(master_) == holder_; });
}

void PtySession::exempt(Invariant invariant, const char* reason) {
    exemptions_[static_cast<int>(invariant)] = reason;
}

std::string PtySession::invariant_faults() {
    std::string faults;
    for (int i = 0; i < static_cast<int>(Invariant::COUNT); ++i) {
        if (exemptions_[i] != nullptr) {
            std::fprintf(stderr, "[ exempt   ] %s: %s\n", INVARIANT_NAMES[i], exemptions_[i]);
        }
    }
    if (reading_stopped_) {
        resume_reading();
    }
    if (!has_exited() && master_ >= 0) {
        if (known_waiting_ && !quiet_stretch_measured_ && !exempted(Invariant::NO_SPIN)) {
            quiet_stretch(milliseconds(100));
        }
        // The end's own SIGTERM comes once the program waits, as a user's would after a look
        // at the screen, not in the middle of a paint the test left going; a test that ends it
        // there does so itself, and is checked the same.
        wait_until(
            [&] {
                return has_exited() || is_stopped(pid_) || waiting_in_poll() || waiting_in_select();
            },
            std::chrono::seconds(2));
        kill(pid_, SIGTERM);
        if (is_stopped(pid_)) {
            if (shell_ > 0 && !options_.job_left_in_foreground) {
                continue_job();
            } else {
                kill(pid_, SIGCONT);
            }
        }
        if (!wait_for_exit(std::chrono::seconds(5))) {
            faults +=
                "left running by the test, it did not end within 5 s of SIGTERM (system call " +
                current_syscall() + (is_stopped(pid_) ? ", stopped" : "") + ")\n";
        }
    }
    // What the end wrote last may still be on its way through the terminal.
    for (std::size_t taken = raw_.size() + 1; taken != raw_.size() + piped_.size();) {
        taken = raw_.size() + piped_.size();
        take_output(milliseconds(50));
    }
    const bool killed = !status_ || (WIFSIGNALED(*status_) && WTERMSIG(*status_) == SIGKILL);
    const bool restoring_modes = !exempted(Invariant::MODES_RESTORED);
    const bool restoring_screen = !exempted(Invariant::SCREEN_RESTORED);
    if (status_ && killed && (restoring_modes || restoring_screen)) {
        faults +=
            "ended by SIGKILL, which can give nothing back: a test that kills so exempts "
            "MODES_RESTORED and SCREEN_RESTORED by name\n";
    }
    // A terminal hung up under the program takes none of its last bytes, and has no modes left.
    const bool hung_up = master_ < 0;
    StreamRules rules;
    rules.complete = !killed && !hung_up && !exempted(Invariant::STREAM_COMPLETE);
    rules.malformed_text_allowed = exempted(Invariant::TEXT_IS_UTF8);
    const bool end_checked = restoring_screen && rules.complete;
    const bool parse_checked = !exempted(Invariant::STREAM_PARSES);
    faults += stream_faults("the terminal", raw_, rules, parse_checked, end_checked);
    if (options_.output_to_pipe) {
        faults += stream_faults("the pipe", piped_, rules, parse_checked, end_checked);
    }
    if (restoring_modes && !killed && !hung_up && !same_modes(modes(), modes_at_start_)) {
        faults += "the end leaves the terminal's modes changed: " +
                  modes_difference(modes(), modes_at_start_) + "\n";
    }
    if (!exempted(Invariant::NO_SPIN)) {
        faults += spin_fault_;
    }
    return faults;
}

void PtySession::quiet_stretch(milliseconds how_long) {
    quiet_stretch_measured_ = true;
    const long long before = run_time_nanoseconds(pid_);
    const auto start = Clock::now();
    while (Clock::now() < start + how_long) {
        take_output(milliseconds(20));
    }
    const long long after = run_time_nanoseconds(pid_);
    const auto stretch = std::chrono::duration_cast<milliseconds>(Clock::now() - start).count();
    const long long used = (after - before) / 1'000'000;
    // A wait costs nothing; the allowance is for a machine loaded with other tests.
    if (before >= 0 && after >= 0 && used > 20 + stretch / 20 && spin_fault_.empty()) {
        spin_fault_ = "it spins: " + std::to_string(used) + " ms of processor time over " +
                      std::to_string(stretch) + " ms of waiting for a key (now in system call " +
                      current_syscall() + ")\n";
    }
}

PtySession::~PtySession() {
    if (report_faults != nullptr) {
        std::string faults;
        try {
            faults = invariant_faults();
        } catch (const std::exception& e) {
            faults = std::string("the end's checks could not be made: ") + e.what();
        }
        if (!faults.empty()) {
            report_faults(faults);
        }
    }
    if (holder_ > 0) {
        kill(holder_, SIGKILL);
    }
    if (!status_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        if (shell_ > 0) {
            kill(shell_, SIGKILL);
        }
        int status = 0;
        waitpid(waited_child(), &status, 0);
    }
    if (output_pipe_ >= 0) {
        close(output_pipe_);
    }
    close_input();
    if (error_pipe_ >= 0) {
        close(error_pipe_);
    }
    if (job_stops_ >= 0) {
        close(job_stops_);
    }
    if (master_ >= 0) {
        close(master_);
    }
    if (slave_ >= 0) {
        close(slave_);
    }
}

void PtySession::send(std::string_view keys) {
    known_waiting_ = false;
    while (!keys.empty()) {
        const ssize_t written = write(master_, keys.data(), keys.size());
        if (written > 0) {
            keys.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno != EINTR && errno != EAGAIN) {
            fail("write to terminal");
        }
    }
}

void PtySession::write_input(std::string_view bytes) {
    known_waiting_ = false;
    while (!bytes.empty()) {
        const ssize_t written = write(input_pipe_, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written < 0 && errno != EINTR) {
            fail("write to the input pipe");
        }
    }
}

void PtySession::close_input() {
    known_waiting_ = false;
    if (input_pipe_ >= 0) {
        close(input_pipe_);
        input_pipe_ = -1;
    }
}

void PtySession::take_output(milliseconds wait) {
    take_errors();
    if (reading_stopped_) {
        std::this_thread::sleep_for(wait);
        return;
    }
    if (master_ < 0) {
        return;
    }
    pollfd watch[2] = {{master_, POLLIN, 0}, {output_pipe_, POLLIN, 0}};
    if (poll(watch, output_pipe_ >= 0 ? 2 : 1, static_cast<int>(wait.count())) <= 0) {
        return;
    }
    char chunk[4096];
    ssize_t piped = 0;
    while (output_pipe_ >= 0 && (piped = read(output_pipe_, chunk, sizeof chunk)) > 0) {
        piped_.append(chunk, static_cast<std::size_t>(piped));
    }
    for (;;) {
        const ssize_t count = read(master_, chunk, sizeof chunk);
        if (count <= 0) {
            return;
        }
        raw_.append(chunk, static_cast<std::size_t>(count));
        screen_.feed(std::string_view(chunk, static_cast<std::size_t>(count)));
    }
}

void PtySession::take_errors() {
    char chunk[4096];
    ssize_t count = 0;
    while (error_pipe_ >= 0 && (count = read(error_pipe_, chunk, sizeof chunk)) > 0) {
        errors_.append(chunk, static_cast<std::size_t>(count));
    }
}

bool PtySession::wait_until(const std::function<bool()>& condition, milliseconds deadline) {
    const auto end = Clock::now() + deadline;
    while (!condition()) {
        if (Clock::now() >= end) {
            return false;
        }
        take_output(milliseconds(20));
    }
    return true;
}

bool PtySession::wait_for_text(int row, int column, std::string_view text) {
    const int last = column + static_cast<int>(text.size()) - 1;
    return wait_until([&] { return screen_.text_at(row, column, last) == text; });
}

bool PtySession::wait_for_raw(std::string_view bytes) {
    return wait_until([&] { return raw_.find(bytes) != std::string::npos; });
}

std::string PtySession::current_syscall() const {
    return blocked_call(pid_).call;
}

bool PtySession::pending_input() const {
    int queued = 0;
    // Either end of a pipe tells what it holds.
    ioctl(input_pipe_ >= 0 ? input_pipe_ : slave_, FIONREAD, &queued);
    return queued > 0;
}

bool PtySession::wait_until_waiting_for_input(bool or_polling) {
    const bool waiting = wait_until([&] {
        if (has_exited()) {
            return true;  // it will never wait again: no use waiting for it
        }
        const BlockedCall blocked = blocked_call(pid_);
        const bool in_wait = polls(blocked, 2, true) || selects_forever(blocked) ||
                             (or_polling && (is_one_of(blocked.call, POLL_CALLS) ||
                                             is_one_of(blocked.call, SELECT_CALLS)));
        return in_wait && !pending_input();
    });
    // Whatever it wrote before it began to wait may still be on its way through the terminal.
    take_output(milliseconds(50));
    known_waiting_ = waiting && !or_polling && !has_exited();
    return waiting && !has_exited();
}

bool PtySession::wait_until_awaiting_more_input() {
    const bool waiting = wait_until([&] {
        if (has_exited()) {
            return true;
        }
        const BlockedCall blocked = blocked_call(pid_);
        return (polls(blocked, 2, false) || selects_a_while(blocked)) && !pending_input();
    });
    return waiting && !has_exited();
}

bool PtySession::wait_until_sleeping() {
    return wait_until([&] { return !has_exited() && polls(blocked_call(pid_), 1, false); });
}

long long PtySession::input_bytes_read() const {
    std::ifstream file("/proc/" + std::to_string(pid_) + "/io");
    std::string key;
    long long value = 0;
    while (file >> key >> value) {
        if (key == "rchar:") {
            return value;
        }
    }
    return -1;
}

bool PtySession::wait_until_consumed(long long before, std::size_t count) {
    const auto wanted = before + static_cast<long long>(count);
    return wait_until([&] { return input_bytes_read() >= wanted; }) &&
           wait_until_waiting_for_input();
}

void PtySession::settle(milliseconds how_long) {
    if (known_waiting_ && !exempted(Invariant::NO_SPIN) && how_long >= milliseconds(50)) {
        quiet_stretch(how_long);
        return;
    }
    const auto end = Clock::now() + how_long;
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        take_output(
            std::min(milliseconds(20), std::chrono::duration_cast<milliseconds>(end - now)));
    }
}

bool PtySession::has_exited() {
    if (status_) {
        return true;
    }
    int status = 0;
    if (waitpid(waited_child(), &status, WNOHANG) == waited_child()) {
        status_ = status;
        take_output(milliseconds(0));
        return true;
    }
    return false;
}

std::optional<int> PtySession::wait_for_exit(milliseconds deadline) {
    if (!wait_until([&] { return has_exited(); }, deadline)) {
        return std::nullopt;
    }
    // Output written just before the end may still be on its way.
    take_output(milliseconds(50));
    return status_;
}

void PtySession::signal(int signal_number) {
    known_waiting_ = false;
    kill(pid_, signal_number);
}

void PtySession::hang_up() {
    known_waiting_ = false;
    close(master_);
    master_ = -1;
    // With our own copy of the slave open the terminal would not hang up.
    close(slave_);
    slave_ = -1;
}

termios PtySession::modes() const {
    termios modes{};
    tcgetattr(slave_, &modes);
    return modes;
}

void PtySession::resize(int rows, int columns) {
    known_waiting_ = false;
    if (rows > 0 && columns > 0) {
        screen_.resize(rows, columns);  // a size nobody gave leaves the emulator at 80x24
    }
    const winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0,
                       0};
    ioctl(master_, TIOCSWINSZ, &size);
}

int PtySession::pause_left_milliseconds() const {
    const BlockedCall blocked = blocked_call(pid_);
    if (!polls(blocked, 1, false)) {
        return -1;
    }
#ifdef SYS_poll
    if (blocked.call.starts_with(std::to_string(SYS_poll) + " ")) {
        return static_cast<int>(static_cast<unsigned>(blocked.arguments[2]));
    }
#endif
    return 0;  // ppoll's timeout is in the program's memory
}

int PtySession::bytes_in_pipe_to_cat() const {
    // The pipe opened anew from the program's side, only to ask what it holds.
    const std::string path =
        "/proc/" + std::to_string(pid_) + "/fd/" + std::to_string(STDOUT_FILENO);
    const int pipe_end = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipe_end < 0) {
        return 0;
    }
    int queued = 0;
    ioctl(pipe_end, FIONREAD, &queued);
    close(pipe_end);
    return queued;
}

bool PtySession::waiting_in_select() const {
    return is_one_of(current_syscall(), SELECT_CALLS);
}

bool PtySession::waiting_in_poll() const {
    return is_one_of(current_syscall(), POLL_CALLS);
}

bool PtySession::writing_output() const {
    const std::string call = current_syscall();
    return is_one_of(call, WRITE_CALLS) && call.ends_with(" 0x1");
}

void PtySession::set_modes(const termios& modes) {
    known_waiting_ = false;
    tcsetattr(slave_, TCSANOW, &modes);
}

bool PtySession::blocked_writing(int file) const {
    char expected[32];
    std::snprintf(expected, sizeof expected, "%ld 0x%x", static_cast<long>(SYS_write), file);
    return current_syscall() == expected;
}

void PtySession::stop_reading() {
    known_waiting_ = false;
    reading_stopped_ = true;
}

void PtySession::resume_reading() {
    known_waiting_ = false;
    reading_stopped_ = false;
}

bool same_modes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

PipeRun run_with_pipes(const std::string& program, const std::string& folder,
                       std::string_view input, std::chrono::seconds deadline, bool output_closed) {
    int to_program[2];
    int from_program[2];
    if (pipe2(to_program, O_CLOEXEC) != 0 || pipe2(from_program, O_CLOEXEC) != 0) {
        fail("pipe");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork");
    }
    if (pid == 0) {
        setsid();  // no controlling terminal: nothing for it to find but the pipes
        dup2(to_program[0], STDIN_FILENO);
        dup2(from_program[1], STDOUT_FILENO);
        exec_program(program, folder, false);
    }
    close(to_program[0]);
    close(from_program[1]);
    if (output_closed) {
        close(from_program[0]);
    }
    // The input is small enough for the pipe's buffer.
    if (!input.empty() && write(to_program[1], input.data(), input.size()) < 0) {
        fail("write input");
    }
    close(to_program[1]);

    PipeRun run;
    const auto end = Clock::now() + deadline;
    bool output_ended = output_closed;
    char chunk[4096];
    while (!output_ended) {
        const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
        pollfd watch{from_program[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&watch, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        const ssize_t count = read(from_program[0], chunk, sizeof chunk);
        if (count <= 0) {
            output_ended = true;
        } else {
            run.output.append(chunk, static_cast<std::size_t>(count));
        }
    }
    if (!output_closed) {
        close(from_program[0]);
    }
    run.ended_in_time = output_ended && wait_for_child(pid, end, run.status);
    if (!run.ended_in_time) {
        kill(pid, SIGKILL);
        waitpid(pid, &run.status, 0);
    }
    if (PtySession::report_faults != nullptr) {
        StreamRules rules;
        rules.complete = run.ended_in_time;
        const std::string faults =
            stream_faults("the pipe", run.output, rules, true, rules.complete);
        if (!faults.empty()) {
            PtySession::report_faults(faults);
        }
    }
    return run;
}
