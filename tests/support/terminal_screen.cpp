/*
 * Runs a libvterm emulator inside the tests and reads back what it shows. Bytes enter through
 * feed(), which passes on complete characters only. While libvterm interprets them it calls the
 * static callbacks, which find their object through the user pointer and update its bell count,
 * scroll count and cursor flag. The readers query libvterm when called and shift between its
 * 0-based positions and the 1-based ones used here; contents() is built from row_text(), text_at()
 * and cell() in turn. The free functions at the end prepare a file's bytes, render them on a fresh
 * screen and compare two screens by row.
 */
#include "terminal_screen.h"

#include <vterm.h>

#include <algorithm>
#include <sstream>

namespace {

// Picks the sequence length from the size of the code point, then spreads its bits six to a
// continuation byte: 0xE9 becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The default flags are tested first, so a default colour gives -1 however it is stored. A colour
// set directly as red, green and blue has no palette index and gives -2.
int colour_index(const VTermColor& colour, bool foreground) {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
        return -1;
    }
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -2;
}

}  // namespace

TerminalScreen::TerminalScreen()
    : terminal_(vterm_new(ROWS, COLUMNS)), screen_(vterm_obtain_screen(terminal_)) {
    vterm_set_utf8(terminal_, 1);
    // Static because libvterm keeps the pointer and not a copy of the table. The entries go by
    // position, so a handler in the wrong slot would answer a different event.
    static const VTermScreenCallbacks callbacks = {nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   &TerminalScreen::on_property,
                                                   &TerminalScreen::on_bell,
                                                   nullptr,
                                                   &TerminalScreen::on_scroll,
                                                   nullptr};
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    // Comes after the callbacks are set; libvterm wants the screen reset before its first use.
    vterm_screen_reset(screen_, 1);
}

TerminalScreen::~TerminalScreen() {
    // Frees the screen layer as well, so screen_ needs no release of its own.
    vterm_free(terminal_);
}

int TerminalScreen::on_bell(void* user) {
    ++static_cast<TerminalScreen*>(user)->bells_;
    return 1;
}

int TerminalScreen::on_property(VTermProp property, VTermValue* value, void* user) {
    // The value is a union, and its boolean member is meaningful only for properties of that type.
    if (property == VTERM_PROP_CURSORVISIBLE) {
        static_cast<TerminalScreen*>(user)->cursor_visible_ = value->boolean != 0;
    }
    return 1;
}

void TerminalScreen::resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(terminal_, rows, columns);
}

int TerminalScreen::on_scroll(int, const VTermScreenCell*, void* user) {
    ++static_cast<TerminalScreen*>(user)->scrolled_lines_;
    return 1;
}

void TerminalScreen::feed(std::string_view bytes) {
    // libvterm loses a UTF-8 character split between two writes: hold back an unfinished one.
    std::string whole = held_back_ + std::string(bytes);
    held_back_.clear();
    std::size_t start = whole.size();
    // Steps back over trailing continuation bytes, four at most, to find the byte that leads the
    // last character. If start reaches 0 there is no lead byte and everything is passed on as it
    // is.
    while (start > 0 && whole.size() - start < 4 &&
           (static_cast<unsigned char>(whole[start - 1]) & 0xC0) == 0x80) {
        --start;
    }
    if (start > 0) {
        const auto lead = static_cast<unsigned char>(whole[start - 1]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const std::size_t present = whole.size() - (start - 1);
        // With "a\xe2\x82" start is 2, the lead byte E2 announces three bytes and two are present,
        // so both are held back and only "a" is written. The next feed() puts them in front of its
        // own bytes.
        if (length > 1 && present < length) {
            held_back_ = whole.substr(start - 1);
            whole.resize(start - 1);
        }
    }
    vterm_input_write(terminal_, whole.data(), whole.size());
}

// Takes the colour by value because the conversion overwrites it in place; the caller's cell keeps
// its palette index.
unsigned TerminalScreen::rgb(VTermColor colour) const {
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    return (unsigned{colour.rgb.red} << 16) | (unsigned{colour.rgb.green} << 8) |
           unsigned{colour.rgb.blue};
}

TerminalScreen::Cell TerminalScreen::cell(int row, int column) const {
    VTermScreenCell raw{};
    // A position off the screen leaves raw zeroed, so the cell comes back with empty text.
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &raw);
    Cell cell;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && raw.chars[i] != 0; ++i) {
        append_utf8(cell.text, raw.chars[i]);
    }
    cell.bold = raw.attrs.bold != 0;
    cell.reverse = raw.attrs.reverse != 0;
    cell.foreground = colour_index(raw.fg, true);
    cell.background = colour_index(raw.bg, false);
    cell.foreground_rgb = rgb(raw.fg);
    cell.background_rgb = rgb(raw.bg);
    return cell;
}

std::string TerminalScreen::text_at(int row, int first_column, int last_column) const {
    std::string text;
    for (int column = first_column; column <= last_column; ++column) {
        const Cell c = cell(row, column);
        // A cell without text counts as one space, so unwritten gaps keep their width.
        text += c.text.empty() ? std::string(" ") : c.text;
    }
    return text;
}

std::string TerminalScreen::row_text(int row) const {
    std::string text = text_at(row, 1, columns_);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string TerminalScreen::contents() const {
    std::string all;
    for (int row = 1; row <= rows_; ++row) {
        all += row_text(row);
        all += '\n';
    }
    return all;
}

int TerminalScreen::cursor_row() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.row + 1;
}

int TerminalScreen::cursor_column() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(terminal_), &position);
    return position.col + 1;
}

std::string as_delivered(std::string_view file_bytes) {
    std::string delivered;
    for (const char byte : file_bytes) {
        // Dropping every CR first makes LF and CR LF files come out alike, with one CR before each
        // LF.
        if (byte == '\r') {
            continue;
        }
        if (byte == '\n') {
            delivered += '\r';
        }
        delivered += byte;
    }
    return delivered;
}

std::string rendered_contents(std::string_view file_bytes) {
    TerminalScreen screen;
    screen.feed(as_delivered(file_bytes));
    return screen.contents();
}

int first_differing_row(const TerminalScreen& screen, const std::string& expected,
                        std::span<const int> skipped) {
    std::istringstream lines(expected);
    std::string line;
    // The lines of `expected` set how many rows are compared; rows of the screen beyond them are
    // not looked at.
    for (int row = 1; std::getline(lines, line); ++row) {
        if (std::find(skipped.begin(), skipped.end(), row) == skipped.end() &&
            screen.row_text(row) != line) {
            return row;
        }
    }
    return 0;
}
