// Box-drawing and block characters drawn as shapes: lines reach exactly the edges they join at,
// neighbours meet edge to edge, corners close, and blocks fill their part of the cell. Colours
// come from the palette, bold brightening them only where the terminal does.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "svg_screen.h"
#include "terminal_screen.h"

namespace {

using Pixels = std::vector<std::vector<bool>>;  // [y][x] within one cell

Pixels pixels_of(const std::string& character) {
    Pixels pixels(CELL_HEIGHT, std::vector<bool>(CELL_WIDTH, false));
    for (const CellRect& r : cell_shapes(character)) {
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.width > 0 && r.height > 0 &&
                    r.x + r.width <= CELL_WIDTH && r.y + r.height <= CELL_HEIGHT)
            << character << " draws outside its cell";
        for (int y = r.y; y < r.y + r.height && y < CELL_HEIGHT; ++y) {
            for (int x = r.x; x < r.x + r.width && x < CELL_WIDTH; ++x) {
                pixels[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = true;
            }
        }
    }
    return pixels;
}

enum Edge { TOP, RIGHT, BOTTOM, LEFT };

// The pixels on one edge of the cell, along it: what a neighbour's line must meet.
std::vector<bool> edge(const Pixels& p, Edge e) {
    std::vector<bool> line;
    if (e == TOP || e == BOTTOM) {
        line = p[e == TOP ? 0 : CELL_HEIGHT - 1];
    } else {
        for (const auto& row : p) {
            line.push_back(row[e == LEFT ? 0 : CELL_WIDTH - 1]);
        }
    }
    return line;
}

// Runs of set pixels along an edge, as (strokes, total width).
std::pair<int, int> strokes(const std::vector<bool>& line) {
    int count = 0;
    int width = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        width += line[i];
        count += line[i] && (i == 0 || !line[i - 1]);
    }
    return {count, width};
}

int connected_parts(Pixels p) {
    int parts = 0;
    for (int y = 0; y < CELL_HEIGHT; ++y) {
        for (int x = 0; x < CELL_WIDTH; ++x) {
            if (!p[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]) {
                continue;
            }
            ++parts;
            std::vector<std::pair<int, int>> todo{{x, y}};
            while (!todo.empty()) {
                const auto [cx, cy] = todo.back();
                todo.pop_back();
                if (cx < 0 || cy < 0 || cx >= CELL_WIDTH || cy >= CELL_HEIGHT ||
                    !p[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx)]) {
                    continue;
                }
                p[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx)] = false;
                todo.insert(todo.end(), {{cx + 1, cy}, {cx - 1, cy}, {cx, cy + 1}, {cx, cy - 1}});
            }
        }
    }
    return parts;
}

struct LineCase {
    const char* character;
    const char* arms;  // top, right, bottom, left: 0 none, 1 light, 2 heavy, 3 double
    int parts;         // separate pieces: a double corner has an outer and an inner one
};

const LineCase LINES[] = {
    {"─", "0101", 1}, {"│", "1010", 1}, {"━", "0202", 1}, {"┌", "0110", 1}, {"┘", "1001", 1},
    {"┬", "0111", 1}, {"┼", "1111", 1}, {"═", "0303", 2}, {"║", "3030", 2}, {"╔", "0330", 2},
    {"╝", "3003", 2}, {"╦", "0333", 3}, {"╬", "3333", 4}, {"╡", "1013", 1}, {"╞", "1310", 1},
    {"╥", "0131", 1}, {"╭", "0110", 1}, {"╴", "0001", 1},
};

TEST(CellShapes, LinesReachTheEdgesOfTheirArmsOnlyAndCloseTheirCorners) {
    for (const LineCase& c : LINES) {
        SCOPED_TRACE(c.character);
        const Pixels p = pixels_of(c.character);
        for (const Edge e : {TOP, RIGHT, BOTTOM, LEFT}) {
            const int weight = c.arms[e] - '0';
            const auto [count, width] = strokes(edge(p, e));
            const int expected_count = weight == 0 ? 0 : weight == 3 ? 2 : 1;
            EXPECT_EQ(count, expected_count) << "edge " << e;
            if (weight == 2) {
                EXPECT_GT(width, strokes(edge(pixels_of("─"), RIGHT)).second) << "not heavy";
            }
        }
        EXPECT_EQ(connected_parts(p), c.parts);
    }
}

