#include "advisor_run.h"

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "captured_io.h"

// Every session's end reports what the invariants of every run found (see PtySession) as a
// failure of the test that ran it.
static const bool INVARIANTS_REPORTED = [] {
    PtySession::report_faults = [](const std::string& faults) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        ADD_FAILURE() << "the invariants of every run do not hold in "
                      << (test != nullptr
                              ? std::string(test->test_suite_name()) + "." + test->name()
                              : std::string("a session outside any test"))
                      << ":\n"
                      << faults;
    };
    return true;
}();

std::string picture_file(const std::string& name) {
    std::string bytes = read_file(PICTURES + "/" + name);
    // The terminal puts a carriage return before each line feed itself, so one kept from the file
    // would be doubled in the expected bytes.
    std::erase(bytes, '\r');
    return bytes;
}

std::string painted(const std::string& name) {
    return "\x1b[0m" + as_delivered(picture_file(name));
}

std::string menu_bytes() {
    return painted(MENU) + PANEL_COLOURS + SELECT_OPTION;
}

std::string picture_screen(const std::string& name) {
    return rendered_contents(picture_file(name));
}

::testing::AssertionResult shows_picture(const TerminalScreen& screen, const std::string& name,
                                         std::initializer_list<int> rows_written_over) {
    const std::string expected = picture_screen(name);
    // Rows count from 1, which leaves 0 free to mean that no row differs.
    const int row = first_differing_row(
        screen, expected,
        std::span<const int>(rows_written_over.begin(), rows_written_over.size()));
    if (row != 0) {
        return ::testing::AssertionFailure()
               << name << " differs at row " << row << ", which shows \"" << screen.row_text(row)
               << "\"\nexpected:\n"
               << expected << "shown:\n"
               << screen.contents();
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult in_panel_colours(const TerminalScreen& screen, int row, int column,
                                            const std::string& text) {
    // The last column is inclusive: 20 characters from column 13 end at column 32.
    const int last = column + static_cast<int>(text.size()) - 1;
    if (screen.text_at(row, column, last) != text) {
        return ::testing::AssertionFailure()
               << "row " << row << " shows \"" << screen.text_at(row, column, last) << '"';
    }
    for (int c = column; c <= last; ++c) {
        const TerminalScreen::Cell cell = screen.cell(row, c);
        // Colours 3 and 1 are the last digits of the codes 33 and 41 in PANEL_COLOURS.
        if (!cell.bold || cell.foreground != 3 || cell.background != 1) {
            return ::testing::AssertionFailure()
                   << "cell " << row << "," << c << " is not bold yellow on red (bold " << cell.bold
                   << ", colours " << cell.foreground << " on " << cell.background << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

PictureFolder::PictureFolder(std::initializer_list<const char*> pictures) {
    // mkdtemp writes the name it chose over the X's, so this has to be a writable array and is
    // copied to path_ only afterwards.
    char pattern[] = "/tmp/advisor-e2e-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
    for (const char* picture : pictures) {
        const std::string target = PICTURES + "/" + picture;
        if (symlink(target.c_str(), (path_ + "/" + picture).c_str()) != 0) {
            throw std::runtime_error("symlink failed");
        }
    }
}

PictureFolder::~PictureFolder() {
    // The entries made by the constructor are links, and rm removes a link without following it,
    // so the real pictures stay.
    std::system(("rm -rf '" + path_ + "'").c_str());
}

void PictureFolder::replace(const char* picture, Replacement replacement) {
    const std::string path = path_ + "/" + picture;
    // The name must be free first: mkdir, mkfifo and symlink all fail on a path that exists. Only
    // the link goes, not the picture behind it.
    unlink(path.c_str());
    int made = 0;
    switch (replacement) {
        case Replacement::FOLDER:
            made = mkdir(path.c_str(), 0755);
            break;
        case Replacement::FIFO:
            made = mkfifo(path.c_str(), 0644);
            break;
        case Replacement::ENDLESS_DEVICE:
            made = symlink("/dev/zero", path.c_str());
            break;
    }
    if (made != 0) {
        throw std::runtime_error("cannot replace " + path);
    }
}

FailingCalls::FailingCalls(const std::string& rules, bool blind_poll) {
    char pattern[] = "/tmp/advisor-failing-XXXXXX";
    const int file = mkstemp(pattern);
    if (file < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    // Only the name is needed from here on. The file stays, empty, so log() has something to read
    // even when no rule is ever applied.
    close(file);
    log_path_ = pattern;
    const char* wrapper = std::getenv("ADVISOR_WRAPPER");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    saved_wrapper_ = wrapper != nullptr ? wrapper : "";
    // A sanitizer runtime insists on coming first among the loaded libraries; it need not.
    std::string preload = FAILING_CALL;
    if (blind_poll) {
        // LD_PRELOAD takes several libraries separated by colons.
        preload += std::string(":") + TERMINAL_BLIND_POLL;
    }
    const std::string command = "env ASAN_OPTIONS=verify_asan_link_order=0 COMFORT_FAIL=" + rules +
                                " COMFORT_FAIL_LOG=" + log_path_ + " LD_PRELOAD=" + preload;
    // Replaces a wrapper that was already set rather than adding to it. The destructor puts back
    // what was found, so nested objects must end in reverse order.
    setenv("ADVISOR_WRAPPER", command.c_str(), 1);
}

FailingCalls::~FailingCalls() {
    setenv("ADVISOR_WRAPPER", saved_wrapper_.c_str(), 1);
    unlink(log_path_.c_str());
}

bool FailingCalls::reachable() {
    return PROGRAM == ADVISOR_EXECUTABLE;
}

std::string FailingCalls::log() const {
    return read_file(log_path_);
}

std::optional<std::chrono::steady_clock::time_point> FailingCalls::first_applied() const {
    std::istringstream lines(log());
    std::string call;
    std::string nth;
    std::string what;
    long long microseconds = 0;
    // Reads just the first line: "read@tty 3 EIO 81234567890" gives the call, its number, the
    // error and the microseconds. An empty log fails at the first word and yields nothing.
    if (!(lines >> call >> nth >> what >> microseconds)) {
        return std::nullopt;
    }
    // The steady clock is the monotonic clock the module reads.
    return std::chrono::steady_clock::time_point(std::chrono::microseconds(microseconds));
}

std::string many_screens() {
    std::string keys;
    for (int i = 0; i < 40; ++i) {
        keys += "bx";
    }
    return keys;
}

::testing::AssertionResult waits_for_a_screen_that_falls_behind(
    PtySession& session, const std::function<bool()>& waiting_for_the_screen) {
    // Reading stops before the keys go out; otherwise the session would keep draining the output
    // and the program might never have to wait for the screen.
    session.stop_reading();
    session.send(many_screens());
    // Waiting with keys still unread: a wait for the screen to take more, not for a key.
    if (!session.wait_until([&] { return waiting_for_the_screen() && session.pending_input(); })) {
        return ::testing::AssertionFailure()
               << (session.has_exited()
                       ? "a full screen was taken for lost output"
                       : "not waiting for the screen: " + session.current_syscall());
    }
    session.resume_reading();
    // Each pair of keys ends in this same tail, so the tail alone could match after an early pair.
    // Requiring that no input is pending makes it the last one.
    if (!session.wait_until([&] {
            return session.raw().ends_with(painted(INFORMATION) + menu_bytes()) &&
                   !session.pending_input() && !session.has_exited();
        }) ||
        !session.wait_until_waiting_for_input()) {
        return ::testing::AssertionFailure() << "it did not catch up with the keys";
    }
    return ::testing::AssertionSuccess();
}

std::unique_ptr<PtySession> start_at_menu(PtySession::Options options) {
    auto session = std::make_unique<PtySession>(PROGRAM, PICTURES, options);
    // Compared as a whole, not by its end, so anything written before the title or between the
    // pictures fails too.
    const std::string expected = painted(TITLE) + menu_bytes();
    EXPECT_TRUE(session->wait_until([&] { return session->raw() == expected; }))
        << "the menu did not come:\n"
        << session->screen().contents();
    EXPECT_TRUE(session->wait_until_waiting_for_input());
    return session;
}

std::string last_attributes(const std::string& bytes) {
    std::string last;
    // Only sequences of digits and semicolons closed by 'm' count: ESC [2J ends in another letter,
    // and ESC [?25h stops the scan at '?'. Attributes are not added up, so PANEL_COLOURS gives
    // just ESC [41m.
    for (auto at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
        auto end = at + 2;
        while (end < bytes.size() &&
               (std::isdigit(static_cast<unsigned char>(bytes[end])) != 0 || bytes[end] == ';')) {
            ++end;
        }
        if (end < bytes.size() && bytes[end] == 'm') {
            last = bytes.substr(at, end + 1 - at);
        }
    }
    return last == "\x1b[m" ? "\x1b[0m" : last;
}

// The name in /proc/PID/stat is in parentheses and may hold blanks: the fields come after the
// last ')'.
static std::vector<std::string> stat_fields(pid_t pid) {
    const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    std::vector<std::string> fields;
    const auto name_end = stat.rfind(')');
    // Without a ')' there is no stat line to split, and callers take the empty result as a process
    // that is gone.
    if (name_end == std::string::npos) {
        return fields;
    }
    std::istringstream rest(stat.substr(name_end + 1));
    for (std::string field; rest >> field;) {
        fields.push_back(field);
    }
    return fields;
}

char process_state(pid_t pid) {
    const std::vector<std::string> fields = stat_fields(pid);
    return fields.empty() || fields[0].empty() ? '?' : fields[0][0];
}

std::chrono::milliseconds cpu_time(pid_t pid) {
    // utime and stime, fields 14 and 15 of the whole line, in clock ticks.
    const std::vector<std::string> fields = stat_fields(pid);
    // The list starts at field 3, the state, so field n sits at index n - 3: 14 and 15 are at 11
    // and 12, and 13 entries are needed.
    if (fields.size() < 13) {
        return std::chrono::milliseconds(0);
    }
    const long long ticks = std::stoll(fields[11]) + std::stoll(fields[12]);
    // Multiplying first keeps the fraction of a second that integer division would drop: 7 ticks
    // at 100 a second give 70 ms.
    return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

std::chrono::microseconds children_cpu_time() {
    rusage usage{};
    // Counts children that have ended and been waited for, added up over the whole test process;
    // the cost of one run is the difference between two calls.
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto total = [](const timeval& t) {
        return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
    };
    return total(usage.ru_utime) + total(usage.ru_stime);
}

::testing::AssertionResult exited_with(const std::optional<int>& status, int code) {
    if (!status) {
        return ::testing::AssertionFailure() << "the program did not end";
    }
    // Checked before the exit status, which has a meaning only for a process that exited by
    // itself.
    if (WIFSIGNALED(*status)) {
        return ::testing::AssertionFailure() << "killed by signal " << WTERMSIG(*status);
    }
    if (!WIFEXITED(*status) || WEXITSTATUS(*status) != code) {
        return ::testing::AssertionFailure() << "exit status " << WEXITSTATUS(*status);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult cleared_with_the_cursor_home(const TerminalScreen& screen) {
    if (screen.contents().find_first_not_of(" \n") != std::string::npos) {
        return ::testing::AssertionFailure() << "not cleared:\n" << screen.contents();
    }
    if (screen.cursor_row() != 1 || screen.cursor_column() != 1) {
        return ::testing::AssertionFailure()
               << "the cursor at " << screen.cursor_row() << ";" << screen.cursor_column();
    }
    if (!screen.cursor_visible()) {
        return ::testing::AssertionFailure() << "the cursor hidden";
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ended_normally(const std::optional<int>& status) {
    return exited_with(status, 0);
}

::testing::AssertionResult killed_by(const std::optional<int>& status, int signal_number) {
    if (!status) {
        return ::testing::AssertionFailure() << "the program did not end";
    }
    if (!WIFSIGNALED(*status) || WTERMSIG(*status) != signal_number) {
        return ::testing::AssertionFailure() << "wait status " << *status;
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Dialogue::answer(const std::string& keys, const std::string& bytes) {
    const std::string expected = session->raw() + bytes;
    // Taken before the keys are sent, or keys read straight away would be missing from the count
    // waited for below.
    const long long read_before = session->input_bytes_read();
    session->send(keys);
    // The output is compared again after the keys are consumed, since the program may match the
    // expected bytes for a moment and then write more.
    if (!session->wait_until([&] { return session->raw() == expected; }) ||
        !session->wait_until_consumed(read_before, keys.size()) || session->raw() != expected) {
        // The difference of the two sizes is the output's length before the keys, so only what
        // came since is printed. The minimum keeps substr from throwing if the output is shorter
        // than that.
        return ::testing::AssertionFailure()
               << "after " << ::testing::PrintToString(keys) << " expected more:\n"
               << ::testing::PrintToString(bytes) << "\ngot more:\n"
               << ::testing::PrintToString(session->raw().substr(
                      std::min(session->raw().size(), expected.size() - bytes.size())));
    }
    return ::testing::AssertionSuccess();
}

ShellScript::ShellScript(const std::string& body) {
    char pattern[] = "/tmp/advisor-shell-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    scratch_ = pattern;
    const char* wrapper = std::getenv("ADVISOR_WRAPPER");
    const std::string words = wrapper != nullptr ? wrapper : "";
    const std::string path = scratch_ + "/script";
    std::ofstream(path) << "#!/bin/bash\nSCRATCH='" << scratch_ << "'\nADVISOR=(" << words << " '"
                        << PROGRAM << "')\n"
                        << body << '\n';
    chmod(path.c_str(), 0755);
}

ShellScript::~ShellScript() {
    std::system(("rm -rf '" + scratch_ + "'").c_str());
}

std::unique_ptr<PtySession> ShellScript::start(PtySession::Options options,
                                               const std::string& folder) const {
    // The script runs the wrapper itself, around the program alone.
    const char* wrapper = std::getenv("ADVISOR_WRAPPER");
    const std::string saved = wrapper != nullptr ? wrapper : "";
    unsetenv("ADVISOR_WRAPPER");
    auto session = std::make_unique<PtySession>(scratch_ + "/script", folder, options);
    if (wrapper != nullptr) {
        setenv("ADVISOR_WRAPPER", saved.c_str(), 1);
    }
    return session;
}

std::string ShellScript::file(const std::string& name) const {
    return read_file(scratch_ + "/" + name);
}

void ShellScript::put_file(const std::string& name, const std::string& text) const {
    std::ofstream(scratch_ + "/" + name) << text;
}

int ShellScript::number_in(const std::string& name) const {
    const std::string text = file(name);
    return text.ends_with('\n') ? std::atoi(text.c_str()) : 0;
}

bool process_gone(pid_t pid) {
    const char state = process_state(pid);
    return state == '?' || state == 'Z';
}

pid_t cat_of_job(pid_t program) {
    const pid_t group = getpgid(program);
    DIR* processes = opendir("/proc");
    pid_t found = -1;
    while (dirent* entry = readdir(processes)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0 || pid == program) {
            continue;
        }
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto name_end = line.rfind(')');
        if (name_end == std::string::npos || line.find("(cat)") == std::string::npos) {
            continue;
        }
        std::istringstream rest(line.substr(name_end + 2));
        char state = 0;
        pid_t parent = 0;
        pid_t its_group = 0;
        rest >> state >> parent >> its_group;
        if (its_group == group) {
            found = pid;
        }
    }
    closedir(processes);
    return found;
}

::testing::AssertionResult stop_the_screen(PtySession& session, bool through_cat, pid_t& cat) {
    cat = -1;
    if (!through_cat) {
        session.stop_reading();
        return ::testing::AssertionSuccess();
    }
    cat = cat_of_job(session.pid());
    if (cat <= 0) {
        return ::testing::AssertionFailure() << "no cat in the program's job";
    }
    kill(cat, SIGSTOP);
    if (!session.wait_until([&] { return process_state(cat) == 'T'; })) {
        return ::testing::AssertionFailure() << "the cat did not stop";
    }
    return ::testing::AssertionSuccess();
}
