#include "console/keys/keys.h"

#include <unistd.h>
#include <cerrno>

#include "console/output/ending.h"
#include "console/signals/signals.h"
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

// Once ESC [, ESC O, ESC N, an intermediate byte after ESC or a terminal string's opening (ESC P,
// ESC ], ESC X, ESC ^, ESC _), or one of their 8-bit forms, is in,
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
// `milliseconds` (or for ever) for it. A signal's record ends the endless wait, for the event
// loop to act on; a timed wait for the rest of a sequence goes on, on the keyboard alone, so
// that the sequence stays one key.
int input_byte(int milliseconds) {
    const long long deadline = monotonic_now() + milliseconds * NANOSECONDS_PER_MILLISECOND;
    bool woken = false;
    for (;;) {
        int left = milliseconds;
        if (milliseconds != FOREVER) {
            const long long now = monotonic_now();
            left = now >= deadline
                       ? 0
                       : static_cast<int>((deadline - now + NANOSECONDS_PER_MILLISECOND - 1) /
                                          NANOSECONDS_PER_MILLISECOND);
        }
        const WaitResult ready = woken ? wait_on(STDIN_FILENO, FOR_READING, -1, left)
                                       : wait_or_wake(STDIN_FILENO, FOR_READING, left);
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
                end_program(END_BELOW_PICTURE);
            }
            continue;  // cut short, or a keyboard left non-blocking by another program
        }
        if (!events_waiting()) {
            drain_wake_pipe();  // a signal that recorded nothing, or a wake-up already seen to
            continue;
        }
        if (milliseconds == FOREVER) {
            return SCREEN_LOST;
        }
        woken = true;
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
constexpr int CANCEL = 0x18;      // CAN
constexpr int SUBSTITUTE = 0x1A;  // SUB
// The 8-bit string terminator (ST).
constexpr int EIGHT_BIT_TERMINATOR = 0x9C;

// The byte after an ESC that ended a terminal string. Read to see whether the ESC was the
// string's terminator, it is the second byte of the key that the ESC begins.
int held_after_escape = NO_BYTE;

// How a UTF-8 character goes on after its first byte: how many more bytes, and the range of the
// second (the later ones are 0x80 to 0xBF), which keeps out overlong forms and surrogates.
struct CharacterShape {
    int first;
    int last;
    int more;
    int second_first;
    int second_last;
};

constexpr CharacterShape CHARACTER_SHAPES[] = {
    {0xC2, 0xDF, 1, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0xA0, 0xBF}, {0xE1, 0xEC, 2, 0x80, 0xBF},
    {0xED, 0xED, 2, 0x80, 0x9F}, {0xEE, 0xEF, 2, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x80, 0x8F},
};

const CharacterShape* character_shape(int byte) {
    for (const CharacterShape& shape : CHARACTER_SHAPES) {
        if (in_range(byte, shape.first, shape.last)) {
            return &shape;
        }
    }
    return nullptr;
}

// The rest of a UTF-8 character whose first byte is in, so that the character is one key and
// none of its bytes is read as a key of its own (0x9B in "ě" is no CSI). A terminal sends a
// character at once, but a link may hold its bytes apart as it does a sequence's, so each is
// awaited as long. A byte that cannot go on the character is the next key.
void skip_character(const CharacterShape& shape) {
    for (int index = 0; index < shape.more; ++index) {
        const int byte = input_byte(REST_MILLISECONDS);
        if (byte == NO_BYTE) {
            return;
        }
        const bool fits = index == 0 ? in_range(byte, shape.second_first, shape.second_last)
                                     : in_range(byte, 0x80, 0xBF);
        if (!fits) {
            held_byte = byte;
            return;
        }
    }
}

