#include "console/entry_field.h"

#include <cstddef>

#include "console/keys.h"
#include "console/output.h"
#include "console/terminal_modes.h"

namespace {

constexpr int BACKSPACE = 0x08;
constexpr int DELETE = 0x7F;

void echo(const char* bytes, std::size_t count) {
    if (echo_file() >= 0) {
        write_all(echo_file(), bytes, count);
    }
}

// Takes the last character out of the field and off the screen.
void rub_out(std::size_t& stored) {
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
        } else if (key == DELETE || key == BACKSPACE || key == keys.erase) {
            if (stored > 0) {
                rub_out(stored);
            }
        } else if (key == keys.kill) {
            while (stored > 0) {
                rub_out(stored);
            }
        } else if (key == keys.word_erase) {
            while (stored > 0 && field[stored - 1] == ' ') {
                rub_out(stored);
            }
            while (stored > 0 && field[stored - 1] != ' ') {
                rub_out(stored);
            }
        } else if (key >= ' ' && key <= '~' && stored < capacity) {
            field[stored] = static_cast<char>(key);
            echo(&field[stored], 1);
            ++stored;
        }
        // Anything else, a carriage return from a pipe's CR LF included, is no part of a value.
    }
    field[stored] = '\0';
    // Through the terminal's output processing, as its own echo of Enter went: CR LF.
    echo("\n", 1);
}
