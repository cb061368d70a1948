#include "console/keys/keys.h"

#include <unistd.h>
#include <cerrno>

#include "console/output/ending.h"
#include "console/signals/signals.h"
#include "console/signals/wait.h"
#include "console/terminal/terminal.h"

// The key reader is one state machine, in the shape terminals parse the same grammar with: a
// table of (state, byte range) -> (action, next state), and one loop that feeds it a byte at a
// time. Each state waits for its next byte as long as it says, and a wait that runs out is a
// transition too. A byte that breaks a sequence is the machine's one look-ahead: it is fed again
// as the first byte of the next key.

namespace {

constexpr int NO_BYTE = -1;
constexpr int EVENT = -2;
constexpr int FOREVER = WAIT_FOREVER;

// How long the next byte of a key may take after the one before and still be part of it: a
// link on the way (ssh, a serial line) can hold a key's bytes some tens of milliseconds apart.
// After an ESC, over twice such a gap, yet short enough that a lone Esc feels immediate. Once
// the bytes can only be a sequence's or a character's, long enough for a slow link (150 ms) or
// an ssh packet sent again (200 ms). The wait is for each byte, since each may come in a packet
// of its own.
constexpr int ESCAPE_MILLISECONDS = 75;
constexpr int REST_MILLISECONDS = 500;

// The wait for a byte: to a deadline on the monotonic clock, or none.
constexpr long long NO_DEADLINE = -1;

int milliseconds_until(long long deadline) {
    if (deadline == NO_DEADLINE) {
        return FOREVER;
    }
    const long long left = deadline - monotonic_now();
    // Rounded up, so the wait never ends before the deadline.
    return left > 0 ? static_cast<int>((left + NANOSECONDS_PER_MILLISECOND - 1) /
                                       NANOSECONDS_PER_MILLISECOND)
                    : 0;
}

// One byte per read, so whatever follows stays queued for the next key or line. Waits until
// the deadline for it, and says so instead when a signal recorded something first, whether a
// key was begun or not. A signal that recorded nothing does not put the deadline off.
int input_byte(long long deadline) {
    for (;;) {
        const WaitResult ready =
            wait_or_wake(STDIN_FILENO, FOR_READING, milliseconds_until(deadline));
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
                // A read from the background (EIO in an orphaned group) is the event loop's.
                if (count < 0 && in_background()) {
                    return EVENT;
                }
                end_program(END_BELOW_PICTURE);
            }
            continue;  // cut short, or a keyboard left non-blocking by another program
        }
        if (events_waiting()) {
            return EVENT;
        }
    }
}

enum State {
    GROUND,                // between keys: the next byte begins one
    ESCAPE,                // after ESC: a lone Esc, Alt with a key, or a sequence
    ALT_ESCAPE,            // after ESC ESC: Alt with a key that itself sends a sequence
    ESCAPE_INTERMEDIATE,   // ESC and intermediate bytes, as in ESC ! e or ESC $ Q
    SINGLE_SHIFT,          // SS2 or SS3 (ESC N, ESC O): parameters, then one final byte
    CSI_ENTRY,             // just after CSI (ESC [)
    CSI_ENTRY_8BIT,        // just after the 8-bit CSI (0x9B)
    CSI_PARAMETERS,        // CSI's parameter and intermediate bytes, in any order
    CONSOLE_FUNCTION,      // ESC [ [: the Linux console's F1 to F5, one more byte
    STRING,                // a terminal string begun with ESC
    STRING_8BIT,           // one begun with an 8-bit introducer, which the 8-bit ST also ends
    STRING_ESCAPE,         // an ESC inside a string: its terminator ESC \, or the next key
    CHARACTER_LAST,        // a UTF-8 character with one continuation byte to come
    CHARACTER_TWO_LEFT,    // two to come
    CHARACTER_THREE_LEFT,  // three to come
    CHARACTER_E0,          // after E0: a second byte from A0, so no overlong form
    CHARACTER_ED,          // after ED: a second byte up to 9F, so no surrogate
    CHARACTER_F0,          // after F0: a second byte from 90, so no overlong form
    CHARACTER_F4,          // after F4: a second byte up to 8F, so nothing past U+10FFFF
    MOUSE_REPORT,          // after ESC [ M, read as raw and as UTF-8 at once: a value comes next
    MOUSE_AFTER_LEAD,      // the UTF-8 reading is after a lead byte: its continuation comes next
    MOUSE_RAW,             // a report that is surely raw
    // Never the machine's state: the rows every state inside a key falls back to.
    INSIDE_KEY,
};

