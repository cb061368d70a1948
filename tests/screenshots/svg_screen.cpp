#include "svg_screen.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

// The window around the grid: a margin, a title bar, and the terminal's own border.
constexpr int MARGIN = 16;
constexpr int TITLE_BAR = 28;
constexpr int PADDING = 12;
constexpr int GRID_WIDTH = CELL_WIDTH * TerminalScreen::COLUMNS;
constexpr int GRID_HEIGHT = CELL_HEIGHT * TerminalScreen::ROWS;
constexpr int GRID_X = GRID_LEFT;
constexpr int GRID_Y = GRID_TOP;
static_assert(GRID_X == MARGIN + PADDING && GRID_Y == MARGIN + TITLE_BAR + PADDING);
constexpr int WIDTH = GRID_WIDTH + 2 * (MARGIN + PADDING);
constexpr int HEIGHT = GRID_HEIGHT + TITLE_BAR + 2 * (MARGIN + PADDING);
constexpr int BASELINE = TEXT_BASELINE;

// Line geometry within a cell: light and heavy strokes, and the two strokes of a double line
// on either side of the middle.
constexpr int MIDDLE_X = CELL_WIDTH / 2;
constexpr int MIDDLE_Y = CELL_HEIGHT / 2;
constexpr int LIGHT = 2;
constexpr int HEAVY = 4;
constexpr int DOUBLE_OFFSET = 3;

// The box-drawing characters' arms, from their Unicode names: up, right, down, left, each
// 0 for none, 1 light, 2 heavy, 3 double; and the number of dashes of a dashed line.
struct BoxCharacter {
    char32_t code;
    const char* arms;
    int dashes;
};
constexpr BoxCharacter BOX_CHARACTERS[] = {
    {0x2500, "0101", 0}, {0x2501, "0202", 0}, {0x2502, "1010", 0}, {0x2503, "2020", 0},
    {0x2504, "0101", 3}, {0x2505, "0202", 3}, {0x2506, "1010", 3}, {0x2507, "2020", 3},
    {0x2508, "0101", 4}, {0x2509, "0202", 4}, {0x250A, "1010", 4}, {0x250B, "2020", 4},
    {0x250C, "0110", 0}, {0x250D, "0210", 0}, {0x250E, "0120", 0}, {0x250F, "0220", 0},
    {0x2510, "0011", 0}, {0x2511, "0012", 0}, {0x2512, "0021", 0}, {0x2513, "0022", 0},
    {0x2514, "1100", 0}, {0x2515, "1200", 0}, {0x2516, "2100", 0}, {0x2517, "2200", 0},
    {0x2518, "1001", 0}, {0x2519, "1002", 0}, {0x251A, "2001", 0}, {0x251B, "2002", 0},
    {0x251C, "1110", 0}, {0x251D, "1210", 0}, {0x251E, "2110", 0}, {0x251F, "1120", 0},
    {0x2520, "2120", 0}, {0x2521, "2210", 0}, {0x2522, "1220", 0}, {0x2523, "2220", 0},
    {0x2524, "1011", 0}, {0x2525, "1012", 0}, {0x2526, "2011", 0}, {0x2527, "1021", 0},
    {0x2528, "2021", 0}, {0x2529, "2012", 0}, {0x252A, "1022", 0}, {0x252B, "2022", 0},
    {0x252C, "0111", 0}, {0x252D, "0112", 0}, {0x252E, "0211", 0}, {0x252F, "0212", 0},
    {0x2530, "0121", 0}, {0x2531, "0122", 0}, {0x2532, "0221", 0}, {0x2533, "0222", 0},
    {0x2534, "1101", 0}, {0x2535, "1102", 0}, {0x2536, "1201", 0}, {0x2537, "1202", 0},
    {0x2538, "2101", 0}, {0x2539, "2102", 0}, {0x253A, "2201", 0}, {0x253B, "2202", 0},
    {0x253C, "1111", 0}, {0x253D, "1112", 0}, {0x253E, "1211", 0}, {0x253F, "1212", 0},
    {0x2540, "2111", 0}, {0x2541, "1121", 0}, {0x2542, "2121", 0}, {0x2543, "2112", 0},
    {0x2544, "2211", 0}, {0x2545, "1122", 0}, {0x2546, "1221", 0}, {0x2547, "2212", 0},
    {0x2548, "1222", 0}, {0x2549, "2122", 0}, {0x254A, "2221", 0}, {0x254B, "2222", 0},
    {0x254C, "0101", 2}, {0x254D, "0202", 2}, {0x254E, "1010", 2}, {0x254F, "2020", 2},
    {0x2550, "0303", 0}, {0x2551, "3030", 0}, {0x2552, "0310", 0}, {0x2553, "0130", 0},
    {0x2554, "0330", 0}, {0x2555, "0013", 0}, {0x2556, "0031", 0}, {0x2557, "0033", 0},
    {0x2558, "1300", 0}, {0x2559, "3100", 0}, {0x255A, "3300", 0}, {0x255B, "1003", 0},
    {0x255C, "3001", 0}, {0x255D, "3003", 0}, {0x255E, "1310", 0}, {0x255F, "3130", 0},
    {0x2560, "3330", 0}, {0x2561, "1013", 0}, {0x2562, "3031", 0}, {0x2563, "3033", 0},
    {0x2564, "0313", 0}, {0x2565, "0131", 0}, {0x2566, "0333", 0}, {0x2567, "1303", 0},
    {0x2568, "3101", 0}, {0x2569, "3303", 0}, {0x256A, "1313", 0}, {0x256B, "3131", 0},
    {0x256C, "3333", 0}, {0x256D, "0110", 0}, {0x256E, "0011", 0}, {0x256F, "1001", 0},
    {0x2570, "1100", 0}, {0x2574, "0001", 0}, {0x2575, "1000", 0}, {0x2576, "0100", 0},
    {0x2577, "0010", 0}, {0x2578, "0002", 0}, {0x2579, "2000", 0}, {0x257A, "0200", 0},
    {0x257B, "0020", 0}, {0x257C, "0201", 0}, {0x257D, "1020", 0}, {0x257E, "0102", 0},
    {0x257F, "2010", 0},
};

