// make_screenshots keeps whole screens: every text the picture has, and what the program wrote
// over it, is drawn in the SVG at its own row and column; the session animation holds each
// screen of the session and plays its frames in order.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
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
Cells expected_text(const char* picture, const std::vector<Placed>& written) {
    TerminalScreen screen;
    screen.feed(as_delivered(read_file(std::string(PICTURES_DIR) + "/" + picture)));
    for (const Placed& p : written) {
        // Blank the row's panel part first, as the program's answers and messages replace it.
        screen.feed("\x1b[" + std::to_string(p.row) + ";12H" + std::string(22, ' '));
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
};

const ShotCase SHOTS[] = {
    {"title.svg", "screen01.pix", {}},
    {"menu.svg", "screen02.pix", {{17, 13, "Please select option"}}},
    {"range.svg",
     "screen02.pix",
     {{16, 13, "Out of range."}, {17, 15, "Must be 70 to 140."}, {18, 16, "(Press a key)"}}},
    {"answer-minor.svg",
     "screen02.pix",
     {{16, 13, "You can expect..."},
      {17, 15, "Minor discomfort."},
      {18, 13, "Please select option"}}},
    {"answer-moderate.svg",
     "screen02.pix",
     {{16, 13, "You can expect..."},
      {17, 14, "Moderate discomfort."},
      {18, 13, "Please select option"}}},
    {"answer-severe.svg",
     "screen02.pix",
     {{16, 13, "Very Uncomfortable"},
      {17, 15, "A/C is Recommended"},
      {18, 13, "Please select option"}}},
    {"information.svg", "screen04.pix", {}},
};

std::string text_of_row(const Cells& cells, int row) {
    std::string text;
    for (const auto& [at, character] : cells) {
        if (at.first == row) {
            text += character;
        }
    }
    return text;
}

TEST(Screenshots, EachHoldsItsWholeScreenAndTheSessionPlaysInOrder) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("screenshots-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string command =
        std::string(MAKE_SCREENSHOTS) + " '" + folder.string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);

    for (const ShotCase& c : SHOTS) {
        SCOPED_TRACE(c.file);
        const std::vector<DrawnCell> cells = drawn_cells(read_file((folder / c.file).string()));
        const Cells drawn(cells.begin(), cells.end());
        EXPECT_EQ(drawn.size(), cells.size()) << "a cell drawn twice";
        const auto expected = expected_text(c.picture, c.written);
        ASSERT_FALSE(expected.empty());
        // Row by row, so a screen cut short shows which rows are missing.
        for (int row = 1; row <= TerminalScreen::ROWS; ++row) {
            EXPECT_EQ(text_of_row(drawn, row), text_of_row(expected, row)) << "row " << row;
        }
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
        const Cells cells = expected_text(picture, {});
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
    std::filesystem::remove_all(folder);
}

}  // namespace
