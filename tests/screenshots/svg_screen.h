#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal_screen.h"

// A cell's size in the pictures, in pixels.
inline constexpr int CELL_WIDTH = 10;
inline constexpr int CELL_HEIGHT = 20;
// Where the grid's top left corner is in the picture, and a text's baseline within its cell.
inline constexpr int GRID_LEFT = 28;
inline constexpr int GRID_TOP = 56;
inline constexpr int TEXT_BASELINE = 15;

// A filled rectangle within one cell, in pixels from the cell's top left corner.
struct CellRect {
    int x;
    int y;
    int width;
    int height;
    int opacity_percent = 100;  // the shades of U+2591-U+2593
    bool operator==(const CellRect&) const = default;
};

// How a box-drawing or block character (U+2500-U+259F) fills its cell, so that lines and blocks
// of neighbouring cells meet edge to edge as on a terminal. Empty for any other character,
// which is drawn as text.
std::vector<CellRect> cell_shapes(std::string_view character);

// The cells of a screen at one moment, row by row.
using ScreenGrid = std::vector<TerminalScreen::Cell>;
ScreenGrid grid_of(const TerminalScreen& screen);

// The screen as an SVG picture of a terminal window: every cell in its colours, bold where bold.
std::string svg_of(const ScreenGrid& grid);

// The screen at a moment of a session, `seconds` after its start.
struct Frame {
    double seconds;
    ScreenGrid grid;
};
// A session as one animated SVG that plays by CSS alone: each frame shows from its moment on,
// the whole lasts `total_seconds`, then it starts again.
std::string animated_svg_of(const std::vector<Frame>& frames, double total_seconds);
