#include "console/output/parser_state.h"

#include <array>

namespace {

// What a byte is to the parser.
enum ByteClass : unsigned char {
    CONTROL,            // C0 but the ones below, and DEL: carried out, the state kept
    BELL,               // ends an OSC
    ABORT,              // CAN and SUB
    ESCAPE,             // starts a new sequence in any state
    INTERMEDIATE,       // 0x20-0x2F
    PARAMETER,          // 0x30-0x3F
    CSI_INTRODUCER,     // [
    OSC_INTRODUCER,     // ]
    STRING_INTRODUCER,  // P, X, ^ and _: DCS, SOS, PM and APC
    BACKSLASH,          // ends a string after ESC
    FINAL,              // the rest of 0x40-0x7E
    CONTINUATION,       // 0x80-0xBF
    LEAD_OF_2,
    LEAD_OF_3,
    LEAD_OF_4,
    NOT_UTF8,
    CLASSES
};

constexpr int STATES = IN_CHARACTER_3 + 1;

constexpr ByteClass class_of(unsigned char byte) {
    if (byte >= 0x80) {
        return byte < 0xC0   ? CONTINUATION
               : byte < 0xC2 ? NOT_UTF8
               : byte < 0xE0 ? LEAD_OF_2
               : byte < 0xF0 ? LEAD_OF_3
               : byte < 0xF5 ? LEAD_OF_4
                             : NOT_UTF8;
    }
    switch (byte) {
        case 0x07:
            return BELL;
        case 0x18:
        case 0x1A:
            return ABORT;
        case 0x1B:
            return ESCAPE;
        case '[':
            return CSI_INTRODUCER;
        case ']':
            return OSC_INTRODUCER;
        case 'P':
        case 'X':
        case '^':
        case '_':
            return STRING_INTRODUCER;
        case '\\':
            return BACKSLASH;
        default:
            break;
    }
    if (byte < 0x20 || byte == 0x7F) {
        return CONTROL;
    }
    return byte < 0x30 ? INTERMEDIATE : byte < 0x40 ? PARAMETER : FINAL;
}

// Each byte's class, made when the program is built: a look-up per byte of a picture.
constexpr auto CLASS_OF = [] {
    std::array<ByteClass, 256> classes{};
    for (int byte = 0; byte < 256; ++byte) {
        classes[static_cast<std::size_t>(byte)] = class_of(static_cast<unsigned char>(byte));
    }
    return classes;
}();

using Row = std::array<ParserState, CLASSES>;

constexpr Row row_of(ParserState stay) {
    Row row{};
    row.fill(stay);
    row[ABORT] = AT_GROUND;
    row[ESCAPE] = IN_ESCAPE;
    return row;
}

// Every state's next state for each class of byte, made when the program is built.
constexpr auto TRANSITIONS = [] {
    std::array<Row, STATES> table{};
    Row ground = row_of(AT_GROUND);
    ground[LEAD_OF_2] = IN_CHARACTER_1;
    ground[LEAD_OF_3] = IN_CHARACTER_2;
    ground[LEAD_OF_4] = IN_CHARACTER_3;
    table[AT_GROUND] = ground;

    Row escape = row_of(AT_GROUND);
    escape[CONTROL] = IN_ESCAPE;
    escape[BELL] = IN_ESCAPE;
    escape[INTERMEDIATE] = IN_ESCAPE_INTERMEDIATE;
    escape[CSI_INTRODUCER] = IN_CSI;
    escape[OSC_INTRODUCER] = IN_OSC;
    escape[STRING_INTRODUCER] = IN_STRING;
    table[IN_ESCAPE] = escape;

    Row intermediate = row_of(AT_GROUND);
    intermediate[CONTROL] = IN_ESCAPE_INTERMEDIATE;
    intermediate[BELL] = IN_ESCAPE_INTERMEDIATE;
    intermediate[INTERMEDIATE] = IN_ESCAPE_INTERMEDIATE;
    table[IN_ESCAPE_INTERMEDIATE] = intermediate;

    Row csi = row_of(IN_CSI);
    csi[CSI_INTRODUCER] = AT_GROUND;
    csi[OSC_INTRODUCER] = AT_GROUND;
    csi[STRING_INTRODUCER] = AT_GROUND;
    csi[BACKSLASH] = AT_GROUND;
    csi[FINAL] = AT_GROUND;
    table[IN_CSI] = csi;

    Row string = row_of(IN_STRING);
    string[ESCAPE] = IN_STRING_ESCAPE;
    table[IN_STRING] = string;
    Row osc = string;
    osc.fill(IN_OSC);
    osc[ABORT] = AT_GROUND;
    osc[ESCAPE] = IN_STRING_ESCAPE;
    osc[BELL] = AT_GROUND;
    table[IN_OSC] = osc;

    Row string_escape = escape;
    string_escape[BACKSLASH] = AT_GROUND;
    table[IN_STRING_ESCAPE] = string_escape;

    // A byte that does not go on with a character is taken as at ground.
    Row character = ground;
    character[CONTINUATION] = AT_GROUND;
    table[IN_CHARACTER_1] = character;
    character[CONTINUATION] = IN_CHARACTER_1;
    table[IN_CHARACTER_2] = character;
    character[CONTINUATION] = IN_CHARACTER_2;
    table[IN_CHARACTER_3] = character;
    return table;
}();

}  // namespace

ParserState after_byte(ParserState state, unsigned char byte) {
    return TRANSITIONS[state][CLASS_OF[byte]];
}

ParserState after_bytes(ParserState state, const char* bytes, std::size_t count) {
    for (std::size_t at = 0; at < count; ++at) {
        state = after_byte(state, static_cast<unsigned char>(bytes[at]));
    }
    return state;
}

std::size_t bytes_to_ground(ParserState state, const char* bytes, std::size_t count) {
    for (std::size_t at = 0; at < count; ++at) {
        state = after_byte(state, static_cast<unsigned char>(bytes[at]));
        if (state == AT_GROUND) {
            return at + 1;
        }
    }
    return count;
}