enum Action {
    TAKE,         // the byte is part of the key, which goes on in the next state
    INTRODUCE,    // an 8-bit introducer, taken as its 7-bit form: the key comes back as ESC
    END,          // the byte is the key's last, or the wait ran out; the next key begins in the
                  // next state
    HOLD,         // the byte is no part of the key, which is over: it is the look-ahead, fed to
                  // the next state as the next key's first byte
    COUNT_LEAD,   // a mouse report's byte, counted: a lead byte in the UTF-8 reading
    COUNT_VALUE,  // a value's last byte in the UTF-8 reading
    COUNT_RAW,    // a byte the UTF-8 reading cannot take
};

// What a state is: how long it waits for its next byte, and the state whose rows take a byte that
// none of its own rows takes (itself where there is none). A state falls back only to one whose
// rows all lead out of it, or end the key: a row that stayed would take the state falling back
// into the other.
struct StateShape {
    State state;
    int milliseconds;
    State otherwise;
};

constexpr StateShape STATES[] = {
    {GROUND, FOREVER, GROUND},
    {ESCAPE, ESCAPE_MILLISECONDS, GROUND},
    {ALT_ESCAPE, ESCAPE_MILLISECONDS, ESCAPE},
    {ESCAPE_INTERMEDIATE, REST_MILLISECONDS, INSIDE_KEY},
    {SINGLE_SHIFT, REST_MILLISECONDS, INSIDE_KEY},
    {CSI_ENTRY, REST_MILLISECONDS, INSIDE_KEY},
    {CSI_ENTRY_8BIT, REST_MILLISECONDS, CSI_ENTRY},
    {CSI_PARAMETERS, REST_MILLISECONDS, INSIDE_KEY},
    {CONSOLE_FUNCTION, REST_MILLISECONDS, INSIDE_KEY},
    {STRING, REST_MILLISECONDS, INSIDE_KEY},
    {STRING_8BIT, REST_MILLISECONDS, INSIDE_KEY},
    {STRING_ESCAPE, REST_MILLISECONDS, INSIDE_KEY},
    {CHARACTER_LAST, REST_MILLISECONDS, INSIDE_KEY},
    {CHARACTER_TWO_LEFT, REST_MILLISECONDS, INSIDE_KEY},
    {CHARACTER_THREE_LEFT, REST_MILLISECONDS, INSIDE_KEY},
    {CHARACTER_E0, REST_MILLISECONDS, INSIDE_KEY},
    {CHARACTER_ED, REST_MILLISECONDS, INSIDE_KEY},
    {CHARACTER_F0, REST_MILLISECONDS, INSIDE_KEY},
    {CHARACTER_F4, REST_MILLISECONDS, INSIDE_KEY},
    {MOUSE_REPORT, REST_MILLISECONDS, INSIDE_KEY},
    {MOUSE_AFTER_LEAD, REST_MILLISECONDS, INSIDE_KEY},
    {MOUSE_RAW, REST_MILLISECONDS, INSIDE_KEY},
    {INSIDE_KEY, REST_MILLISECONDS, INSIDE_KEY},
};

struct Transition {
    State state;
    int first;  // the bytes, from first to last; NO_BYTE for the wait running out
    int last;
    Action action;
    State next;
};

constexpr int BELL = 7;
constexpr int CANCEL = 0x18;      // CAN
constexpr int SUBSTITUTE = 0x1A;  // SUB
constexpr int ESC = KEY_ESCAPE;
// The 8-bit string terminator (ST).
constexpr int EIGHT_BIT_TERMINATOR = 0x9C;

