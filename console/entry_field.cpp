#include "console/entry_field.h"

#include <cstddef>
#include <cstring>

#include "console/keys.h"
#include "console/output.h"
#include "console/sequences.h"
#include "console/terminal.h"

namespace {

constexpr int BACKSPACE = 0x08;
constexpr int DELETE = 0x7F;

void echo(const char* bytes, std::size_t count) {
    if (echo_file() >= 0) {
        write_all(echo_file(), bytes, count);
    }
}

void echo_text(const char* text) {
    echo(text, std::strlen(text));
}

// After the last character that fits, the cursor would stand on the panel's border: it is hidden
// while the field is full.
bool full(std::size_t stored, std::size_t capacity) {
    return capacity > 0 && stored == capacity;
}

void hide_cursor_if_full(std::size_t stored, std::size_t capacity) {
    if (full(stored, capacity)) {
        echo_text(SEQ_HIDE_CURSOR);
    }
}

// Takes the last character out of the field and off the screen; once there is room again the
// cursor is back.
void rub_out(std::size_t& stored, std::size_t capacity) {
    if (full(stored, capacity)) {
        echo_text(SEQ_SHOW_CURSOR);
    }
    --stored;
    echo("\b \b", 3);
}

}  // namespace

void read_typed_line(std::span<char> field) {
    if (field.empty()) {
        return;
    }
    const EditingKeys keys = editing_keys();
    const std::size_t capacity = field.size() - 1;
    std::size_t stored = 0;
    for (;;) {
        const int key = next_key();
        if (key == '\n') {
            break;
        }
        if (key == KEY_SCREEN_REPAINTED) {
            echo(field.data(), stored);  // the prompt is back: so is what was typed after it
            hide_cursor_if_full(stored, capacity);
        } else if (key == DELETE || key == BACKSPACE || key == keys.erase) {
            if (stored > 0) {
                rub_out(stored, capacity);
            }
        } else if (key == keys.kill) {
            while (stored > 0) {
                rub_out(stored, capacity);
            }
        } else if (key == keys.word_erase) {
            while (stored > 0 && field[stored - 1] == ' ') {
                rub_out(stored, capacity);
            }
            while (stored > 0 && field[stored - 1] != ' ') {
                rub_out(stored, capacity);
            }
        } else if (key >= ' ' && key <= '~' && stored < capacity) {
            field[stored] = static_cast<char>(key);
            echo(&field[stored], 1);
            ++stored;
            hide_cursor_if_full(stored, capacity);
        }
        // Anything else, a carriage return from a pipe's CR LF included, is no part of a value.
    }
    field[stored] = '\0';
    if (full(stored, capacity)) {
        echo_text(SEQ_SHOW_CURSOR);  // whatever comes next has the cursor as it was
    }
    // Through the terminal's output processing, as its own echo of Enter went: CR LF.
    echo("\n", 1);
}
