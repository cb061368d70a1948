#include "console/keys/keys.h"

#include <unistd.h>
#include <cerrno>

#include "console/output/process_end.h"
#include "console/signals/events.h"
#include "console/signals/wait.h"

namespace {

constexpr int NO_BYTE = -1;
constexpr int SCREEN_LOST = -2;
constexpr int FOREVER = WAIT_FOREVER;

// How long after an ESC its next byte may come and still be part of the same key. A terminal
// sends a whole key at once, but a link on the way (ssh, a serial line) can hold its bytes apart
// by some tens of milliseconds. 75 ms is over twice such a gap, and a lone Esc still takes
// effect within a tenth of a second, so it feels immediate.
constexpr int ESCAPE_MILLISECONDS = 75;

// Once ESC [, ESC O or a terminal string's opening (ESC P, ESC ], ESC X, ESC ^, ESC _) is in,
// the key is surely a sequence and only its rest is awaited, so the wait can be long: only a
// sequence that never ends (Alt with one of those keys) pays it in full. A slow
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
// `milliseconds` (or for ever) for it. What a signal asks for is seen to at once; a lost screen
// cuts only the endless wait short, and a timed wait begins again after it.
int input_byte(int milliseconds) {
    for (;;) {
        const WaitResult ready = wait_readable(STDIN_FILENO, milliseconds);
        if (ready == WAIT_TIMED_OUT) {
            return NO_BYTE;
        }
        // A keyboard that cannot be waited on is read all the same: a blocking one waits in the
        // read itself.
        if (ready == WAIT_READY || ready == WAIT_FAILED) {
            unsigned char byte = 0;
            const ssize_t count = read(STDIN_FILENO, &byte, 1);
            if (count == 1) {
                return byte;
            }
            // The end of input, or a dead keyboard: nothing more will come. So too for a
            // non-blocking keyboard that cannot be waited on, which would only be tried again
            // and again.
            if (count == 0 || (errno != EINTR && errno != EAGAIN) ||
                (errno == EAGAIN && ready == WAIT_FAILED)) {
                end_program();
            }
            // A keyboard left non-blocking by another program is waited on again.
            if (errno == EAGAIN) {
                continue;
            }
        }
        // Woken, or the read cut short: a signal asked for something.
        if (see_to_signals() && milliseconds == FOREVER) {
            return SCREEN_LOST;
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

constexpr int BELL = 7;

// A terminal string's body is read for at most this many bytes, its terminator's first byte
// among them. The replies and reports a terminal sends (its identity, a colour, a setting, a
// capability) are tens to a few hundred bytes, so 4 KiB takes any of them whole, and an
// introducer that no terminator follows, or one lost on the way, holds up the keys typed after
// it for no more than these few KiB.
constexpr int STRING_LIMIT = 4096;

// The byte after an ESC that ended a terminal string. Read to see whether the ESC was the
// string's terminator, it is the second byte of the key that the ESC begins.
int held_after_escape = NO_BYTE;

// CSI and SS3: middle bytes from `first_middle` to 0x3F (CSI's parameters and intermediates,
// SS3's parameters only, as in Shift-F2's ESC O 2 Q), then one final byte. Any other byte
// breaks it and is the next key.
void skip_to_final_byte(int byte, int first_middle) {
    while (in_range(byte, first_middle, 0x3F)) {
        byte = sequence_byte(REST_MILLISECONDS);
    }
    if (byte != NO_BYTE && !in_range(byte, 0x40, 0x7E)) {
        held_byte = byte;
    }
}

// A mouse report after ESC [ M, sent when another program left the reports on: button, column
// and row, each 32 more. Each is one raw byte, whatever its value, or with UTF-8 coordinates a
// value over 95 is two bytes (lead 0xC2 to 0xDF, then a continuation byte). A lead byte that no
// continuation byte follows was a raw value, and the byte after it is the next value, or after
// the third the next key.
void skip_mouse_report() {
    int next = NO_BYTE;
    for (int value = 0; value < 3; ++value) {
        const int byte = next != NO_BYTE ? next : input_byte(REST_MILLISECONDS);
        next = NO_BYTE;
        if (byte == NO_BYTE) {
            return;
        }
        if (in_range(byte, 0xC2, 0xDF)) {
            const int second = input_byte(REST_MILLISECONDS);
            if (second == NO_BYTE) {
                return;
            }
            if (!in_range(second, 0x80, 0xBF)) {
                next = second;
            }
        }
    }
    if (next != NO_BYTE) {
        held_byte = next;
    }
}

// A terminal string (DCS, SOS, OSC, PM or APC: ESC P, X, ], ^ or _), a reply to a query that an
// earlier program made or a report of the terminal's own, read through its terminator, BEL or
// ST (ESC \). Its introducer makes the key surely a sequence, so each further byte is awaited as
// long as a sequence's rest (Alt with P, X, ], ^ or _ pays that wait, as Alt with [ or O does).
// An ESC not followed by \ ends the string too, as a terminal takes it: that ESC begins the next
// key. The 8-bit ST (0x9C) is no terminator: in UTF-8 text, such as a window title, it is a
// continuation byte.
void skip_string() {
    for (int length = 0; length < STRING_LIMIT; ++length) {
        const int byte = input_byte(REST_MILLISECONDS);
        switch (byte) {
            case NO_BYTE:
            case BELL:
                return;
            case KEY_ESCAPE:
                held_after_escape = input_byte(REST_MILLISECONDS);
                if (held_after_escape == '\\') {
                    held_after_escape = NO_BYTE;
                } else {
                    held_byte = KEY_ESCAPE;
                }
                return;
            default:
                break;
        }
    }
}

// What follows ESC [.
void skip_bracketed() {
    const int byte = sequence_byte(REST_MILLISECONDS);
    switch (byte) {
        case '[':  // the Linux console's F1 to F5: one more byte
            sequence_byte(REST_MILLISECONDS);
            return;
        case 'M':
            skip_mouse_report();
            return;
        default:  // CSI, mouse reports with the values in parameters among them
            skip_to_final_byte(byte, 0x20);
            return;
    }
}

// The rest of a key that began with ESC.
void skip_sequence() {
    int byte = held_after_escape;
    held_after_escape = NO_BYTE;
    if (byte == NO_BYTE) {
        byte = input_byte(ESCAPE_MILLISECONDS);
    }
    if (byte == KEY_ESCAPE) {  // Alt with a key that itself sends a sequence
        byte = sequence_byte(ESCAPE_MILLISECONDS);
    }
    switch (byte) {
        case 'O':  // SS3: F1 to F4 and the keypad, with a modifier on some terminals
            skip_to_final_byte(sequence_byte(REST_MILLISECONDS), 0x30);
            return;
        case '[':
            skip_bracketed();
            return;
        case 'P':
        case 'X':
        case ']':
        case '^':
        case '_':
            skip_string();
            return;
        default:  // a lone Esc, or Alt with a key
            return;
    }
}

}  // namespace

int wait_for_key() {
    int byte = held_byte;
    held_byte = NO_BYTE;
    if (byte == NO_BYTE) {
        if (screen_lost()) {
            return KEY_SCREEN_LOST;
        }
        byte = input_byte(FOREVER);
        if (byte == SCREEN_LOST) {
            return KEY_SCREEN_LOST;
        }
    }
    if (byte == KEY_ESCAPE) {
        skip_sequence();
    }
    return byte;
}