// A state's rows are tried in order, the first that takes the byte wins; then the rows of the
// state it falls back to.
constexpr Transition TRANSITIONS[] = {
    // A key's first byte. The 8-bit controls that introduce a sequence are read as their 7-bit
    // forms (SS2, SS3, DCS, SOS, CSI, OSC, PM, APC): such a byte is a key's first byte only where
    // no UTF-8 lead byte comes before it, since a lead byte takes its continuation bytes with it.
    // A UTF-8 character is one key, so none of its bytes is read as a key of its own (0x9B in
    // "ě" is no CSI); a byte that cannot begin one (0xC0, 0xC1, 0xF5 and above), a lone
    // continuation byte and every other byte is a key by itself.
    {GROUND, ESC, ESC, TAKE, ESCAPE},
    {GROUND, 0x8E, 0x8F, INTRODUCE, SINGLE_SHIFT},
    {GROUND, 0x90, 0x90, INTRODUCE, STRING_8BIT},
    {GROUND, 0x98, 0x98, INTRODUCE, STRING_8BIT},
    {GROUND, 0x9B, 0x9B, INTRODUCE, CSI_ENTRY_8BIT},
    {GROUND, 0x9D, 0x9F, INTRODUCE, STRING_8BIT},
    {GROUND, 0xC2, 0xDF, TAKE, CHARACTER_LAST},
    {GROUND, 0xE0, 0xE0, TAKE, CHARACTER_E0},
    {GROUND, 0xE1, 0xEC, TAKE, CHARACTER_TWO_LEFT},
    {GROUND, 0xED, 0xED, TAKE, CHARACTER_ED},
    {GROUND, 0xEE, 0xEF, TAKE, CHARACTER_TWO_LEFT},
    {GROUND, 0xF0, 0xF0, TAKE, CHARACTER_F0},
    {GROUND, 0xF1, 0xF3, TAKE, CHARACTER_THREE_LEFT},
    {GROUND, 0xF4, 0xF4, TAKE, CHARACTER_F4},
    {GROUND, 0x00, 0xFF, END, GROUND},

    // After ESC: what introduces a sequence, and a second ESC; otherwise the byte is read as a
    // first byte is, of a key that Alt is held with (Alt with a character of several bytes, or
    // with a key that sends an 8-bit sequence, reads on). Nothing after the ESC in time: a lone
    // Esc.
    {ESCAPE, NO_BYTE, NO_BYTE, END, GROUND},
    {ESCAPE, ESC, ESC, TAKE, ALT_ESCAPE},
    {ESCAPE, 'N', 'O', TAKE, SINGLE_SHIFT},  // SS2, SS3: keypad and function keys
    {ESCAPE, '[', '[', TAKE, CSI_ENTRY},
    {ESCAPE, 'P', 'P', TAKE, STRING},  // DCS
    {ESCAPE, 'X', 'X', TAKE, STRING},  // SOS
    {ESCAPE, ']', '_', TAKE, STRING},  // OSC, PM, APC
    {ESCAPE, 0x20, 0x2F, TAKE, ESCAPE_INTERMEDIATE},
    // A third ESC begins the next key.
    {ALT_ESCAPE, ESC, ESC, HOLD, GROUND},

    // More intermediates, then one final byte. Once an intermediate is in, the key is a
    // sequence, as after ESC [: Alt with a space or with one of !"#$%&'()*+,-./ pays the wait,
    // as Alt with [ does.
    {ESCAPE_INTERMEDIATE, 0x20, 0x2F, TAKE, ESCAPE_INTERMEDIATE},
    {ESCAPE_INTERMEDIATE, 0x30, 0x7E, END, GROUND},
    // Parameters only, as in Shift-F2's ESC O 2 Q, then one final byte.
    {SINGLE_SHIFT, 0x30, 0x3F, TAKE, SINGLE_SHIFT},
    {SINGLE_SHIFT, 0x40, 0x7E, END, GROUND},
    // After CSI: the Linux console's F1 to F5 (ESC [ [ A, one more byte of any value but ESC), a
    // mouse report of bytes (ESC [ M), or parameters and intermediates in any order, then one
    // final byte (mouse reports with the values in parameters among them). A report after the
    // 8-bit CSI is raw: a terminal in UTF-8 sends its C1 controls as UTF-8 characters, so one
    // that sends the raw byte is not in UTF-8.
    {CSI_ENTRY, '[', '[', TAKE, CONSOLE_FUNCTION},
    {CSI_ENTRY, 'M', 'M', TAKE, MOUSE_REPORT},
    {CSI_ENTRY, 0x20, 0x3F, TAKE, CSI_PARAMETERS},
    {CSI_ENTRY, 0x40, 0x7E, END, GROUND},
    {CSI_ENTRY_8BIT, 'M', 'M', TAKE, MOUSE_RAW},
    {CSI_PARAMETERS, 0x20, 0x3F, TAKE, CSI_PARAMETERS},
    {CSI_PARAMETERS, 0x40, 0x7E, END, GROUND},
    {CONSOLE_FUNCTION, ESC, ESC, HOLD, GROUND},
    {CONSOLE_FUNCTION, 0x00, 0xFF, END, GROUND},

    // A terminal string (DCS, SOS, OSC, PM or APC), a reply to a query that an earlier program
    // made or a report of the terminal's own, read through its terminator, BEL or ST (ESC \),
    // however long it is: a clipboard's contents can be many KiB, and its tail must not be read
    // as keys. Nothing of it is kept. Its introducer makes the key surely a sequence, so each
    // further byte is awaited as long as a sequence's rest (Alt with P, X, ], ^ or _ pays that
    // wait, as Alt with [ does), and a string that no terminator ends is given up once none
    // comes. CAN and SUB cancel it and are the next key. An ESC not followed by \ ends it too,
    // as a terminal takes it: that ESC begins the next key, and the byte after it is that key's
    // second. The 8-bit ST ends only a string begun with an 8-bit introducer: in one begun with
    // ESC, such as a window title in UTF-8, it is a continuation byte.
    {STRING, BELL, BELL, END, GROUND},
    {STRING, CANCEL, CANCEL, HOLD, GROUND},
    {STRING, SUBSTITUTE, SUBSTITUTE, HOLD, GROUND},
    {STRING, ESC, ESC, TAKE, STRING_ESCAPE},
    {STRING, 0x00, 0xFF, TAKE, STRING},
    {STRING_8BIT, EIGHT_BIT_TERMINATOR, EIGHT_BIT_TERMINATOR, END, GROUND},
    {STRING_8BIT, BELL, BELL, END, GROUND},
    {STRING_8BIT, CANCEL, CANCEL, HOLD, GROUND},
    {STRING_8BIT, SUBSTITUTE, SUBSTITUTE, HOLD, GROUND},
    {STRING_8BIT, ESC, ESC, TAKE, STRING_ESCAPE},
    {STRING_8BIT, 0x00, 0xFF, TAKE, STRING_8BIT},
    {STRING_ESCAPE, '\\', '\\', END, GROUND},
    {STRING_ESCAPE, NO_BYTE, NO_BYTE, END, ESCAPE},
    {STRING_ESCAPE, 0x00, 0xFF, HOLD, ESCAPE},

    // The rest of a UTF-8 character: the second byte's range keeps out overlong forms and
    // surrogates, the later ones are 0x80 to 0xBF. A terminal sends a character at once, but a
    // link may hold its bytes apart as it does a sequence's, so each is awaited as long.
    {CHARACTER_LAST, 0x80, 0xBF, END, GROUND},
    {CHARACTER_TWO_LEFT, 0x80, 0xBF, TAKE, CHARACTER_LAST},
    {CHARACTER_THREE_LEFT, 0x80, 0xBF, TAKE, CHARACTER_TWO_LEFT},
    {CHARACTER_E0, 0xA0, 0xBF, TAKE, CHARACTER_LAST},
    {CHARACTER_ED, 0x80, 0x9F, TAKE, CHARACTER_LAST},
    {CHARACTER_F0, 0x90, 0xBF, TAKE, CHARACTER_TWO_LEFT},
    {CHARACTER_F4, 0x80, 0x8F, TAKE, CHARACTER_TWO_LEFT},

    // A mouse report after ESC [ M, sent when another program left the reports on: button,
    // column and row, each 32 more. A raw report is three bytes, whatever their values. With
    // UTF-8 coordinates a value over 95 is two bytes, a lead byte (0xC2 to 0xDF) and a
    // continuation byte, so such a report is three to six bytes. Both readings are followed at
    // once, and the counts say where the report ends (see `counted`):
    // - a byte that cannot be part of a UTF-8 report (a control byte, 0x80 to 0xC1, 0xE0 and
    //   above, or a lead byte without its continuation byte after it) makes the report raw, and
    //   it ends with its third byte;
    // - a report that still reads as UTF-8 after three bytes but has fewer than three values
    //   then (a lead and a continuation byte were one UTF-8 value over 95, or a raw column from
    //   162 to 191 and a raw row from 96 to 159) goes on to its next byte if that can go on it;
    //   it is raw, and ended, if the byte cannot (the ESC of the next report in a stream of
    //   them, say) or if none comes in time.
    // So a UTF-8 report is never misread, and a raw one only on a terminal at least 162 columns
    // wide and 96 rows tall, by a printable key typed within the wait after a click in that
    // corner.
    {MOUSE_REPORT, 0x20, 0x7F, COUNT_VALUE, MOUSE_REPORT},
    {MOUSE_REPORT, 0xC2, 0xDF, COUNT_LEAD, MOUSE_AFTER_LEAD},
    {MOUSE_REPORT, 0x00, 0xFF, COUNT_RAW, MOUSE_RAW},
    {MOUSE_AFTER_LEAD, 0x80, 0xBF, COUNT_VALUE, MOUSE_REPORT},
    {MOUSE_AFTER_LEAD, 0x00, 0xFF, COUNT_RAW, MOUSE_RAW},
    {MOUSE_RAW, 0x00, 0xFF, COUNT_RAW, MOUSE_RAW},

    // Inside a key, a byte that none of its state's rows takes breaks the sequence and is the
    // next key: an ESC, which begins one, and CAN and SUB, which cancel a sequence, among them.
    // A wait that runs out ends the key with what came.
    {INSIDE_KEY, NO_BYTE, NO_BYTE, END, GROUND},
    {INSIDE_KEY, 0x00, 0xFF, HOLD, GROUND},
};

