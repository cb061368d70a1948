// make_screenshots keeps whole screens: every text the picture has, and what the program wrote
// over it, is drawn in the SVG at its own row and column, and so is every text of the panel's
// part in the side-by-side answers; the session animation holds each screen of the session,
// plays its frames in order with the keys pressed, and shows a whole screen where nothing runs;
// two runs draw the same bytes, and a folder it cannot make is said so.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "captured_io.h"
#include "svg_screen.h"
#include "terminal_screen.h"

namespace {

struct Placed {
    int row;
    int column;
    std::string text;
};

using Cells = std::map<std::pair<int, int>, std::string>;
using DrawnCell = std::pair<std::pair<int, int>, std::string>;

// Every character an SVG draws as text, with its row and column, in the order drawn.
std::vector<DrawnCell> drawn_cells(const std::string& svg) {
    static const std::regex TEXT(
        R"re(<text(?: class="b")? x="([0-9 ]+)" y="([0-9]+)" fill="#[0-9a-f]{6}">([^<]*)</text>)re");
    std::vector<DrawnCell> cells;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), TEXT); it != std::sregex_iterator();
         ++it) {
        std::istringstream xs((*it)[1].str());
        const int row = (std::stoi((*it)[2].str()) - GRID_TOP - TEXT_BASELINE) / CELL_HEIGHT + 1;
        std::string text = std::regex_replace((*it)[3].str(), std::regex("&amp;"), "&");
        text = std::regex_replace(text, std::regex("&lt;"), "<");
        text = std::regex_replace(text, std::regex("&gt;"), ">");
        for (std::size_t i = 0; i < text.size();) {
            std::size_t length = 1;
            while (i + length < text.size() &&
                   (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) {
                ++length;
            }
            int x = 0;
            xs >> x;
            cells.push_back({{row, (x - GRID_LEFT) / CELL_WIDTH + 1}, text.substr(i, length)});
            i += length;
        }
    }
    return cells;
}

// The screen the picture paints with the program's words over it, as text by cell, leaving out
// the lines and blocks, which are shapes.
Cells expected_text(const char* picture, const std::vector<Placed>& written, bool in_panel) {
    TerminalScreen screen;
    screen.feed(as_delivered(read_file(std::string(PICTURES_DIR) + "/" + picture)));
    for (const Placed& p : written) {
        // Blank the row's panel part first, as the program's answers and messages replace it.
        if (in_panel) {
            screen.feed("\x1b[" + std::to_string(p.row) + ";12H" + std::string(22, ' '));
        }
    }
    for (const Placed& p : written) {
        screen.feed("\x1b[" + std::to_string(p.row) + ";" + std::to_string(p.column) + "H" +
                    p.text);
    }
    Cells cells;
    for (int row = 1; row <= TerminalScreen::ROWS; ++row) {
        for (int column = 1; column <= TerminalScreen::COLUMNS; ++column) {
            const std::string text = screen.cell(row, column).text;
            if (!text.empty() && text != " " && cell_shapes(text).empty()) {
                cells[{row, column}] = text;
            }
        }
    }
    return cells;
}

struct ShotCase {
    const char* file;
    const char* picture;
    std::vector<Placed> written;
    bool in_panel = true;  // the program's words replace the panel's rows
};

const std::vector<Placed> SEVERE = {{16, 13, "Very Uncomfortable"},
                                    {17, 15, "A/C is Recommended"},
                                    {18, 13, "Please select option"}};

const ShotCase SHOTS[] = {
    {"title.svg", "screen01.pix", {}},
    {"title-again.svg", "screen01.pix", {{20, 65, "Press a key"}, {21, 65, "to continue"}}, false},
    {"menu.svg", "screen02.pix", {{17, 13, "Please select option"}}},
    {"information.svg", "screen04.pix", {}},
    {"farewell.svg", "screen03.pix", {}},
};

