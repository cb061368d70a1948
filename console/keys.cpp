#include "console/keys.h"

#include <unistd.h>
#include <cerrno>

#include "console/events.h"
#include "console/process_end.h"
#include "console/wait.h"

namespace {

constexpr int NO_BYTE = -1;
constexpr int INTERRUPTED = -2;
constexpr int FOREVER = WAIT_FOREVER;

// How long after an ESC its next byte may come and still be part of the same key. A terminal
// sends a whole key at once, but a link on the way (ssh, a serial line) can hold its bytes apart
// by some tens of milliseconds. 75 ms is over twice such a gap, and a lone Esc still takes
// effect within a tenth of a second, so it feels immediate.
constexpr int ESCAPE_MILLISECONDS = 75;

// Once ESC [ or ESC O is in, the key is surely a sequence and only its rest is awaited, so the
// wait can be long: only a sequence that never ends (Alt with [ or O) pays it in full. A slow
// link holds bytes apart by 150 ms and more, and a packet lost on an ssh link is sent again
// only after at least 200 ms; 500 ms covers both. The wait is for each byte, not for the whole
// sequence: each byte can come in a packet of its own with a delay of its own, and a whole-sequence
// deadline would cut the longest keys (six bytes: a mouse report, Ctrl with a cursor key)
// short on the very links that need the wait.
constexpr int REST_MILLISECONDS = 500;

// A byte read but not yet taken as a key: the one that broke a sequence, or an ESC that began
// a new key inside one.
int held_byte = NO_BYTE;

// One byte per read, so whatever follows stays queued for the next key or line. Waits up to
// `milliseconds` (or for ever) for it. What a signal asks for is seen to at once; that cuts
// only the endless wait short, and a timed wait begins again after it.
int input_byte(int milliseconds) {
    for (;;) {
        const WaitResult ready = wait_readable(STDIN_FILENO, milliseconds);
        if (ready == WAIT_TIMED_OUT) {
            return NO_BYTE;
        }
        bool signalled = ready == WAIT_WOKEN;
        if (!signalled) {
            unsigned char byte = 0;
            const ssize_t count = read(STDIN_FILENO, &byte, 1);
            if (count == 1) {
                return byte;
            }
            // A keyboard left non-blocking by another program is waited on again, not taken
            // for the end of input. Anything else is the end: nothing more will come.
            signalled = count < 0 && errno == EINTR;
            if (count == 0 || (!signalled && errno != EAGAIN)) {
                end_program();
            }
        }
        if (signalled) {
            act_on_signals();
            if (milliseconds == FOREVER) {
                return INTERRUPTED;
            }
        }
    }
}

// The next byte of a sequence. An ESC is no part of it: it begins the next key, and is held
// for that.
int sequence_byte(int milliseconds) {
    const int byte = input_byte(milliseconds);
    if (byte == KEY_ESCAPE) {
        held_byte = byte;
        return NO_BYTE;
    }
    return byte;
}

constexpr bool in_range(int byte, int first, int last) {
    return byte >= first && byte <= last;
}

// CSI: parameter and intermediate bytes, then one final byte. Any other byte breaks it and is
// the next key.
void skip_control_sequence(int byte) {
    while (in_range(byte, 0x20, 0x3F)) {
        byte = sequence_byte(REST_MILLISECONDS);
    }
    if (byte != NO_BYTE && !in_range(byte, 0x40, 0x7E)) {
        held_byte = byte;
    }
}

// What follows ESC [.
void skip_bracketed() {
    const int byte = sequence_byte(REST_MILLISECONDS);
    switch (byte) {
        case '[':  // the Linux console's F1 to F5: one more byte
            sequence_byte(REST_MILLISECONDS);
            return;
        case 'M':  // a mouse click, when another program left the reports on: three raw bytes
            for (int raw = 0; raw < 3; ++raw) {
                if (input_byte(REST_MILLISECONDS) == NO_BYTE) {
                    return;
                }
            }
            return;
        default:
            skip_control_sequence(byte);
            return;
    }
}

// The rest of a key that began with ESC.
void skip_sequence() {
    int byte = input_byte(ESCAPE_MILLISECONDS);
    if (byte == KEY_ESCAPE) {  // Alt with a key that itself sends a sequence
        byte = sequence_byte(ESCAPE_MILLISECONDS);
    }
    switch (byte) {
        case 'O':  // SS3: one more byte (F1 to F4, keypad)
            sequence_byte(REST_MILLISECONDS);
            return;
        case '[':
            skip_bracketed();
            return;
        default:  // a lone Esc, or Alt with a key
            return;
    }
}

}  // namespace

int key_or_interruption() {
    int byte = held_byte;
    held_byte = NO_BYTE;
    if (byte == NO_BYTE) {
        byte = input_byte(FOREVER);
        if (byte == INTERRUPTED) {
            return KEY_INTERRUPTED;
        }
    }
    if (byte == KEY_ESCAPE) {
        skip_sequence();
    }
    return byte;
}

int next_key() {
    if (held_byte != NO_BYTE) {
        return key_or_interruption();  // the next key is already in: no repaint comes first
    }
    for (;;) {
        if (repaint_if_due()) {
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
