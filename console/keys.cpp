#include "console/keys.h"

#include <unistd.h>
#include <cerrno>

#include "console/process_end.h"
#include "console/signals.h"
#include "console/wait.h"

namespace {

constexpr int NO_BYTE = -1;
constexpr int INTERRUPTED = -2;
constexpr int FOREVER = WAIT_FOREVER;

// A terminal sends a key's whole sequence at once; a byte that has not come this soon after
// an ESC belongs to the next key. Short enough that a lone Esc feels immediate.
constexpr int SEQUENCE_MILLISECONDS = 25;

// The byte that ended a sequence it did not belong to: it is the next key.
int held_byte = NO_BYTE;

// One byte per read, so whatever follows stays queued for the next key or line. Waits up to
// `milliseconds` (or for ever) for it; a signal cuts only the endless wait short.
int input_byte(int milliseconds) {
    bool wait_first = milliseconds != FOREVER;
    for (;;) {
        if (wait_first) {
            const WaitResult ready = wait_readable(STDIN_FILENO, milliseconds);
            if (ready == WAIT_TIMED_OUT) {
                return NO_BYTE;
            }
            if (ready == WAIT_INTERRUPTED) {
                if (milliseconds == FOREVER) {
                    return INTERRUPTED;
                }
                continue;
            }
        }
        unsigned char byte = 0;
        const ssize_t count = read(STDIN_FILENO, &byte, 1);
        if (count == 1) {
            return byte;
        }
        if (count < 0 && errno == EINTR) {
            if (milliseconds == FOREVER) {
                return INTERRUPTED;
            }
            continue;
        }
        // A keyboard left non-blocking by another program is waited on in poll, not taken for
        // the end of input.
        wait_first = count < 0 && errno == EAGAIN;
        if (!wait_first) {
            end_program();  // end of input or a dead keyboard: nothing more will come
        }
    }
}

constexpr bool in_range(int byte, int first, int last) {
    return byte >= first && byte <= last;
}

// The rest of a key that began with ESC.
void skip_sequence() {
    int byte = input_byte(SEQUENCE_MILLISECONDS);
    while (byte == KEY_ESCAPE) {  // Alt with a key that itself sends a sequence
        byte = input_byte(SEQUENCE_MILLISECONDS);
    }
    switch (byte) {
        case NO_BYTE:  // a lone Esc
            return;
        case 'O':  // SS3: one more byte (F1 to F4, keypad)
            input_byte(SEQUENCE_MILLISECONDS);
            return;
        case '[':
            break;
        default:  // Alt with a key
            return;
    }
    byte = input_byte(SEQUENCE_MILLISECONDS);
    if (byte == '[') {  // the Linux console's F1 to F5
        input_byte(SEQUENCE_MILLISECONDS);
        return;
    }
    // CSI: parameter and intermediate bytes, then one final byte.
    while (in_range(byte, 0x20, 0x3F)) {
        byte = input_byte(SEQUENCE_MILLISECONDS);
    }
    if (byte != NO_BYTE && !in_range(byte, 0x40, 0x7E)) {
        held_byte = byte;
    }
}

}  // namespace

int key_or_interruption() {
    const int byte = input_byte(FOREVER);
    if (byte == INTERRUPTED) {
        return KEY_INTERRUPTED;
    }
    if (byte == KEY_ESCAPE) {
        skip_sequence();
    }
    return byte;
}

int next_key() {
    if (held_byte != NO_BYTE) {
        const int byte = held_byte;
        held_byte = NO_BYTE;
        return byte;
    }
    for (;;) {
        if (repaint_if_continued()) {
            return KEY_SCREEN_REPAINTED;
        }
        const int key = key_or_interruption();
        if (key != KEY_INTERRUPTED) {
            return key;
        }
    }
}

int read_key() {
    for (;;) {
        const int key = next_key();
        if (key != KEY_SCREEN_REPAINTED) {
            return key;
        }
    }
}