enum Arm { UP, RIGHT, DOWN, LEFT };

int thickness(int weight) {
    return weight == 2 ? HEAVY : LIGHT;
}

// A stroke along an arm, from `start` pixels past the middle (negative: short of it) out to the
// cell's edge, centred `offset` pixels across the arm from the middle.
CellRect stroke(Arm arm, int start, int offset, int width) {
    const int across = (arm == UP || arm == DOWN ? MIDDLE_X : MIDDLE_Y) + offset - width / 2;
    switch (arm) {
        case RIGHT:
            return {MIDDLE_X + start, across, CELL_WIDTH - MIDDLE_X - start, width};
        case LEFT:
            return {0, across, MIDDLE_X - start, width};
        case DOWN:
            return {across, MIDDLE_Y + start, width, CELL_HEIGHT - MIDDLE_Y - start};
        case UP:
        default:
            return {across, 0, width, MIDDLE_Y - start};
    }
}

// Where each stroke of an arm begins so that it meets the strokes of the other arms: a double
// line turns a corner on its outer and inner strokes, runs on where the line goes straight
// through, and stops at a crossing double line.
void add_arm(std::vector<CellRect>& shapes, const int (&weight)[4], Arm arm) {
    const Arm back = static_cast<Arm>((arm + 2) % 4);
    const Arm side_before = static_cast<Arm>(arm == UP || arm == DOWN ? LEFT : UP);
    const Arm side_after = static_cast<Arm>(arm == UP || arm == DOWN ? RIGHT : DOWN);
    const int before = weight[side_before];
    const int after = weight[side_after];
    const int single_half = std::max(before == 1 || before == 2 ? thickness(before) / 2 : 0,
                                     after == 1 || after == 2 ? thickness(after) / 2 : 0);
    if (weight[arm] == 3) {
        for (const int sign : {-1, 1}) {
            const int near = sign < 0 ? before : after;
            const int far = sign < 0 ? after : before;
            int start = 0;
            if (near == 3) {
                start = DOUBLE_OFFSET - LIGHT / 2;
            } else if (weight[back] != 0) {
                start = 0;
            } else if (far == 3) {
                start = -(DOUBLE_OFFSET + LIGHT / 2);
            } else {
                start = -single_half;
            }
            shapes.push_back(stroke(arm, start, sign * DOUBLE_OFFSET, LIGHT));
        }
        return;
    }
    int start = -single_half;
    if (before == 3 && after == 3) {
        start = DOUBLE_OFFSET - LIGHT / 2;
    } else if (before == 3 || after == 3) {
        start = -(DOUBLE_OFFSET + LIGHT / 2);
    }
    shapes.push_back(stroke(arm, start, 0, thickness(weight[arm])));
}

