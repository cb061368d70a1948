#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "terminal_screen.h"

// The real program, started in a folder on a fresh 80x24 pseudo-terminal, as a user runs it.
// Everything it writes is kept byte for byte and shown on a terminal emulator.
class PtySession {
  public:
    struct Options {
        bool ignore_hangup = false;  // as nohup starts a program
        // A second process group in the program's session that can take the terminal's
        // foreground from it (see take_foreground). With as_shell_job, another job of the
        // shell's.
        bool with_foreground_holder = false;
        // Started as an interactive shell starts a job: the program in a process group of its
        // own in the terminal's foreground, under a parent that takes the terminal back when
        // the job stops and gives it back on continue_job, as `fg` does.
        bool as_shell_job = false;
        // With as_shell_job: the job is `comfort-advisor | cat`, both in the job's process
        // group, cat passing the program's standard output on to the terminal. The shell takes
        // the job for stopped once both are.
        bool through_cat = false;
        // With through_cat: cat takes what the pipe holds only every few milliseconds, as a
        // reader that is busy elsewhere does, so the pipe holds painted bytes most of the time.
        bool slow_cat = false;
        // With as_shell_job: started as with `&`, the shell keeping the terminal's foreground
        // until continue_job (fg).
        bool started_in_background = false;
        // A job of a parent that does no job control: the program in a process group of its
        // own in the terminal's foreground, which can stop (it is not orphaned) and keeps the
        // terminal while stopped. wait_for_stops counts its stops.
        bool job_left_in_foreground = false;
        // For a shell job: standard input a pipe from `cat` of the terminal, run in the job's
        // process group, as `cat | comfort-advisor`. The shell takes the job for stopped only
        // once both are, as shells do.
        bool keys_through_cat = false;
        // Standard output a pipe (read into piped()), standard input still the terminal.
        bool output_to_pipe = false;
        // Standard output this file, created or emptied; standard input still the terminal, as
        // in `comfort-advisor > log`.
        const char* output_file = nullptr;
        // Standard input a pipe (see write_input and close_input), as in `comfort-advisor <
        // script`; standard output, the screen, still the terminal, which stays the session's.
        bool input_from_pipe = false;
        // Standard input closed, as in `comfort-advisor <&-`.
        bool input_closed = false;
        // Standard error a pipe (read into errors()) rather than the test's own.
        bool errors_to_pipe = false;
        // Standard error closed, as in `comfort-advisor 2>&-`.
        bool errors_closed = false;
        // The terminal's open file left non-blocking, as some programs leave it.
        bool nonblocking_keyboard = false;
        // The terminal's size at start; 0 by 0 is a terminal nobody has given a size.
        int rows = TerminalScreen::ROWS;
        int columns = TerminalScreen::COLUMNS;
        // Carriage returns left as they are (stty -icrnl): Enter arrives as CR.
        bool carriage_return_kept = false;
        // Carriage returns thrown away (stty igncr): Enter arrives as nothing at all, unless the
        // program sets the terminal otherwise.
        bool carriage_return_ignored = false;
        // The program's TERM, whatever the test's own is; null leaves it unset.
        const char* term = "xterm";
    };

    // How long any expected event may take before a test gives up on it.
    static constexpr std::chrono::seconds DEADLINE{20};

    PtySession(const std::string& program, const std::string& folder, Options options);
    PtySession(const std::string& program, const std::string& folder)
        : PtySession(program, folder, Options{}) {}
    ~PtySession();
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // What the end of every session checks, whatever the test asked for: the output parses as
    // a terminal parses it (stream_check.h), the end leaves the terminal as it was found (the
    // modes, the cursor shown, plain attributes), and the program used no processor time over a
    // stretch where it waited for a key (in settle(), or at the end). A program still running at
    // the end is ended by SIGTERM, a way out that must give the terminal back too. A test that
    // takes a way the invariant cannot hold for exempts it here, by name, with its reason.
    enum class Invariant {
        STREAM_PARSES,    // bytes lost from the middle of the stream on purpose (a failed write)
        STREAM_COMPLETE,  // the end's last bytes cut by a screen with room for only part of them
        TEXT_IS_UTF8,     // a picture whose own bytes are not UTF-8, on purpose
        MODES_RESTORED,   // a way out that cannot give the modes back
        SCREEN_RESTORED,  // one whose last bytes cannot reach the screen: the cursor, attributes
        NO_SPIN,
        COUNT
    };
    void exempt(Invariant invariant, const char* reason);
    // Where the faults found at the end go, each with the bytes around it. Unset, the end checks
    // nothing and kills a program still running, as a tool that only shows the screens wants.
    static inline void (*report_faults)(const std::string& faults) = nullptr;

    // Types the keys on the terminal.
    void send(std::string_view keys);
    // For input_from_pipe: writes to the program's standard input, and closes it (the end of
    // input).
    void write_input(std::string_view bytes);
    void close_input();

    // Takes in the program's output until `condition` holds; false if it did not in time.
    bool wait_until(const std::function<bool()>& condition,
                    std::chrono::milliseconds deadline = DEADLINE);
    bool wait_for_text(int row, int column, std::string_view text);
    bool wait_for_raw(std::string_view bytes);