// CSI, SS2 and SS3: middle bytes from `first_middle` to 0x3F (CSI's parameters and
// intermediates, SS2's and SS3's parameters only, as in Shift-F2's ESC O 2 Q), then one final
// byte. Any other byte breaks it and is the next key: CAN and SUB, which cancel a sequence, among
// them.
void skip_to_final_byte(int byte, int first_middle) {
    while (in_range(byte, first_middle, 0x3F)) {
        byte = sequence_byte(REST_MILLISECONDS);
    }
    if (byte != NO_BYTE && !in_range(byte, 0x40, 0x7E)) {
        held_byte = byte;
    }
}

// An escape sequence with intermediate bytes (0x20 to 0x2F) after its ESC, such as ESC ! e or
// ESC $ Q: more intermediates, then one final byte (0x30 to 0x7E). Any other byte breaks it and
// is the next key. Once an intermediate is in, the key is a sequence, as after ESC [; Alt with a
// space or with one of !"#$%&'()*+,-./ pays the wait, as Alt with [ does.
void skip_intermediates() {
    int byte = sequence_byte(REST_MILLISECONDS);
    while (in_range(byte, 0x20, 0x2F)) {
        byte = sequence_byte(REST_MILLISECONDS);
    }
    if (byte != NO_BYTE && !in_range(byte, 0x30, 0x7E)) {
        held_byte = byte;
    }
}

// Whether a byte can come next in a mouse report with UTF-8 coordinates: a value's first byte
// (0x20 to 0x7F, or a lead byte 0xC2 to 0xDF) or, after a lead byte, its continuation byte.
constexpr bool fits_utf8_report(int byte, bool after_lead) {
    return after_lead ? in_range(byte, 0x80, 0xBF)
                      : in_range(byte, 0x20, 0x7F) || in_range(byte, 0xC2, 0xDF);
}

// A mouse report after ESC [ M, sent when another program left the reports on: button, column
// and row, each 32 more. A raw report is three bytes, whatever their values. With UTF-8
// coordinates a value over 95 is two bytes, a lead byte (0xC2 to 0xDF) and a continuation byte,
// so such a report is three to six bytes. Both readings are followed at once:
// - a byte that cannot be part of a UTF-8 report (a control byte, 0x80 to 0xC1, 0xE0 and above,
//   or a lead byte without its continuation byte after it) makes the report raw, and it ends
//   with its third byte;
// - a report that still reads as UTF-8 after three bytes but has fewer than three values then
//   (a lead and a continuation byte were one UTF-8 value over 95, or a raw column from 162 to
//   191 and a raw row from 96 to 159) goes on to its next byte if that can go on it; it is raw,
//   and ended, if the byte cannot (the ESC of the next report in a stream of them, say) or if
//   none comes in time.
// So a UTF-8 report is never misread, and a raw one only on a terminal at least 162 columns
// wide and 96 rows tall, by a printable key typed within the wait after a click in that corner.
// A report that came after the 8-bit CSI is raw: a terminal in UTF-8 sends its C1 controls as
// UTF-8 characters, so one that sends the raw byte is not in UTF-8.
void skip_mouse_report(bool raw) {
    int count = 0;
    int values = 0;  // the values the UTF-8 reading has whole
    bool after_lead = false;
    while (count < 3 || (!raw && values < 3)) {
        const int byte = input_byte(REST_MILLISECONDS);
        if (byte == NO_BYTE) {
            return;
        }
        if (!raw && !fits_utf8_report(byte, after_lead)) {
            if (count >= 3) {
                held_byte = byte;
                return;
            }
            raw = true;
        }
        ++count;
        after_lead = !after_lead && in_range(byte, 0xC2, 0xDF);
        values += after_lead ? 0 : 1;
    }
}