// A dashed line: the cell's length in equal parts, each with a dash in its middle.
std::vector<CellRect> dashed(const int (&weight)[4], int dashes) {
    std::vector<CellRect> shapes;
    const bool across = weight[RIGHT] != 0;
    const int length = across ? CELL_WIDTH : CELL_HEIGHT;
    const int width = thickness(across ? weight[RIGHT] : weight[DOWN]);
    for (int i = 0; i < dashes; ++i) {
        const int from = length * i / dashes;
        const int to = length * (i + 1) / dashes;
        const int gap = std::max(1, (to - from) / 4);
        const int begin = from + gap / 2;
        const int size = to - from - gap;
        if (across) {
            shapes.push_back({begin, MIDDLE_Y - width / 2, size, width});
        } else {
            shapes.push_back({MIDDLE_X - width / 2, begin, width, size});
        }
    }
    return shapes;
}

std::vector<CellRect> block_shapes(char32_t code) {
    constexpr int W = CELL_WIDTH;
    constexpr int H = CELL_HEIGHT;
    if (code == 0x2580) {
        return {{0, 0, W, H / 2}};
    }
    if (code >= 0x2581 && code <= 0x2588) {  // lower eighths up to the full block
        const int height = (H * static_cast<int>(code - 0x2580) + 4) / 8;
        return {{0, H - height, W, height}};
    }
    if (code >= 0x2589 && code <= 0x258F) {  // left eighths, seven down to one
        const int width = (W * static_cast<int>(0x2590 - code) + 4) / 8;
        return {{0, 0, width, H}};
    }
    if (code == 0x2590) {
        return {{W / 2, 0, W - W / 2, H}};
    }
    if (code >= 0x2591 && code <= 0x2593) {  // light, medium and dark shade
        return {{0, 0, W, H, 25 * static_cast<int>(code - 0x2590)}};
    }
    if (code == 0x2594) {
        return {{0, 0, W, (H + 4) / 8}};
    }
    if (code == 0x2595) {
        const int width = (W + 4) / 8;
        return {{W - width, 0, width, H}};
    }
    // Quadrants: upper left, upper right, lower left, lower right.
    constexpr unsigned QUADRANTS[] = {0b0100, 0b1000, 0b0001, 0b1101, 0b1001,
                                      0b0111, 0b1011, 0b0010, 0b0110, 0b1110};
    const unsigned set = QUADRANTS[code - 0x2596];
    std::vector<CellRect> shapes;
    const CellRect quadrant[] = {{0, 0, W / 2, H / 2},
                                 {W / 2, 0, W - W / 2, H / 2},
                                 {0, H / 2, W / 2, H - H / 2},
                                 {W / 2, H / 2, W - W / 2, H - H / 2}};
    for (int i = 0; i < 4; ++i) {
        if ((set >> i) & 1u) {
            shapes.push_back(quadrant[i]);
        }
    }
    return shapes;
}

// The one code point of a cell's text, or 0 if it holds anything else.
char32_t single_code_point(std::string_view text) {
    if (text.size() != 3) {
        return 0;  // U+2500-U+259F take three bytes in UTF-8
    }
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    if ((byte(0) & 0xF0) != 0xE0 || (byte(1) & 0xC0) != 0x80 || (byte(2) & 0xC0) != 0x80) {
        return 0;
    }
    return (char32_t{byte(0) & 0x0Fu} << 12) | (char32_t{byte(1) & 0x3Fu} << 6) |
           char32_t{byte(2) & 0x3Fu};
}