// The panel's part of the menu with each answer and with the range message, in that order.
const std::vector<Placed> ANSWER_TILES[] = {
    {{16, 13, "You can expect..."},
     {17, 15, "Minor discomfort."},
     {18, 13, "Please select option"}},
    {{16, 13, "You can expect..."},
     {17, 14, "Moderate discomfort."},
     {18, 13, "Please select option"}},
    SEVERE,
    {{16, 13, "Out of range."}, {17, 15, "Must be 70 to 140."}, {18, 16, "(Press a key)"}},
};

// The parts of an SVG between each `open` and the `close` after it.
std::vector<std::string> parts(const std::string& svg, const std::string& open,
                               const std::string& close) {
    std::vector<std::string> found;
    for (std::size_t at = svg.find(open); at != std::string::npos; at = svg.find(open, at + 1)) {
        found.push_back(svg.substr(at, svg.find(close, at) - at));
    }
    return found;
}

std::string text_of_row(const Cells& cells, int row) {
    std::string text;
    for (const auto& [at, character] : cells) {
        if (at.first == row) {
            text += character;
        }
    }
    return text;
}

// Every file of the folder, by name.
std::map<std::string, std::string> files_in(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files[entry.path().filename().string()] = read_file(entry.path().string());
    }
    return files;
}

