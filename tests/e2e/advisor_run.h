#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "pty_session.h"
#include "terminal_screen.h"

// What the tests know of the program: where it is, its pictures, and the bytes it writes for
// its fixed steps. Bytes are given as the pseudo-terminal delivers them (LF turned into CR LF).

// ADVISOR_PROGRAM runs another build of the program instead of this one's (see CONTRIBUTING.md).
inline const std::string PROGRAM = [] {
    const char* other = std::getenv("ADVISOR_PROGRAM");
    return std::string(other != nullptr && *other != '\0' ? other : ADVISOR_EXECUTABLE);
}();
inline const std::string PICTURES = PICTURES_DIR;

inline constexpr char TITLE[] = "screen01.pix";
inline constexpr char MENU[] = "screen02.pix";
inline constexpr char FAREWELL[] = "screen03.pix";
inline constexpr char INFORMATION[] = "screen04.pix";

inline const std::string HIDE_CURSOR = "\x1b[?25l";
inline const std::string SHOW_CURSOR = "\x1b[?25h";
inline const std::string PANEL_COLOURS = "\x1b[33m\x1b[1m\x1b[41m";
inline const std::string SELECT_OPTION = "\x1b[17;13fPlease select option";
inline const std::string PRESS_KEY = "\x1b[20;65fPress a key\x1b[21;65fto continue";
inline const std::string CLEAR_PANEL = [] {
    const std::string blank(22, ' ');
    return "\x1b[16;12f" + blank + "\x1b[17;12f" + blank + "\x1b[18;12f" + blank;
}();
inline const std::string ASK_TEMPERATURE = "\x1b[16;13fPlease enter\x1b[17;15fTemperature:  ";
inline const std::string ASK_HUMIDITY = "\x1b[16;13fPlease enter\x1b[17;15fHumidity:  ";
inline const std::string ASK_TEMPERATURE_AGAIN = ASK_TEMPERATURE + SHOW_CURSOR;
inline const std::string ASK_HUMIDITY_AGAIN = ASK_HUMIDITY + SHOW_CURSOR;
// The range messages as the dialogue shows them: the cursor hidden after them, since any key
// goes on, and shown again after the question that comes back.
inline const std::string TEMPERATURE_RANGE =
    "\x1b[16;13fOut of range.\a\x1b[17;15fMust be 70 to 140.\x1b[18;16f(Press a key)" + HIDE_CURSOR;
inline const std::string HUMIDITY_RANGE =
    "\x1b[16;13fOut of range.\a\x1b[17;15fMust be 0 to 100.\x1b[18;16f(Press a key)" + HIDE_CURSOR;
inline const std::string MODERATE =
    "\x1b[16;13fYou can expect...\x1b[17;14fModerate discomfort.\x1b[18;13fPlease select option";
inline const std::string SEVERE =
    "\x1b[16;13fVery Uncomfortable\x1b[17;15fA/C is Recommended\x1b[18;13fPlease select option";

// What the program writes as it gives the terminal back at a stop and at every end but the
// farewell's: plain attributes, the cursor shown, and the cursor on a line of its own below the
// picture (the bottom row, scrolled up).
inline const std::string GIVEN_BACK = "\x1b[0m\x1b[?25h\x1b[24;1f\r\n";
// The same where standard output is no terminal, and after the farewell, which clears the
// screen itself: plain attributes and the cursor shown.
inline const std::string PLAIN_AGAIN = "\x1b[0m\x1b[?25h";
// The farewell's end on the terminal: the beep's line, plain attributes, the screen cleared and
// the cursor at its top left, and the terminal given back.
inline const std::string FAREWELL_END = "\a\r\n\x1b[0m\x1b[2J\x1b[1;1f" + PLAIN_AGAIN;
// The same through a pipe, with no terminal to turn the line end into CR LF.
inline const std::string FAREWELL_END_PIPED = "\a\n\x1b[0m\x1b[2J\x1b[1;1f" + PLAIN_AGAIN;
// A failure message, on a line of its own and in sight: below the picture when one is on the
// screen, where the cursor was when none is; the shell's prompt comes on the next line.
inline const std::string BELOW_PICTURE = "\x1b[24;1f\r\n";
inline std::string failure_after_picture(const std::string& message) {
    return BELOW_PICTURE + message + PLAIN_AGAIN + "\r\n";
}
inline std::string failure_before_any_picture(const std::string& message) {
    return message + PLAIN_AGAIN + "\r\n";
}

// The file's bytes as written by the program: carriage returns dropped.
std::string picture_file(const std::string& name);
// The same after the terminal's output processing, with the plain attributes written before.
std::string painted(const std::string& name);
// The bytes of the menu picture with its prompt, as after start-up and each information screen.
std::string menu_bytes();
// What the terminal shows of a picture painted alone.
std::string picture_screen(const std::string& name);

// The screen as the farewell and a quit at the notice leave it: empty, with the cursor shown
// at the top left.
::testing::AssertionResult cleared_with_the_cursor_home(const TerminalScreen& screen);

// The screen shows the picture everywhere outside the given rows.
::testing::AssertionResult shows_picture(const TerminalScreen& screen, const std::string& name,
                                         std::initializer_list<int> rows_written_over = {});