std::string hex(unsigned rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", rgb & 0xFFFFFFu);
    return text;
}

std::string escaped(const std::string& text) {
    if (text == "&") {
        return "&amp;";
    }
    if (text == "<") {
        return "&lt;";
    }
    if (text == ">") {
        return "&gt;";
    }
    return text.empty() ? " " : text;
}

struct Style {
    unsigned foreground;
    unsigned background;
    bool bold;
    bool operator==(const Style&) const = default;
};

// A colour as the palette gives it; one of the 256 beyond the sixteen, or one given as red,
// green and blue, as the emulator resolved it.
unsigned colour_of(const Palette& palette, int index, unsigned rgb, bool foreground, bool bold) {
    if (index == -1) {
        return foreground ? palette.foreground : palette.background;
    }
    if (index < 0 || index > 15) {
        return rgb;
    }
    if (foreground && bold && palette.bold_is_bright && index < 8) {
        index += 8;
    }
    return palette.colours[index];
}

Style style_of(const TerminalScreen::Cell& cell, const Palette& palette) {
    const unsigned foreground =
        colour_of(palette, cell.foreground, cell.foreground_rgb, true, cell.bold);
    const unsigned background =
        colour_of(palette, cell.background, cell.background_rgb, false, false);
    return cell.reverse ? Style{background, foreground, cell.bold}
                        : Style{foreground, background, cell.bold};
}

const TerminalScreen::Cell& at(const ScreenGrid& grid, int row, int column) {
    return grid[static_cast<std::size_t>((row - 1) * TerminalScreen::COLUMNS + column - 1)];
}

bool same_cell(const TerminalScreen::Cell& a, const TerminalScreen::Cell& b) {
    return a.text == b.text && a.bold == b.bold && a.reverse == b.reverse &&
           a.foreground_rgb == b.foreground_rgb && a.background_rgb == b.background_rgb;
}

bool same_row(const ScreenGrid& a, const ScreenGrid& b, int row) {
    for (int column = 1; column <= TerminalScreen::COLUMNS; ++column) {
        if (!same_cell(at(a, row, column), at(b, row, column))) {
            return false;
        }
    }
    return true;
}

// Columns first..last of one row of the grid: their backgrounds, then their lines and blocks as
// shapes, then their text.
void write_row(std::ostream& svg, const ScreenGrid& grid, int row, const Palette& palette,
               int first = 1, int last = TerminalScreen::COLUMNS) {
    const auto style = [&](int column) { return style_of(at(grid, row, column), palette); };
    const int y = GRID_Y + (row - 1) * CELL_HEIGHT;
    int column = first;
    while (column <= last) {
        const unsigned background = style(column).background;
        int end = column;
        while (end < last && style(end + 1).background == background) {
            ++end;
        }
        svg << "<rect x=\"" << GRID_X + (column - 1) * CELL_WIDTH << "\" y=\"" << y << "\" width=\""
            << (end - column + 1) * CELL_WIDTH << "\" height=\"" << CELL_HEIGHT << "\" fill=\""
            << hex(background) << "\"/>";
        column = end + 1;
    }
    // Shapes of one colour and opacity share a path.
    std::map<std::pair<unsigned, int>, std::string> paths;
    std::vector<bool> is_shape(TerminalScreen::COLUMNS + 1, false);
    for (int c = first; c <= last; ++c) {
        const TerminalScreen::Cell& cell = at(grid, row, c);
        const std::vector<CellRect> shapes = cell_shapes(cell.text);
        is_shape[static_cast<std::size_t>(c)] = !shapes.empty();
        for (const CellRect& r : shapes) {
            std::ostringstream d;
            d << 'M' << GRID_X + (c - 1) * CELL_WIDTH + r.x << ' ' << y + r.y << 'h' << r.width
              << 'v' << r.height << 'h' << -r.width << 'z';
            paths[{style(c).foreground, r.opacity_percent}] += d.str();
        }
    }
    for (const auto& [key, d] : paths) {
        svg << "<path d=\"" << d << "\" fill=\"" << hex(key.first) << '"';
        if (key.second != 100) {
            svg << " fill-opacity=\"" << key.second / 100.0 << '"';
        }
        svg << "/>";
    }
    // Text word by word, each character placed on its own column. A renderer that takes only
    // a text's first position still puts every word where it belongs, and at this size the
    // usual monospaced fonts advance by almost exactly one cell.
    column = first;
    while (column <= last) {
        const auto blank = [&](int c) {
            const TerminalScreen::Cell& cell = at(grid, row, c);
            return is_shape[static_cast<std::size_t>(c)] || cell.text.empty() || cell.text == " ";
        };
        if (blank(column)) {
            ++column;
            continue;
        }
        const Style word = style(column);
        int end = column;
        while (end < last && !blank(end + 1) && style(end + 1) == word) {
            ++end;
        }
        std::string text;
        std::ostringstream positions;
        for (int c = column; c <= end; ++c) {
            text += escaped(at(grid, row, c).text);
            positions << (c == column ? "" : " ") << GRID_X + (c - 1) * CELL_WIDTH;
        }
        svg << "<text" << (word.bold ? " class=\"b\"" : "") << " x=\"" << positions.str()
            << "\" y=\"" << y + BASELINE << "\" fill=\"" << hex(word.foreground) << "\">" << text
            << "</text>";
        column = end + 1;
    }
    svg << '\n';
}

