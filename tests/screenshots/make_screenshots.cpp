// Runs the real program on a pseudo-terminal, as the end-to-end tests do, and saves what the
// terminal emulator shows as SVG pictures for the README: the title, the title again on I, the
// menu, the panel with an answer of each level and with the range message side by side, the
// information screen, the farewell, and one whole session as an animation.
// Usage: make_screenshots [--palette xterm|gnome] OUTPUT_FOLDER [PICTURE_FOLDER]
// The README's pictures are drawn in xterm's colours; gnome draws them as a terminal that keeps
// bold text in its own colour shows them.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "captured_io.h"
#include "pty_session.h"
#include "svg_screen.h"
#include "written_bytes.h"

namespace {

// The program's own pauses, as it is made to take them: the frames are timed by the plan of the
// session, not by the clock, so that every run draws the same pictures.
constexpr double TITLE_PAUSE = 2.0;
constexpr double FAREWELL_PAUSE = 3.0;

std::string output_folder;
std::string picture_folder = PICTURES_DIR;
const Palette* palette = &XTERM_PALETTE;

bool save(const std::string& name, const std::string& svg) {
    const std::string path = output_folder + "/" + name;
    std::ofstream file(path);
    file << svg;
    file.close();
    if (!file) {
        std::cerr << "make_screenshots: could not write " << path << ": " << std::strerror(errno)
                  << '\n';
        return false;
    }
    std::cout << "wrote " << path << '\n';
    return true;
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

// A session whose screens may be kept as the frames of an animation: each screen once the
// program has painted all of it and waits, at the moment the session's plan gives it.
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
        return at_;
    }

    bool wait_for(const Screen& s) {
        const auto shown = [&] {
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
        return waiting && all_arrived();
    }

    // Lets the screen be for a while, as a user would look at it before the next key.
    void hold(double seconds) {
        at_ += seconds;
    }

    // Sends a key; the frames from then on show `shown` as the keys just pressed.
    void press(const std::string& key, const std::string& shown) {
        keys_ = shown;
        session_.send(key);
    }

    // Types a value key by key, each key's echo a frame, then Enter.
    bool type_line(const std::string& value, double between) {
        std::string shown;
        for (const char key : value) {
            shown += key;
            press(std::string(1, key), shown);
            if (!session_.wait_until_waiting_for_input() || !all_arrived()) {
                return false;
            }
            keep();
            hold(between);
        }
        press("\r", shown + " \xe2\x8f\x8e");  // the return symbol
        return true;
    }

    // Keeps the screen as it is now as the next frame.
    void keep() {
        if (keep_frames_) {
            frames_.push_back({at_, grid_of(session_.screen()), keys_});
        }
    }

  private:
    // Every byte the program has written has come through the terminal.
    bool all_arrived() {
        const long long written = bytes_written(session_.pid());
        return session_.wait_until([&] { return delivered_all(session_.raw(), written); });
    }

    PtySession session_;
    bool keep_frames_;
    double at_ = 0;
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
    // Each step: the screen the program paints, kept as a frame, then the time it is held.
    const auto step = [&](const Screen& s, double held) {
        if (!run.wait_for(s)) {
            return false;
        }
        run.keep();
        run.hold(held);
        return true;
    };
    const Screen severe = answer(17, 15, "A/C is Recommended");
    bool ok = step(TITLE, TITLE_PAUSE) && step(MENU, 1.5);
    run.press("e", "E");
    ok = ok && step(ASK_TEMPERATURE, 0.9) && run.type_line("97", 0.35);
    ok = ok && step(ASK_HUMIDITY, 0.9) && run.type_line("88", 0.35);
    ok = ok && step(severe, 0);
    // What a viewer that runs no animation shows: the menu with this answer.
    const ScreenGrid still = grid_of(session.screen());
    run.hold(4.5);
    run.press("b", "B");
    ok = ok && step(INFORMATION, 5.5);
    run.press(" ", "Space");
    ok = ok && step(MENU, 1.5);
    run.press("q", "Q");
    ok = ok && step(FAREWELL, FAREWELL_PAUSE);
    // Then the screen cleared, and the program gone.
    ok = ok && session.wait_until([&] {
        return session.has_exited() &&
               session.screen().contents().find_first_not_of(" \n") == std::string::npos;
    });
    run.keep();
    run.hold(0.1);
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
    std::error_code made;
    std::filesystem::create_directories(output_folder, made);
    if (made) {
        std::cerr << "make_screenshots: could not make the folder " << output_folder << ": "
                  << made.message() << '\n';
        return 1;
    }
    if (rest == 2) {
        picture_folder = argv[first + 1];
    }
    return still_pictures() && session_animation() ? 0 : 1;
}