    // True once the program waits for a key with nothing left to read, and its output has been
    // taken in: the state in which it waits for the user. With `or_polling` any wait in poll or
    // select counts as well, whatever it watches. True at once when the program has ended.
    bool wait_until_waiting_for_input(bool or_polling = false);
    // True once the program waits a while for more of a key, with nothing left to read: a wait
    // on the keyboard and the wake-ups with a timeout, as after the first bytes of a sequence.
    bool wait_until_awaiting_more_input();
    // True once the program sleeps in a pause: it waits for nothing but a signal or the time.
    bool wait_until_sleeping();
    // Waits until the program has read `count` more bytes of input than `before` (see
    // input_bytes_read) and is waiting again.
    bool wait_until_consumed(long long before, std::size_t count);
    long long input_bytes_read() const;

    // Takes in output for a while; for showing that nothing more comes.
    void settle(std::chrono::milliseconds how_long = std::chrono::milliseconds(300));

    // The wait status once the program has ended, or nothing if it did not end in time.
    std::optional<int> wait_for_exit(std::chrono::milliseconds deadline = DEADLINE);
    bool has_exited();

    void signal(int signal_number);
    // Closes the terminal under the program, as when a terminal window is closed.
    void hang_up();
    // Puts the program into the background: the holder's group becomes the foreground.
    void take_foreground();
    // For a shell job: brings the stopped job back to the foreground and continues it (fg), or
    // continues it in the background (bg).
    void continue_job();
    void continue_job_in_background();
    // For a shell job: true once the job has stopped `count` times since it started.
    bool wait_for_stops(int count);
    // True once the program is stopped (as by SIGTSTP).
    bool wait_until_stopped();
    // The terminal's foreground process group.
    pid_t foreground_group() const;
    // The file status flags of the terminal's open file, shared with the program.
    int terminal_file_flags() const;

    termios modes() const;
    const termios& modes_at_start() const {
        return modes_at_start_;
    }
    const std::string& raw() const {
        return raw_;
    }
    // What the program wrote to its standard output when that is a pipe.
    const std::string& piped() const {
        return piped_;
    }
    // What the program wrote to its standard error when that is a pipe.
    const std::string& errors() const {
        return errors_;
    }
    const TerminalScreen& screen() const {
        return screen_;
    }
    pid_t pid() const {
        return pid_;
    }
    // The first words of /proc/PID/syscall: the system call's number and its first argument,
    // such as "0 0x0" while reading the keyboard on x86-64.
    std::string current_syscall() const;

    // The terminal's new size, as when its window is resized: the program gets SIGWINCH.
    // 0 by 0 is a terminal nobody has given a size.
    void resize(int rows, int columns);
    // While the program pauses: the timeout of its wait, in milliseconds (0 where the call
    // keeps it out of sight, as ppoll does); -1 when it does not pause.
    int pause_left_milliseconds() const;
    // True while the program is blocked in select() or pselect().
    bool waiting_in_select() const;
    // True while the program is blocked in poll() or ppoll().
    bool waiting_in_poll() const;
    // For through_cat: the bytes the program has put into the pipe that cat has not yet taken.
    int bytes_in_pipe_to_cat() const;
    // True while the program is blocked writing to its standard output.
    bool writing_output() const;
    // Sets the terminal's modes, as a shell sets its own when it takes the terminal back.
    void set_modes(const termios& modes);
    // True while the program is blocked writing to the descriptor: its screen takes no more.
    bool blocked_writing(int file) const;
    // The terminal holds input the program has not read.
    bool pending_input() const;

    // Takes in no output until resume_reading: a terminal that has stopped reading.
    void stop_reading();
    void resume_reading();

  private:
    void take_output(std::chrono::milliseconds wait);
    void take_errors();
    // The invariants' faults, once the program has ended (by the end's SIGTERM if need be).
    std::string invariant_faults();
    bool exempted(Invariant invariant) const {
        return exemptions_[static_cast<int>(invariant)] != nullptr;
    }
    void quiet_stretch(std::chrono::milliseconds how_long);

    pid_t waited_child() const {
        return shell_ > 0 ? shell_ : pid_;
    }

    Options options_;
    int master_ = -1;
    int output_pipe_ = -1;
    int input_pipe_ = -1;  // the write end, for input_from_pipe
    int error_pipe_ = -1;
    int slave_ = -1;  // kept open so the modes can be read after the program has gone
    pid_t pid_ = -1;
    pid_t holder_ = -1;
    pid_t shell_ = -1;    // the job's parent, for as_shell_job
    int job_stops_ = -1;  // a byte from the shell for every stop of the job
    int stops_ = 0;
    bool reading_stopped_ = false;
    // The program waits for a key and nothing has been done to it since: a quiet stretch.
    bool known_waiting_ = false;
    bool quiet_stretch_measured_ = false;
    std::string spin_fault_;
    const char* exemptions_[static_cast<int>(Invariant::COUNT)] = {};
    std::optional<int> status_;
    termios modes_at_start_{};
    std::string raw_;
    std::string piped_;
    std::string errors_;
    TerminalScreen screen_;
};

// Both sets of modes are the same in every flag and control character.
bool same_modes(const termios& a, const termios& b);

// The program run with pipes for its standard input and output: it reads `input`, then sees
// the end of it. Returns the wait status and everything it wrote.
struct PipeRun {
    int status = -1;
    std::string output;
    bool ended_in_time = false;
};
// With `output_closed` nobody reads the output at all.
PipeRun run_with_pipes(const std::string& program, const std::string& folder,
                       std::string_view input, std::chrono::seconds deadline,
                       bool output_closed = false);