// The picture's start: its size and the styles of the cells' text and of the captions.
void write_start(std::ostream& svg, int width, int height, const std::string& extra_style) {
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
        << "<style>text{font-family:'DejaVu Sans Mono',Menlo,Consolas,monospace;font-size:16.6px}"
           ".b{font-weight:bold}rect,path{shape-rendering:crispEdges}"
           ".c{font-family:'DejaVu Sans',Helvetica,Arial,sans-serif;font-size:13px;fill:#b8b8b8}"
        << extra_style << "</style>\n";
}

// Where the keys just pressed are shown in the title bar, right-aligned.
constexpr int KEYS_RIGHT = WIDTH - MARGIN - 14;
constexpr int KEYS_WIDTH = 220;

// The keys in the title bar, over whatever keys were shown there before.
void write_keys(std::ostream& svg, const std::string& keys) {
    svg << "<rect x=\"" << KEYS_RIGHT - KEYS_WIDTH << "\" y=\"" << MARGIN + 4 << "\" width=\""
        << KEYS_WIDTH + 6 << "\" height=\"" << TITLE_BAR - 8 << "\" fill=\"#2d2d2d\"/>";
    if (!keys.empty()) {
        svg << "<text class=\"c\" x=\"" << KEYS_RIGHT << "\" y=\"" << MARGIN + TITLE_BAR / 2 + 5
            << "\" text-anchor=\"end\">pressed: <tspan class=\"k\">" << keys << "</tspan></text>";
    }
    svg << '\n';
}

void write_window(std::ostream& svg, const Palette& palette, const std::string& extra_style) {
    write_start(svg, WIDTH, HEIGHT, extra_style);
    const int window_width = WIDTH - 2 * MARGIN;
    const int window_height = HEIGHT - 2 * MARGIN;
    svg << "<rect x=\"" << MARGIN << "\" y=\"" << MARGIN + 3 << "\" width=\"" << window_width
        << "\" height=\"" << window_height << "\" rx=\"8\" fill=\"#000\" fill-opacity=\"0.3\""
        << " style=\"shape-rendering:auto\"/>\n"
        << "<rect x=\"" << MARGIN << "\" y=\"" << MARGIN << "\" width=\"" << window_width
        << "\" height=\"" << window_height << "\" rx=\"8\" fill=\"#2d2d2d\""
        << " style=\"shape-rendering:auto\"/>\n"
        << "<rect x=\"" << MARGIN << "\" y=\"" << MARGIN + TITLE_BAR << "\" width=\""
        << window_width << "\" height=\"" << window_height - TITLE_BAR - 8 << "\" fill=\""
        << hex(palette.background) << "\"/>\n"
        << "<rect x=\"" << MARGIN << "\" y=\"" << MARGIN + window_height - 16 << "\" width=\""
        << window_width << "\" height=\"16\" rx=\"8\" fill=\"" << hex(palette.background)
        << "\" style=\"shape-rendering:auto\"/>\n";
    const char* dots[] = {"#ff5f57", "#febc2e", "#28c840"};
    for (int i = 0; i < 3; ++i) {
        svg << "<circle cx=\"" << MARGIN + 18 + 20 * i << "\" cy=\"" << MARGIN + TITLE_BAR / 2
            << "\" r=\"6\" fill=\"" << dots[i] << "\"/>";
    }
    svg << "<text class=\"c\" x=\"" << WIDTH / 2 << "\" y=\"" << MARGIN + TITLE_BAR / 2 + 5
        << "\" text-anchor=\"middle\">comfort-advisor \xe2\x80\x94 80\xc3\x97"
           "24</text>\n";
}

}  // namespace