TEST(Screenshots, EachHoldsItsWholeScreenAndTheSessionPlaysInOrder) {
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("screenshots-" + std::to_string(getpid()));
    // Folders that are not there yet, which it makes.
    const std::filesystem::path folder = scratch / "shots";
    const std::filesystem::path again = scratch / "again";
    // Two runs at once, each slowed by the other: the same pictures all the same.
    const std::string command = std::string(MAKE_SCREENSHOTS) + " '" + again.string() +
                                "' > /dev/null & first=$!; " + MAKE_SCREENSHOTS + " '" +
                                folder.string() + "' > /dev/null; second=$?; " +
                                "wait $first && [ $second -eq 0 ]";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto pictures = files_in(folder);
    EXPECT_EQ(pictures.size(), 7u);
    const auto pictures_again = files_in(again);
    for (const auto& [name, bytes] : pictures) {
        EXPECT_TRUE(pictures_again.contains(name) && pictures_again.at(name) == bytes)
            << name << " differs between two runs";
    }

    for (const ShotCase& c : SHOTS) {
        SCOPED_TRACE(c.file);
        const std::vector<DrawnCell> cells = drawn_cells(read_file((folder / c.file).string()));
        const Cells drawn(cells.begin(), cells.end());
        EXPECT_EQ(drawn.size(), cells.size()) << "a cell drawn twice";
        const auto expected = expected_text(c.picture, c.written, c.in_panel);
        ASSERT_FALSE(expected.empty());
        // Row by row, so a screen cut short shows which rows are missing.
        for (int row = 1; row <= TerminalScreen::ROWS; ++row) {
            EXPECT_EQ(text_of_row(drawn, row), text_of_row(expected, row)) << "row " << row;
        }
        EXPECT_EQ(drawn, expected);
    }

    // Each tile of the answers holds the whole of the panel's part of its screen, and only that.
    const std::vector<std::string> tiles =
        parts(read_file((folder / "answers.svg").string()), "<svg class=\"tile\"", "</svg>");
    ASSERT_EQ(tiles.size(), std::size(ANSWER_TILES));
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        SCOPED_TRACE("answers.svg, tile " + std::to_string(i + 1));
        const std::vector<DrawnCell> cells = drawn_cells(tiles[i]);
        const Cells drawn(cells.begin(), cells.end());
        Cells expected;
        for (const auto& [at, text] : expected_text("screen02.pix", ANSWER_TILES[i], true)) {
            if (at.first >= ANSWERS_AREA.first_row && at.first <= ANSWERS_AREA.last_row &&
                at.second >= ANSWERS_AREA.first_column && at.second <= ANSWERS_AREA.last_column) {
                expected[at] = text;
            }
        }
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(drawn.size(), cells.size()) << "a cell drawn twice";
        EXPECT_EQ(drawn, expected);
    }

    // The session: the last text row of each of its screens, and the typed values with their
    // echo in the field, are in its frames, which turn visible one after another.
    const std::string session = read_file((folder / "session.svg").string());
    const std::vector<DrawnCell> frames_drawn = drawn_cells(session);
    const auto drawn_somewhere = [&](int row, int column, const std::string& text) {
        return std::find(frames_drawn.begin(), frames_drawn.end(),
                         DrawnCell{{row, column}, text}) != frames_drawn.end();
    };
    for (const char* picture : {"screen01.pix", "screen02.pix", "screen04.pix", "screen03.pix"}) {
        const Cells cells = expected_text(picture, {}, false);
        const int last_row = std::prev(cells.end())->first.first;
        for (const auto& [at, text] : cells) {
            if (at.first == last_row) {
                EXPECT_TRUE(drawn_somewhere(at.first, at.second, text))
                    << picture << " row " << at.first << " column " << at.second;
            }
        }
    }
    // After "Temperature:  " and "Humidity:  " in the panel.
    for (const Placed& typed :
         {Placed{17, 29, "9"}, Placed{17, 30, "7"}, Placed{17, 26, "8"}, Placed{17, 27, "8"}}) {
        EXPECT_TRUE(drawn_somewhere(typed.row, typed.column, typed.text)) << typed.text;
    }

    static const std::regex KEYFRAME(R"(@keyframes k[0-9]+\{0%\{visibility:hidden\}([0-9.]+)%)");
    double last = 0;
    int frames = 0;
    for (auto it = std::sregex_iterator(session.begin(), session.end(), KEYFRAME);
         it != std::sregex_iterator(); ++it) {
        const double at = std::stod((*it)[1].str());
        EXPECT_GE(at, last);
        EXPECT_LE(at, 100.0);
        last = at;
        ++frames;
    }
    EXPECT_GT(frames, 10);

    // The keys, in the title bar, in the order they were pressed.
    std::size_t after = 0;
    for (const char* keys : {"E", "97 \xe2\x8f\x8e", "88 \xe2\x8f\x8e", "B", "Space", "Q"}) {
        const std::size_t at = session.find(std::string(">") + keys + "</tspan>", after);
        EXPECT_NE(at, std::string::npos) << keys << " not shown, or not in order";
        after = at == std::string::npos ? after : at;
    }

    // Where nothing animates, the topmost layer shows: a whole screen, the menu with an answer.
    const std::vector<std::string> still = parts(session, "<g class=\"s\">", "</g>");
    ASSERT_EQ(still.size(), 1u);
    EXPECT_GT(session.find("<g class=\"s\">"), session.rfind("<g class=\"f"));
    const std::vector<DrawnCell> still_cells = drawn_cells(still[0]);
    const Cells still_drawn(still_cells.begin(), still_cells.end());
    const Cells still_expected = expected_text("screen02.pix", SEVERE, true);
    for (int row = 1; row <= TerminalScreen::ROWS; ++row) {
        EXPECT_EQ(text_of_row(still_drawn, row), text_of_row(still_expected, row))
            << "the still's row " << row;
    }
    std::filesystem::remove_all(scratch);
}

TEST(Screenshots, SayWhatTheyCouldNotWrite) {
    const std::string command = std::string(MAKE_SCREENSHOTS) + " /dev/null/shots 2>&1 > /dev/null";
    FILE* run = popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string said;
    char chunk[256];
    while (std::fgets(chunk, sizeof chunk, run) != nullptr) {
        said += chunk;
    }
    const int status = pclose(run);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(said.find("could not make the folder /dev/null/shots"), std::string::npos) << said;
}

}  // namespace
