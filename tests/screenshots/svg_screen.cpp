#include "svg_screen.h"

#include <cstdio>
#include <sstream>

namespace {

constexpr double CELL_WIDTH = 9.0;
constexpr double CELL_HEIGHT = 18.0;
constexpr double BASELINE = 14.0;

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

Style style_of(const TerminalScreen::Cell& cell) {
    return cell.reverse ? Style{cell.background_rgb, cell.foreground_rgb, cell.bold}
                        : Style{cell.foreground_rgb, cell.background_rgb, cell.bold};
}

}  // namespace

std::string svg_of(const TerminalScreen& screen) {
    const double width = CELL_WIDTH * TerminalScreen::COLUMNS;
    const double height = CELL_HEIGHT * TerminalScreen::ROWS;
    std::ostringstream svg;
    svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" xml:space=\"preserve\" width=\"" << width
        << "\" height=\"" << height << "\" viewBox=\"0 0 " << width << ' ' << height << "\">\n"
        << "<style>text{font-family:'DejaVu Sans Mono',Menlo,Consolas,monospace;"
           "font-size:15px;white-space:pre}.b{font-weight:bold}</style>\n";
    for (int row = 1; row <= TerminalScreen::ROWS; ++row) {
        const double y = (row - 1) * CELL_HEIGHT;
        // Runs of cells in one style: a rectangle for the background, the characters placed
        // one by one so that every column stays where the terminal shows it.
        int column = 1;
        while (column <= TerminalScreen::COLUMNS) {
            const Style style = style_of(screen.cell(row, column));
            int end = column;
            while (end + 1 <= TerminalScreen::COLUMNS &&
                   style_of(screen.cell(row, end + 1)) == style) {
                ++end;
            }
            const double x = (column - 1) * CELL_WIDTH;
            svg << "<rect x=\"" << x << "\" y=\"" << y << "\" width=\""
                << (end - column + 1) * CELL_WIDTH << "\" height=\"" << CELL_HEIGHT << "\" fill=\""
                << hex(style.background) << "\"/>";
            std::string text;
            std::ostringstream positions;
            for (int c = column; c <= end; ++c) {
                text += escaped(screen.cell(row, c).text);
                positions << (c == column ? "" : " ") << (c - 1) * CELL_WIDTH;
            }
            if (text.find_first_not_of(' ') != std::string::npos) {
                svg << "<text" << (style.bold ? " class=\"b\"" : "") << " x=\"" << positions.str()
                    << "\" y=\"" << y + BASELINE << "\" fill=\"" << hex(style.foreground) << "\">"
                    << text << "</text>";
            }
            svg << '\n';
            column = end + 1;
        }
    }
    svg << "</svg>\n";
    return svg.str();
}