// The cells hold the text in bold yellow on red.
::testing::AssertionResult in_panel_colours(const TerminalScreen& screen, int row, int column,
                                            const std::string& text);

// A folder of its own with the pictures named, each linked to the real one.
class PictureFolder {
  public:
    explicit PictureFolder(std::initializer_list<const char*> pictures);
    ~PictureFolder();
    PictureFolder(const PictureFolder&) = delete;
    PictureFolder& operator=(const PictureFolder&) = delete;
    const std::string& path() const {
        return path_;
    }
    enum class Replacement {
        FOLDER,          // opens, but cannot be read
        FIFO,            // opening it would wait for a writer
        ENDLESS_DEVICE,  // a link to /dev/zero, which reads for ever
    };
    // Puts something other than the picture file in its place.
    void replace(const char* picture, Replacement replacement);

  private:
    std::string path_;
};

// Keys that make the program paint far more than a terminal holds unread: B and a key, 40 times.
std::string many_screens();

// Has the program paint many screens on a screen that stops taking bytes, checks that it then
// waits as `waiting_for_the_screen` says, with keys still unread, and that once the screen takes
// bytes again it paints them all and waits for a key.
::testing::AssertionResult waits_for_a_screen_that_falls_behind(
    PtySession& session, const std::function<bool()>& waiting_for_the_screen);

// Starts the program among the real pictures and waits for the menu and its first key wait.
std::unique_ptr<PtySession> start_at_menu(PtySession::Options options = {});

// While it lives, the program is started with the failing-call module loaded (see
// tests/support/failing_call.cpp), `rules` its COMFORT_FAIL, and the stand-in poll() as well
// where `blind_poll` is set. Only this build's own program can load them: a test skips itself
// unless reachable().
class FailingCalls {
  public:
    explicit FailingCalls(const std::string& rules, bool blind_poll = false);
    ~FailingCalls();
    FailingCalls(const FailingCalls&) = delete;
    FailingCalls& operator=(const FailingCalls&) = delete;
    static bool reachable();
    // One line for each time a rule was applied, such as "read@tty 3 EIO 81234567890".
    std::string log() const;
    // When a rule was first applied, on the steady clock; nothing if none was.
    std::optional<std::chrono::steady_clock::time_point> first_applied() const;

  private:
    std::string log_path_;
    std::string saved_wrapper_;
};

// The program at the menu, answering keys.
struct Dialogue {
    std::unique_ptr<PtySession> session;
    explicit Dialogue(PtySession::Options options = {}) : session(start_at_menu(options)) {}

    // Sends the keys, waits until the program has read them all and waits again, and checks
    // that it wrote exactly `bytes` more meanwhile.
    ::testing::AssertionResult answer(const std::string& keys, const std::string& bytes);
};

// The last ESC [ ... m among the bytes, as it sets the attributes from then on: ESC [m is
// given as ESC [0m. Empty when there is none.
std::string last_attributes(const std::string& bytes);

// The process's state as /proc/PID/stat gives it: 'T' while stopped, 'S' while it waits, and
// so on; '?' once it is gone.
char process_state(pid_t pid);
// The cat of the program's shell job `comfort-advisor | cat` (PtySession's through_cat), the
// other process of its group; -1 when there is none.
pid_t cat_of_job(pid_t program);

// A screen that stops reading: the cat of a job through cat stopped (`cat` is then its
// process), or else the terminal itself (`cat` -1).
::testing::AssertionResult stop_the_screen(PtySession& session, bool through_cat, pid_t& cat);

// The processor time the process has used so far, in user and system mode.
std::chrono::milliseconds cpu_time(pid_t pid);

// The processor time of the children waited for so far: the program's, once it has ended.
std::chrono::microseconds children_cpu_time();

// The wait status says the program ended by itself with the status `code`.
::testing::AssertionResult exited_with(const std::optional<int>& status, int code);
// The same with status 0.
::testing::AssertionResult ended_normally(const std::optional<int>& status);
// The wait status says the program was ended by the signal.
::testing::AssertionResult killed_by(const std::optional<int>& status, int signal_number);

// A shell of the test's own on the pseudo-terminal, in place of the program: a bash script that
// starts the program as a user's command line would, with `"${ADVISOR[@]}"` (the program under
// ADVISOR_WRAPPER, when that is set), and that keeps what it is told to in `$SCRATCH`, a folder
// of its own. The script is started in `folder`, as the program would be.
class ShellScript {
  public:
    explicit ShellScript(const std::string& body);
    ~ShellScript();
    ShellScript(const ShellScript&) = delete;
    ShellScript& operator=(const ShellScript&) = delete;
    std::unique_ptr<PtySession> start(PtySession::Options options = {},
                                      const std::string& folder = PICTURES) const;
    // A file the script wrote into $SCRATCH; empty while it has not.
    std::string file(const std::string& name) const;
    // Writes a file into $SCRATCH, for a script that waits for it.
    void put_file(const std::string& name, const std::string& text) const;
    // The number a file of $SCRATCH holds, such as a process's number; 0 until it holds one.
    int number_in(const std::string& name) const;

  private:
    std::string scratch_;
};

// A process that may be no child of the test's: true once it is gone, or a zombie.
bool process_gone(pid_t pid);
