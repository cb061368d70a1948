#include "console/keys/entry_field.h"

#include <cstring>

#include "console/output/output.h"
#include "console/terminal/sequences.h"
#include "console/terminal/terminal.h"

namespace {

constexpr int BACKSPACE = 0x08;
constexpr int DELETE = 0x7F;

// The rub-out of the last character: back, a space over it, back again.
constexpr char RUB_OUT[] = "\b \b";

void echo(const char* bytes, std::size_t count) {
    if (echo_file() >= 0) {
        put_to(echo_file(), bytes, count);
    }
}

void echo_sequence(const char* rest) {
    const Composed sequence = compose(WITH_ESC, rest);
    echo(sequence.bytes, sequence.length);
}

// The room for characters: the field less its terminator.
std::size_t capacity_of(std::span<const char> field) {
    return field.empty() ? 0 : field.size() - 1;
}

// After the last character that fits, the cursor would stand on the panel's border: it is hidden
// while the field is full.
bool full(std::size_t stored, std::size_t capacity) {
    return capacity > 0 && stored == capacity;
}

void hide_cursor_if_full(std::size_t stored, std::size_t capacity) {
    if (full(stored, capacity)) {
        echo_sequence(SEQ_HIDE_CURSOR);
    }
}

// Takes the last character out of the field and off the screen; once there is room again the
// cursor is back.
void rub_out(std::size_t& stored, std::size_t capacity) {
    if (full(stored, capacity)) {
        echo_sequence(SEQ_SHOW_CURSOR);
    }
    --stored;
    echo(RUB_OUT, sizeof RUB_OUT - 1);
}

}  // namespace

bool take_typed_key(std::span<char> field, std::size_t& stored, int key) {
    if (field.empty()) {
        return true;
    }
    const EditingKeys keys = editing_keys();
    const std::size_t capacity = capacity_of(field);
    if (key == '\n') {
        field[stored] = '\0';
        if (full(stored, capacity)) {
            echo_sequence(SEQ_SHOW_CURSOR);  // whatever comes next has the cursor as it was
        }
        // Through the terminal's output processing, as its own echo of Enter went: CR LF.
        echo("\n", 1);
        return true;
    }
    if (key == DELETE || key == BACKSPACE || key == keys.erase) {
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
    return false;
}

void echo_typed_again(std::span<const char> field, std::size_t stored) {
    echo(field.data(), stored);
    hide_cursor_if_full(stored, capacity_of(field));
}
