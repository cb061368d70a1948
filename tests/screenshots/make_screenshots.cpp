// Runs the real program on a pseudo-terminal, as the end-to-end tests do, and saves what the
// terminal emulator shows as SVG pictures for the README: the title, the menu, the answer of
// an evaluation and the information screen. Usage: make_screenshots OUTPUT_FOLDER
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "pty_session.h"
#include "svg_screen.h"

namespace {

bool save(const TerminalScreen& screen, const std::string& path) {
    std::ofstream file(path);
    file << svg_of(screen);
    std::cout << "wrote " << path << '\n';
    return static_cast<bool>(file);
}

bool wait_for_prompt(PtySession& session, int row, int column, const char* text) {
    return session.wait_for_text(row, column, text) && session.wait_until_waiting_for_input();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_screenshots OUTPUT_FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    PtySession session(ADVISOR_EXECUTABLE, PICTURES_DIR);
    // The title is on the screen for the whole of the start-up pause.
    if (!session.wait_until_sleeping() || !save(session.screen(), folder + "/title.svg")) {
        std::cerr << "the title did not come\n";
        return 1;
    }
    if (!wait_for_prompt(session, 17, 13, "Please select option") ||
        !save(session.screen(), folder + "/menu.svg")) {
        std::cerr << "the menu did not come\n";
        return 1;
    }
    session.send("e");
    bool ok = wait_for_prompt(session, 17, 15, "Temperature:");
    session.send("97\r");
    ok = ok && wait_for_prompt(session, 17, 15, "Humidity:");
    session.send("88\r");
    ok = ok && wait_for_prompt(session, 18, 13, "Please select option");
    if (!ok || !save(session.screen(), folder + "/answer.svg")) {
        std::cerr << "the evaluation did not answer\n";
        return 1;
    }
    session.send("b");
    if (!session.wait_until_waiting_for_input() ||
        !save(session.screen(), folder + "/information.svg")) {
        std::cerr << "the information screen did not come\n";
        return 1;
    }
    return 0;
}