// The row of a state, or of the states it falls back to, that takes every byte from first to
// last (or NO_BYTE, for a wait that ran out); none where there is no such row.
constexpr const Transition* row_for(State state, int first, int last) {
    for (;;) {
        for (const Transition& row : TRANSITIONS) {
            if (row.state == state && row.first <= first && row.last >= last) {
                return &row;
            }
        }
        if (STATES[state].otherwise == state) {
            return nullptr;
        }
        state = STATES[state].otherwise;
    }
}

// Whether every row of a state that goes on in a key leaves that state, as a state that others
// fall back to must (the 7-bit string's own bytes would take an 8-bit string there, where the
// 8-bit ST no longer ends it).
constexpr bool leaves(State state) {
    for (const Transition& row : TRANSITIONS) {
        if (row.state == state && row.next == state && row.action != END && row.action != HOLD) {
            return false;
        }
    }
    return true;
}

// Every state is where STATES has it; it has a row for any byte, and for its wait running out
// if it waits for a time; and it falls back only to states it can fall back to.
constexpr bool machine_whole() {
    for (int index = 0; index <= INSIDE_KEY; ++index) {
        auto state = static_cast<State>(index);
        if (STATES[index].state != state || row_for(state, 0x00, 0xFF) == nullptr ||
            (STATES[index].milliseconds != FOREVER &&
             row_for(state, NO_BYTE, NO_BYTE) == nullptr)) {
            return false;
        }
        while (STATES[state].otherwise != state) {
            state = STATES[state].otherwise;
            if (!leaves(state)) {
                return false;
            }
        }
    }
    return true;
}
static_assert(sizeof STATES / sizeof STATES[0] == INSIDE_KEY + 1 && machine_whole());