const Palette XTERM_PALETTE = {
    "xterm",
    {0x000000, 0xcd0000, 0x00cd00, 0xcdcd00, 0x0000ee, 0xcd00cd, 0x00cdcd, 0xe5e5e5, 0x7f7f7f,
     0xff0000, 0x00ff00, 0xffff00, 0x5c5cff, 0xff00ff, 0x00ffff, 0xffffff},
    0xe5e5e5,
    0x000000,
    true,
};

const Palette GNOME_PALETTE = {
    "gnome",
    {0x171421, 0xc01c28, 0x26a269, 0xa2734c, 0x12488b, 0xa347ba, 0x2aa1b3, 0xd0cfcc, 0x5e5c64,
     0xf66151, 0x33d17a, 0xe9ad0c, 0x2a7bde, 0xc061cb, 0x33c7de, 0xffffff},
    0xd0cfcc,
    0x171421,
    false,
};

const Palette* palette_named(std::string_view name) {
    for (const Palette* palette : {&XTERM_PALETTE, &GNOME_PALETTE}) {
        if (name == palette->name) {
            return palette;
        }
    }
    return nullptr;
}

std::vector<CellRect> cell_shapes(std::string_view character) {
    const char32_t code = single_code_point(character);
    if (code >= 0x2580 && code <= 0x259F) {
        return block_shapes(code);
    }
    const auto found = std::find_if(std::begin(BOX_CHARACTERS), std::end(BOX_CHARACTERS),
                                    [&](const BoxCharacter& b) { return b.code == code; });
    if (found == std::end(BOX_CHARACTERS)) {
        return {};  // not a box-drawing character, or a diagonal, which stays a glyph
    }
    int weight[4];
    for (int i = 0; i < 4; ++i) {
        weight[i] = found->arms[i] - '0';
    }
    if (found->dashes != 0) {
        return dashed(weight, found->dashes);
    }
    std::vector<CellRect> shapes;
    for (const Arm arm : {UP, RIGHT, DOWN, LEFT}) {
        if (weight[arm] != 0) {
            add_arm(shapes, weight, arm);
        }
    }
    return shapes;
}

ScreenGrid grid_of(const TerminalScreen& screen) {
    ScreenGrid grid;
    grid.reserve(TerminalScreen::ROWS * TerminalScreen::COLUMNS);
    for (int row = 1; row <= TerminalScreen::ROWS; ++row) {
        for (int column = 1; column <= TerminalScreen::COLUMNS; ++column) {
            grid.push_back(screen.cell(row, column));
        }
    }
    return grid;
}

std::string svg_of(const ScreenGrid& grid, const Palette& palette) {
    std::ostringstream svg;
    write_window(svg, palette, "");
    for (int row = 1; row <= TerminalScreen::ROWS; ++row) {
        write_row(svg, grid, row, palette);
    }
    svg << "</svg>\n";
    return svg.str();
}

