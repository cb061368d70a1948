#pragma once

#include <span>
#include <string>
#include <string_view>

#include <vterm.h>

// An 80x24 terminal emulator that shows what a user would see of the bytes fed to it.
// Rows and columns are 1-based, as the program counts them.
class TerminalScreen {
  public:
    static constexpr int ROWS = 24;
    static constexpr int COLUMNS = 80;

    struct Cell {
        std::string text;  // UTF-8, empty for a blank never written
        bool bold = false;
        int foreground = -1;  // palette index, -1 for the default colour
        int background = -1;
        // The colours as red, green and blue, 0xRRGGBB, default colours resolved.
        unsigned foreground_rgb = 0;
        unsigned background_rgb = 0;
        bool reverse = false;
    };

    TerminalScreen();
    ~TerminalScreen();
    TerminalScreen(const TerminalScreen&) = delete;
    TerminalScreen& operator=(const TerminalScreen&) = delete;

    // A new size, as a terminal window resized; what fits stays where it was.
    void resize(int rows, int columns);
    // Whether the program has the cursor shown (ESC [?25h) or hidden (ESC [?25l).
    bool cursor_visible() const {
        return cursor_visible_;
    }

    // Bytes as the terminal receives them (a pseudo-terminal has already turned LF into CR LF).
    void feed(std::string_view bytes);

    // The text of a row, trailing blanks trimmed.
    std::string row_text(int row) const;
    // The text of columns first..last of a row, blanks kept.
    std::string text_at(int row, int first_column, int last_column) const;
    // The whole screen, one line a row, trailing blanks trimmed.
    std::string contents() const;
    Cell cell(int row, int column) const;
    int cursor_row() const;
    int cursor_column() const;
    int bells() const {
        return bells_;
    }
    // Lines pushed off the top of the screen by scrolling.
    int scrolled_lines() const {
        return scrolled_lines_;
    }

  private:
    static int on_bell(void* user);
    static int on_property(VTermProp property, VTermValue* value, void* user);
    static int on_scroll(int columns, const VTermScreenCell* cells, void* user);
    unsigned rgb(VTermColor colour) const;

    VTerm* terminal_;
    std::string held_back_;
    VTermScreen* screen_;
    int bells_ = 0;
    int rows_ = ROWS;
    int columns_ = COLUMNS;
    bool cursor_visible_ = true;
    int scrolled_lines_ = 0;
};

// A picture file's bytes as the terminal receives them: carriage returns dropped by the program,
// every LF turned into CR LF by the pseudo-terminal's usual output processing.
std::string as_delivered(std::string_view file_bytes);

// What a terminal shows of those bytes.
std::string rendered_contents(std::string_view file_bytes);

// The first row, from 1, where the screen differs from `expected` (contents() of another
// screen), the rows in `skipped` aside; 0 where none does.
int first_differing_row(const TerminalScreen& screen, const std::string& expected,
                        std::span<const int> skipped);