// Where the machine stands, kept from one wait for a key to the next: a key whose first byte
// came as the last one ended, or whose rest was being awaited when a signal came, goes on
// from there.
struct Machine {
    State state;
    int ahead;       // a byte read but not yet fed to the machine, or NO_BYTE
    int key;         // what the key being read comes back as
    int bytes;       // how many bytes of a mouse report are in
    int values;      // how many values the UTF-8 reading of a mouse report has whole
    long long left;  // what a signal left of the wait for the next byte, or NO_DEADLINE
};

Machine machine = {GROUND, NO_BYTE, 0, 0, 0, NO_DEADLINE};

struct Step {
    Action action;
    State next;
};

// A byte of a mouse report, counted: the report goes on in the row's next state, or it is whole
// with this byte (three values read as UTF-8, or three bytes once it is raw), or it was whole
// without it (three bytes, and this one fits no reading).
Step counted(const Transition& row) {
    Step step = {row.action, row.next};
    switch (row.action) {
        case COUNT_LEAD:
            ++machine.bytes;
            step.action = TAKE;
            break;
        case COUNT_VALUE:
            ++machine.bytes;
            ++machine.values;
            step = machine.values == 3 ? Step{END, GROUND} : Step{TAKE, row.next};
            break;
        case COUNT_RAW:
            if (machine.bytes >= 3) {
                step = {HOLD, GROUND};
                break;
            }
            ++machine.bytes;
            step = machine.bytes == 3 ? Step{END, GROUND} : Step{TAKE, row.next};
            break;
        default:
            break;
    }
    return step;
}

