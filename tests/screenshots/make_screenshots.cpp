// Runs the real program on a pseudo-terminal, as the end-to-end tests do, and saves what the
// terminal emulator shows as SVG pictures for the README: the title, the title again on I, the
// menu, the panel with an answer of each level and with the range message side by side, the
// information screen, the farewell, and one whole session as an animation.
// Usage: make_screenshots [--palette xterm|gnome] OUTPUT_FOLDER [PICTURE_FOLDER]
// The README's pictures are drawn in xterm's colours; gnome draws them as a terminal that keeps
// bold text in its own colour shows them.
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
const Palette* palette = &XTERM_PALETTE;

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
const Screen TITLE_AGAIN{"screen01.pix", {20, 21}, 21, 65, "to continue"};
const Screen MENU{"screen02.pix", {17}, 17, 13, "Please select option"};
const Screen ASK_TEMPERATURE{"screen02.pix", {16, 17}, 17, 15, "Temperature:"};
const Screen ASK_HUMIDITY{"screen02.pix", {16, 17}, 17, 15, "Humidity:"};
const Screen RANGE{"screen02.pix", {16, 17, 18}, 18, 16, "(Press a key)"};
const Screen INFORMATION{"screen04.pix", {}, 0, 0, ""};
const Screen FAREWELL{"screen03.pix", {}, 0, 0, "", true};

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

    // Sends a key; the frames from then on show `shown` as the keys just pressed.
    void press(const std::string& key, const std::string& shown) {
        keys_ = shown;
        session_.send(key);
    }

    // Types a value key by key, then Enter, each key added to what the frames show.
    void type_line(const std::string& value, milliseconds between) {
        std::string shown;
        for (const char key : value) {
            shown += key;
            press(std::string(1, key), shown);
            hold(between);
        }
        press("\r", shown + " \xe2\x8f\x8e");  // the return symbol
    }

  private:
    void look() {
        if (keep_frames_ && session_.raw().size() != seen_) {
            seen_ = session_.raw().size();
            frames_.push_back({seconds(), grid_of(session_.screen()), keys_});
        }
    }

    PtySession session_;
    bool keep_frames_;
    Clock::time_point start_ = Clock::now();
    std::size_t seen_ = 0;
    std::vector<Frame> frames_;
    std::string keys_;
};

bool still_pictures() {
    Recording run(false);
    PtySession& session = run.session();
    const auto grid = [&](const Screen& s, const char* what, ScreenGrid& into) {
        if (!run.wait_for(s)) {
            std::cerr << "no " << what << " on the screen:\n" << session.screen().contents();
            return false;
        }
        into = grid_of(session.screen());
        return true;
    };
    const auto shot = [&](const Screen& s, const char* name) {
        ScreenGrid shown;
        return grid(s, name, shown) && save(name, svg_of(shown, *palette));
    };
    if (!shot(TITLE, "title.svg") || !shot(MENU, "menu.svg")) {
        return false;
    }
    session.send("i");
    if (!shot(TITLE_AGAIN, "title-again.svg")) {
        return false;
    }
    session.send(" ");
    if (!run.wait_for(MENU)) {
        return false;
    }
    // The panel with each of its answers and with the range message, side by side.
    struct Evaluation {
        const char* temperature;
        const char* humidity;  // nullptr: the temperature is out of range
        Screen shown;
        const char* caption;
    };
    const Evaluation evaluations[] = {
        {"75\r", "50\r", answer(17, 15, "Minor discomfort."),
         "75 \xc2\xb0"
         "F, 50 %"},
        {"85\r", "45\r", answer(17, 14, "Moderate discomfort."),
         "85 \xc2\xb0"
         "F, 45 %"},
        {"97\r", "88\r", answer(17, 15, "A/C is Recommended"),
         "97 \xc2\xb0"
         "F, 88 %"},
        {"150\r", nullptr, RANGE,
         "150 \xc2\xb0"
         "F"},
    };
    std::vector<Tile> tiles;
    for (const Evaluation& e : evaluations) {
        session.send("e");
        if (!run.wait_for(ASK_TEMPERATURE)) {
            return false;
        }
        session.send(e.temperature);
        if (e.humidity != nullptr) {
            if (!run.wait_for(ASK_HUMIDITY)) {
                return false;
            }
            session.send(e.humidity);
        }
        tiles.push_back({{}, e.caption});
        if (!grid(e.shown, e.caption, tiles.back().grid)) {
            return false;
        }
    }
    if (!save("answers.svg", montage_svg_of(tiles, ANSWERS_AREA, 2, *palette))) {
        return false;
    }
    // Back from the range message to the menu: a key brings the question back, and a line
    // in range and an answer close the evaluation.
    session.send("x");
    if (!run.wait_for(ASK_TEMPERATURE)) {
        return false;
    }
    session.send("70\r");
    if (!run.wait_for(ASK_HUMIDITY)) {
        return false;
    }
    session.send("0\r");
    if (!run.wait_for(answer(17, 15, "Minor discomfort."))) {
        return false;
    }
    session.send("b");
    if (!shot(INFORMATION, "information.svg")) {
        return false;
    }
    session.send(" ");
    if (!run.wait_for(MENU)) {
        return false;
    }
    session.send("q");
    return shot(FAREWELL, "farewell.svg");
}

// One whole session at the program's own pace; only the user's pauses are chosen, long enough
// to read each screen. Each key shows in the window's title bar from when it is pressed.
bool session_animation() {
    Recording run(true);
    PtySession& session = run.session();
    bool ok = run.wait_for(TITLE) && run.wait_for(MENU);
    run.hold(milliseconds(1500));
    run.press("e", "E");
    ok = ok && run.wait_for(ASK_TEMPERATURE);
    run.hold(milliseconds(900));
    run.type_line("97", milliseconds(350));
    ok = ok && run.wait_for(ASK_HUMIDITY);
    run.hold(milliseconds(900));
    run.type_line("88", milliseconds(350));
    const Screen severe = answer(17, 15, "A/C is Recommended");
    ok = ok && run.wait_for(severe);
    // What a viewer that runs no animation shows: the menu with this answer.
    const ScreenGrid still = grid_of(session.screen());
    run.hold(milliseconds(4500));
    run.press("b", "B");
    ok = ok && run.wait_for(INFORMATION);
    run.hold(milliseconds(5500));
    run.press(" ", "Space");
    ok = ok && run.wait_for(MENU);
    run.hold(milliseconds(1500));
    run.press("q", "Q");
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
    return save("session.svg", animated_svg_of(run.frames(), run.seconds() + 1.5, still, *palette));
}

}  // namespace

int main(int argc, char** argv) {
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--palette") {
        palette = palette_named(argv[2]);
        first = 3;
    }
    const int rest = argc - first;
    if (palette == nullptr || (rest != 1 && rest != 2)) {
        std::cerr << "usage: make_screenshots [--palette xterm|gnome] OUTPUT_FOLDER "
                     "[PICTURE_FOLDER]\n";
        return 2;
    }
    output_folder = argv[first];
    if (rest == 2) {
        picture_folder = argv[first + 1];
    }
    return still_pictures() && session_animation() ? 0 : 1;
}