// A terminal string (DCS, SOS, OSC, PM or APC: ESC P, X, ], ^ or _), a reply to a query that an
// earlier program made or a report of the terminal's own, read through its terminator, BEL or
// ST (ESC \), however long it is: a clipboard's contents can be many KiB, and its tail must not
// be read as keys. Nothing of it is kept. Its introducer makes the key surely a sequence, so each
// further byte is awaited as long as a sequence's rest (Alt with P, X, ], ^ or _ pays that wait,
// as Alt with [ or O does), and a string that no terminator ends is given up once none comes. An
// ESC not followed by \ ends the string too, as a terminal takes it: that ESC begins the next
// key; so do CAN and SUB, which cancel it and are the next key. The 8-bit ST (0x9C) ends only a
// string begun with an 8-bit introducer: in a string begun with ESC, such as a window title in
// UTF-8, it is a continuation byte.
void skip_string(bool eight_bit) {
    for (;;) {
        const int byte = input_byte(REST_MILLISECONDS);
        switch (byte) {
            case NO_BYTE:
            case BELL:
                return;
            case CANCEL:
            case SUBSTITUTE:
                held_byte = byte;
                return;
            case EIGHT_BIT_TERMINATOR:
                if (eight_bit) {
                    return;
                }
                break;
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

// What follows CSI (ESC [ or 0x9B).
void skip_bracketed(bool eight_bit) {
    const int byte = sequence_byte(REST_MILLISECONDS);
    switch (byte) {
        case '[':  // the Linux console's F1 to F5: one more byte
            sequence_byte(REST_MILLISECONDS);
            return;
        case 'M':
            skip_mouse_report(eight_bit);
            return;
        default:  // CSI, mouse reports with the values in parameters among them
            skip_to_final_byte(byte, 0x20);
            return;
    }
}

// The rest of a sequence whose introducer is in: the byte after ESC, or the 7-bit form
// (`byte` - 0x40) of an 8-bit one.
void skip_introduced(int byte, bool eight_bit) {
    switch (byte) {
        case 'N':  // SS2: the keypad and function keys of some terminals
        case 'O':  // SS3: F1 to F4 and the keypad, with a modifier on some terminals
            skip_to_final_byte(sequence_byte(REST_MILLISECONDS), 0x30);
            return;
        case '[':
            skip_bracketed(eight_bit);
            return;
        case 'P':
        case 'X':
        case ']':
        case '^':
        case '_':
            skip_string(eight_bit);
            return;
        default:
            break;
    }
    if (in_range(byte, 0x20, 0x2F)) {
        skip_intermediates();
    } else if (const CharacterShape* shape = character_shape(byte)) {
        skip_character(*shape);  // Alt with a character of more than one byte
    }
    // Otherwise a lone Esc, or Alt with a key.
}

// The 8-bit controls that introduce a sequence, each read as its 7-bit form: SS2, SS3, CSI and
// the strings' introducers DCS, SOS, OSC, PM and APC. Such a byte is a key's first byte only
// where no UTF-8 lead byte comes before it, since a lead byte takes its continuation bytes with
// it: there it cannot be part of a character.
constexpr bool introduces_sequence(int byte) {
    switch (byte) {
        case 0x8E:
        case 0x8F:
        case 0x90:
        case 0x98:
        case 0x9B:
        case 0x9D:
        case 0x9E:
        case 0x9F:
            return true;
        default:
            return false;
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
    if (introduces_sequence(byte)) {  // Alt with a key that sends an 8-bit sequence
        skip_introduced(byte - 0x40, true);
    } else {
        skip_introduced(byte, false);
    }
}

}  // namespace

int wait_for_key() {
    int byte = held_byte;
    held_byte = NO_BYTE;
    if (byte == NO_BYTE) {
        byte = input_byte(FOREVER);
        if (byte == SCREEN_LOST) {
            return KEY_EVENT;
        }
    }
    if (byte == KEY_ESCAPE) {
        skip_sequence();
    } else if (introduces_sequence(byte)) {
        skip_introduced(byte - 0x40, true);
        return KEY_ESCAPE;
    } else if (const CharacterShape* shape = character_shape(byte)) {
        skip_character(*shape);
    }
    return byte;
}