TEST(CellShapes, NeighbouringLinesMeetEdgeToEdge) {
    // Those of the frames and tables, in every pairing in which they join.
    const char* characters[] = {"─", "│", "┌", "┐", "└", "┘", "├", "┤", "┬", "┴", "┼", "═",
                                "║", "╔", "╗", "╚", "╝", "╡", "╞", "╠", "╣", "╦", "╩"};
    int joins = 0;
    for (const char* a : characters) {
        for (const char* b : characters) {
            const Pixels pa = pixels_of(a);
            const Pixels pb = pixels_of(b);
            for (const auto& [from, to] : {std::pair{RIGHT, LEFT}, std::pair{BOTTOM, TOP}}) {
                const auto ea = edge(pa, from);
                const auto eb = edge(pb, to);
                // Lines of one kind (both single or both double) continue without a step.
                if (strokes(ea).first != 0 && strokes(ea) == strokes(eb)) {
                    ++joins;
                    EXPECT_EQ(ea, eb) << a << " then " << b;
                }
            }
        }
    }
    EXPECT_GT(joins, 100);
}

TEST(CellShapes, BlocksFillTheirPartOfTheCellAndOtherCharactersAreText) {
    struct BlockCase {
        const char* character;
        int first_x, last_x, first_y, last_y;  // the filled part, inclusive; none if empty
    };
    const BlockCase blocks[] = {
        {"█", 0, CELL_WIDTH - 1, 0, CELL_HEIGHT - 1},
        {"▀", 0, CELL_WIDTH - 1, 0, CELL_HEIGHT / 2 - 1},
        {"▄", 0, CELL_WIDTH - 1, CELL_HEIGHT / 2, CELL_HEIGHT - 1},
        {"▌", 0, CELL_WIDTH / 2 - 1, 0, CELL_HEIGHT - 1},
        {"▐", CELL_WIDTH / 2, CELL_WIDTH - 1, 0, CELL_HEIGHT - 1},
        {"▗", CELL_WIDTH / 2, CELL_WIDTH - 1, CELL_HEIGHT / 2, CELL_HEIGHT - 1},
    };
    for (const BlockCase& c : blocks) {
        SCOPED_TRACE(c.character);
        const Pixels p = pixels_of(c.character);
        for (int y = 0; y < CELL_HEIGHT; ++y) {
            for (int x = 0; x < CELL_WIDTH; ++x) {
                const bool inside =
                    x >= c.first_x && x <= c.last_x && y >= c.first_y && y <= c.last_y;
                ASSERT_EQ(p[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)], inside)
                    << "pixel " << x << "," << y;
            }
        }
    }
    const auto diagonal = pixels_of("▚");
    EXPECT_TRUE(diagonal[0][0] && diagonal[CELL_HEIGHT - 1][CELL_WIDTH - 1]);
    EXPECT_FALSE(diagonal[0][CELL_WIDTH - 1] || diagonal[CELL_HEIGHT - 1][0]);

    const std::vector<CellRect> shade = cell_shapes("▒");
    ASSERT_EQ(shade.size(), 1u);
    EXPECT_EQ(shade[0], (CellRect{0, 0, CELL_WIDTH, CELL_HEIGHT, 50}));

    for (const char* text : {"A", " ", "", "°", "é", "╱", "\xe2\x94"}) {
        EXPECT_TRUE(cell_shapes(text).empty()) << text;
    }
}

TEST(Palettes, BoldBrightensTheFirstEightColoursOnlyWhereTheTerminalDoes) {
    TerminalScreen screen;
    // Bold yellow, bright yellow, bold bright white, bold black on cyan, each on blue.
    screen.feed("\x1b[1;33;44mA\x1b[0;93;44mB\x1b[0;1;97;44mC\x1b[0;1;30;46mD\x1b[0mE");
    struct Case {
        const Palette& palette;
        std::vector<unsigned> fills;  // A to E
        unsigned blue;
    };
    const Case cases[] = {
        {XTERM_PALETTE, {0xffff00, 0xffff00, 0xffffff, 0x7f7f7f, 0xe5e5e5}, 0x0000ee},
        {GNOME_PALETTE, {0xa2734c, 0xe9ad0c, 0xffffff, 0x171421, 0xd0cfcc}, 0x12488b},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.palette.name);
        const std::string svg = svg_of(grid_of(screen), c.palette);
        for (std::size_t i = 0; i < c.fills.size(); ++i) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "fill=\"#%06x\">%c</text>", c.fills[i],
                          static_cast<char>('A' + i));
            EXPECT_NE(svg.find(expected), std::string::npos) << expected;
        }
        char blue[32];
        std::snprintf(blue, sizeof blue, "fill=\"#%06x\"", c.blue);
        EXPECT_NE(svg.find(blue), std::string::npos) << "no background in the palette's blue";
    }
    EXPECT_EQ(palette_named("gnome"), &GNOME_PALETTE);
    EXPECT_EQ(palette_named("vga"), nullptr);
}

}  // namespace
