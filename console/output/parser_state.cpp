#include "console/output/parser_state.h"

namespace {

constexpr unsigned char ESCAPE = 0x1B;
constexpr unsigned char CANCEL = 0x18;
constexpr unsigned char SUBSTITUTE = 0x1A;
constexpr unsigned char BELL = 0x07;

bool continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

ParserState from_ground(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) {
        return IN_CHARACTER_1;
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        return IN_CHARACTER_2;
    }
    if (byte >= 0xF0 && byte <= 0xF4) {
        return IN_CHARACTER_3;
    }
    return AT_GROUND;
}

// The byte after ESC: an intermediate, the introducer of a CSI or a string, or a final byte.
// A C0 control is carried out without ending the sequence.
ParserState from_escape(unsigned char byte) {
    switch (byte) {
        case '[':
            return IN_CSI;
        case ']':
            return IN_OSC;
        case 'P':
        case 'X':
        case '^':
        case '_':
            return IN_STRING;
        default:
            break;
    }
    if (byte < 0x20 || byte == 0x7F) {
        return IN_ESCAPE;
    }
    return byte <= 0x2F ? IN_ESCAPE_INTERMEDIATE : AT_GROUND;
}

}  // namespace

ParserState after_byte(ParserState state, unsigned char byte) {
    if (byte == ESCAPE) {
        return state == IN_STRING || state == IN_OSC ? IN_STRING_ESCAPE : IN_ESCAPE;
    }
    if (byte == CANCEL || byte == SUBSTITUTE) {
        return AT_GROUND;
    }
    switch (state) {
        case IN_ESCAPE:
            return from_escape(byte);
        case IN_ESCAPE_INTERMEDIATE:
            return byte <= 0x2F || byte == 0x7F ? IN_ESCAPE_INTERMEDIATE : AT_GROUND;
        case IN_CSI:
            return byte >= 0x40 && byte <= 0x7E ? AT_GROUND : IN_CSI;
        case IN_OSC:
            return byte == BELL ? AT_GROUND : IN_OSC;
        case IN_STRING:
            return IN_STRING;
        case IN_STRING_ESCAPE:
            return byte == '\\' ? AT_GROUND : from_escape(byte);
        case IN_CHARACTER_3:
            return continuation(byte) ? IN_CHARACTER_2 : from_ground(byte);
        case IN_CHARACTER_2:
            return continuation(byte) ? IN_CHARACTER_1 : from_ground(byte);
        case IN_CHARACTER_1:
            return continuation(byte) ? AT_GROUND : from_ground(byte);
        default:
            return from_ground(byte);
    }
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
