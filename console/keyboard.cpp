#include "console/keyboard.h"

#include <unistd.h>
#include <cerrno>
#include <cstddef>

#include "console/process_end.h"
#include "console/terminal_modes.h"

namespace {

// One byte per read, so whatever follows stays queued for the next key or line.
unsigned char read_input_byte() {
    for (;;) {
        unsigned char byte = 0;
        const ssize_t count = read(STDIN_FILENO, &byte, 1);
        if (count == 1) {
            return byte;
        }
        if (count < 0 && errno == EINTR) {
            continue;
        }
        end_program();  // end of input or a dead keyboard: nothing more will come
    }
}

}  // namespace

int read_key() {
    return read_input_byte();
}

void read_typed_line(std::span<char> field) {
    if (field.empty()) {
        return;
    }
    enter_line_mode();
    std::size_t stored = 0;
    for (;;) {
        const unsigned char byte = read_input_byte();
        if (byte == '\n') {
            break;
        }
        if (byte != '\r' && stored + 1 < field.size()) {
            field[stored++] = static_cast<char>(byte);
        }
    }
    field[stored] = '\0';
    enter_key_mode();
}
