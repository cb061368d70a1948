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

// A terminal's sixteen colours and its default ones, and whether it draws bold text in the
// first eight colours with the bright eight, as xterm does; many terminals keep the colour.
struct Palette {
    const char* name;
    unsigned colours[16];
    unsigned foreground;
    unsigned background;
    bool bold_is_bright;
};
extern const Palette XTERM_PALETTE;
extern const Palette GNOME_PALETTE;  // GNOME Terminal's default: bold keeps its colour
// The palette of that name, or nullptr.
const Palette* palette_named(std::string_view name);

// The screen as an SVG picture of a terminal window: every cell in its colours, bold where bold.
std::string svg_of(const ScreenGrid& grid, const Palette& palette = XTERM_PALETTE);

// The screen at a moment of a session, `seconds` after its start, and the keys just pressed.
struct Frame {
    double seconds;
    ScreenGrid grid;
    std::string keys;
};
// A session as one animated SVG that plays by CSS alone: each frame shows from its moment on,
// with its keys in the window's title bar, the whole lasts `total_seconds`, then it starts
// again. A viewer that runs no animation shows `still` instead.
std::string animated_svg_of(const std::vector<Frame>& frames, double total_seconds,
                            const ScreenGrid& still, const Palette& palette = XTERM_PALETTE);

// Rows and columns of the screen, from 1, both ends included.
struct ScreenArea {
    int first_row;
    int last_row;
    int first_column;
    int last_column;
};
// The menu's message panel and its shadow, with a cell of the menu around them.
inline constexpr ScreenArea ANSWERS_AREA{14, 21, 10, 37};

// One part of a screen with its caption.
struct Tile {
    ScreenGrid grid;
    std::string caption;
};
// The same part of several screens side by side, `per_row` of them a row, each cut out of its
// screen as an SVG of its own (class "tile") whose cells keep their places on the whole screen.
std::string montage_svg_of(const std::vector<Tile>& tiles, ScreenArea area, int per_row,
                           const Palette& palette = XTERM_PALETTE);