// The key is whole: its code comes back, and the machine stands ready for the next. One that
// begins anywhere but at ground begins with the ESC that ended a string, so it is ESC too.
int end_key(State next, int ahead) {
    const int key = machine.key;
    machine = {next, ahead, KEY_ESCAPE, 0, 0, NO_DEADLINE};
    return key;
}

// The state's wait for its next byte, counted from the byte before. When a signal cuts it
// short, what was left of it is kept: the wait goes on with that once the event loop is done,
// as a pause does, so neither a stop nor a repaint eats it and no signal starts it afresh.
int next_byte() {
    const int milliseconds = STATES[machine.state].milliseconds;
    long long deadline = NO_DEADLINE;
    if (milliseconds != FOREVER) {
        const long long wait =
            machine.left != NO_DEADLINE ? machine.left : milliseconds * NANOSECONDS_PER_MILLISECOND;
        deadline = monotonic_now() + wait;
    }
    machine.left = NO_DEADLINE;
    const int byte = input_byte(deadline);
    if (byte == EVENT && deadline != NO_DEADLINE) {
        const long long left = deadline - monotonic_now();
        machine.left = left > 0 ? left : 0;
    }
    return byte;
}

}  // namespace

// One byte is fed at a time. When a signal recorded something first, that comes back at once
// and the machine stays where it stood, so a key cut across stays one key.
int wait_for_key() {
    for (;;) {
        int byte = machine.ahead;
        machine.ahead = NO_BYTE;
        if (byte == NO_BYTE) {
            byte = next_byte();
            if (byte == EVENT) {
                return KEY_EVENT;
            }
        }
        if (machine.state == GROUND) {
            machine.key = byte;
        }
        const Step step = counted(*row_for(machine.state, byte, byte));
        switch (step.action) {
            case TAKE:
                machine.state = step.next;
                break;
            case INTRODUCE:
                machine.key = KEY_ESCAPE;
                machine.state = step.next;
                break;
            case END:
                return end_key(step.next, NO_BYTE);
            case HOLD:
                return end_key(step.next, byte);
            default:
                break;
        }
    }
}