std::string animated_svg_of(const std::vector<Frame>& frames, double total_seconds,
                            const ScreenGrid& still, const Palette& palette) {
    // Every frame after the first is a layer drawn over the ones before it, holding only the rows
    // (and the keys) that changed; it turns visible at its moment and stays so until the loop
    // starts again. Each row is drawn whole and opaque, so the topmost visible layer of a row is
    // what shows. The still is the topmost layer of all, hidden by an animation of its own: a
    // viewer that runs none shows it, whether it hides the frames by their style or not.
    std::ostringstream style;
    char number[32];
    std::snprintf(number, sizeof number, "%.3f", total_seconds);
    style << ".k{font-weight:bold;fill:#ffffff}"
          << ".f{visibility:hidden;animation:" << number << "s steps(1,end) infinite}"
          << ".s{animation:hide " << number
          << "s infinite}@keyframes hide{0%,100%{visibility:hidden}}";
    std::ostringstream layers;
    const Frame* previous = nullptr;
    int layer = 0;
    for (const Frame& frame : frames) {
        std::vector<int> rows;
        for (int row = 1; row <= TerminalScreen::ROWS; ++row) {
            if (previous == nullptr || !same_row(previous->grid, frame.grid, row)) {
                rows.push_back(row);
            }
        }
        const bool new_keys = previous != nullptr && previous->keys != frame.keys;
        if (rows.empty() && !new_keys) {
            continue;
        }
        if (previous == nullptr) {
            layers << "<g>\n";
        } else {
            ++layer;
            std::snprintf(number, sizeof number, "%.3f",
                          100.0 * std::clamp(frame.seconds / total_seconds, 0.0, 1.0));
            style << "@keyframes k" << layer << "{0%{visibility:hidden}" << number
                  << "%{visibility:visible}}.f" << layer << "{animation-name:k" << layer << '}';
            layers << "<g class=\"f f" << layer << "\">\n";
        }
        if (new_keys) {
            write_keys(layers, frame.keys);
        }
        for (const int row : rows) {
            write_row(layers, frame.grid, row, palette);
        }
        layers << "</g>\n";
        previous = &frame;
    }
    layers << "<g class=\"s\">\n";
    write_keys(layers, "");
    for (int row = 1; row <= TerminalScreen::ROWS; ++row) {
        write_row(layers, still, row, palette);
    }
    layers << "</g>\n";
    std::ostringstream svg;
    write_window(svg, palette, style.str());
    svg << layers.str() << "</svg>\n";
    return svg.str();
}

std::string montage_svg_of(const std::vector<Tile>& tiles, ScreenArea area, int per_row,
                           const Palette& palette) {
    constexpr int GAP = 16;
    constexpr int CAPTION = 24;
    const int tile_width = (area.last_column - area.first_column + 1) * CELL_WIDTH;
    const int tile_height = (area.last_row - area.first_row + 1) * CELL_HEIGHT;
    const int count = static_cast<int>(tiles.size());
    const int rows = (count + per_row - 1) / per_row;
    const int width = per_row * (tile_width + GAP) + GAP;
    const int height = rows * (tile_height + CAPTION + GAP) + GAP;
    std::ostringstream svg;
    write_start(svg, width, height, "");
    svg << "<rect width=\"" << width << "\" height=\"" << height << "\" rx=\"8\" fill=\"#2d2d2d\""
        << " style=\"shape-rendering:auto\"/>\n";
    for (int i = 0; i < count; ++i) {
        const int x = GAP + (i % per_row) * (tile_width + GAP);
        const int y = GAP + (i / per_row) * (tile_height + CAPTION + GAP);
        const Tile& tile = tiles[static_cast<std::size_t>(i)];
        // The tile's view box is its part of the whole screen's coordinates.
        svg << "<svg class=\"tile\" x=\"" << x << "\" y=\"" << y << "\" width=\"" << tile_width
            << "\" height=\"" << tile_height << "\" viewBox=\""
            << GRID_X + (area.first_column - 1) * CELL_WIDTH << ' '
            << GRID_Y + (area.first_row - 1) * CELL_HEIGHT << ' ' << tile_width << ' '
            << tile_height << "\">\n";
        for (int row = area.first_row; row <= area.last_row; ++row) {
            write_row(svg, tile.grid, row, palette, area.first_column, area.last_column);
        }
        svg << "</svg>\n<text class=\"c\" x=\"" << x + tile_width / 2 << "\" y=\""
            << y + tile_height + CAPTION - 7 << "\" text-anchor=\"middle\">" << tile.caption
            << "</text>\n";
    }
    svg << "</svg>\n";
    return svg.str();
}
