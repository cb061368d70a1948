// Runs the real program on a pseudo-terminal, as the end-to-end tests do, and saves what the
// terminal emulator shows as SVG pictures for the README: the title, the menu, the range
// message, an answer of each level, the information screen, and one whole session as an
// animation. Usage: make_screenshots OUTPUT_FOLDER [PICTURE_FOLDER]
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "captured_io.h"
#include "pty_session.h"
#include "svg_screen.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

std::string output_folder;
std::string picture_folder = PICTURES_DIR;

bool save(const std::string& name, const std::string& svg) {
    std::ofstream file(output_folder + "/" + name);
    file << svg;
    std::cout << "wrote " << output_folder << "/" << name << '\n';
    return static_cast<bool>(file);
}

// The whole picture is on the screen, but for the rows the program writes over: only then has
// its last text arrived, however the program's writes were cut into pieces on the way.
bool shows_whole_picture(const TerminalScreen& screen, const char* picture,
                         const std::vector<int>& rows_written_over) {
    return first_differing_row(screen, rendered_contents(read_file(picture_folder + "/" + picture)),
                               rows_written_over) == 0;
}

// Everything the program paints for one screen, and how it then waits.
struct Screen {
    const char* picture;
    std::vector<int> rows_written_over;
    int row;  // what the program writes last, 0 for nothing
    int column;
    const char* text;
    bool sleeps = false;  // a pause rather than a wait for a key
};

const Screen TITLE{"screen01.pix", {}, 0, 0, "", true};
const Screen MENU{"screen02.pix", {17}, 17, 13, "Please select option"};
const Screen ASK_TEMPERATURE{"screen02.pix", {16, 17}, 17, 15, "Temperature:"};
const Screen ASK_HUMIDITY{"screen02.pix", {16, 17}, 17, 15, "Humidity:"};
const Screen RANGE{"screen02.pix", {16, 17, 18}, 18, 16, "(Press a key)"};
const Screen INFORMATION{"screen04.pix", {}, 0, 0, ""};

Screen answer(int row, int column, const char* text) {
    return {"screen02.pix", {16, 17, 18}, row, column, text};
}

// A session whose every change of the screen may be kept as a frame of an animation.
class Recording {
  public:
    explicit Recording(bool keep_frames)
        : session_(ADVISOR_EXECUTABLE, picture_folder), keep_frames_(keep_frames) {}

    PtySession& session() {
        return session_;
    }
    const std::vector<Frame>& frames() const {
        return frames_;
    }
    double seconds() const {
        return std::chrono::duration<double>(Clock::now() - start_).count();
    }

    bool wait_for(const Screen& s) {
        const auto shown = [&] {
            look();
            const TerminalScreen& screen = session_.screen();
            return shows_whole_picture(screen, s.picture, s.rows_written_over) &&
                   (s.row == 0 ||
                    screen.text_at(s.row, s.column,
                                   s.column + static_cast<int>(std::string(s.text).size()) - 1) ==
                        s.text);
        };
        if (!session_.wait_until(shown)) {
            return false;
        }
        const bool waiting =
            s.sleeps ? session_.wait_until_sleeping() : session_.wait_until_waiting_for_input();
        look();
        return waiting;
    }

    // Lets the screen be for a while, as a user would look at it before the next key.
    void hold(milliseconds how_long) {
        session_.wait_until(
            [&] {
                look();
                return false;
            },
            how_long);
    }

    void type(const std::string& keys, milliseconds between) {
        for (const char key : keys) {
            session_.send(std::string(1, key));
            hold(between);
        }
    }

  private:
    void look() {
        if (keep_frames_ && session_.raw().size() != seen_) {
            seen_ = session_.raw().size();
            frames_.push_back({seconds(), grid_of(session_.screen())});
        }
    }

    PtySession session_;
    bool keep_frames_;
    Clock::time_point start_ = Clock::now();
    std::size_t seen_ = 0;
    std::vector<Frame> frames_;
};

bool still_pictures() {
    Recording run(false);
    PtySession& session = run.session();
    const auto shot = [&](const Screen& s, const char* name) {
        if (!run.wait_for(s)) {
            std::cerr << "no " << name << " on the screen:\n" << session.screen().contents();
            return false;
        }
        return save(name, svg_of(grid_of(session.screen())));
    };
    if (!shot(TITLE, "title.svg") || !shot(MENU, "menu.svg")) {
        return false;
    }
    session.send("e");
    if (!run.wait_for(ASK_TEMPERATURE)) {
        return false;
    }
    session.send("150\r");
    if (!shot(RANGE, "range.svg")) {
        return false;
    }
    session.send("x");
    if (!run.wait_for(ASK_TEMPERATURE)) {
        return false;
    }
    struct Evaluation {
        const char* temperature;
        const char* humidity;
        Screen shown;
        const char* name;
    };
    const Evaluation evaluations[] = {
        {"75\r", "50\r", answer(17, 15, "Minor discomfort."), "answer-minor.svg"},
        {"85\r", "45\r", answer(17, 14, "Moderate discomfort."), "answer-moderate.svg"},
        {"97\r", "88\r", answer(17, 15, "A/C is Recommended"), "answer-severe.svg"},
    };
    bool first = true;
    for (const Evaluation& e : evaluations) {
        if (!first) {
            session.send("e");
            if (!run.wait_for(ASK_TEMPERATURE)) {
                return false;
            }
        }
        first = false;
        session.send(e.temperature);
        if (!run.wait_for(ASK_HUMIDITY)) {
            return false;
        }
        session.send(e.humidity);
        if (!shot(e.shown, e.name)) {
            return false;
        }
    }
    session.send("b");
    return shot(INFORMATION, "information.svg");
}

// One whole session at the program's own pace; only the user's pauses are shortened.
bool session_animation() {
    Recording run(true);
    PtySession& session = run.session();
    bool ok = run.wait_for(TITLE) && run.wait_for(MENU);
    run.hold(milliseconds(1200));
    session.send("e");
    ok = ok && run.wait_for(ASK_TEMPERATURE);
    run.hold(milliseconds(700));
    run.type("97", milliseconds(300));
    session.send("\r");
    ok = ok && run.wait_for(ASK_HUMIDITY);
    run.hold(milliseconds(700));
    run.type("88", milliseconds(300));
    session.send("\r");
    ok = ok && run.wait_for(answer(17, 15, "A/C is Recommended"));
    run.hold(milliseconds(2500));
    session.send("b");
    ok = ok && run.wait_for(INFORMATION);
    run.hold(milliseconds(3500));
    session.send(" ");
    ok = ok && run.wait_for(MENU);
    run.hold(milliseconds(1200));
    session.send("q");
    ok = ok && session.wait_until([&] {
        run.hold(milliseconds(0));
        return session.has_exited();
    });
    run.hold(milliseconds(100));
    if (!ok) {
        std::cerr << "the session did not go as planned:\n" << session.screen().contents();
        return false;
    }
    // The end stays a moment, blank, before the session starts again.
    return save("session.svg", animated_svg_of(run.frames(), run.seconds() + 1.5));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: make_screenshots OUTPUT_FOLDER [PICTURE_FOLDER]\n";
        return 2;
    }
    output_folder = argv[1];
    if (argc == 3) {
        picture_folder = argv[2];
    }
    return still_pictures() && session_animation() ? 0 : 1;
}
