#pragma once

#include <cstddef>

// Where a terminal's parser stands after the bytes written to it so far, in the shape terminals
// parse them: ESC in any state starts a new sequence, CAN and SUB abort one, and a UTF-8
// character is whole once its last continuation byte has come. Output may give a paint up only
// where the parser is at ground, so that the terminal is never left inside a sequence or a
// character.
enum ParserState : unsigned char {
    AT_GROUND,
    IN_ESCAPE,               // after ESC
    IN_ESCAPE_INTERMEDIATE,  // ESC, then bytes 0x20-0x2F
    IN_CSI,                  // ESC [, until a final byte 0x40-0x7E
    IN_STRING,               // DCS, SOS, PM or APC, until ST
    IN_OSC,                  // OSC, until ST or BEL
    IN_STRING_ESCAPE,        // an ESC inside a string: ST if a backslash follows
    IN_CHARACTER_1,          // a UTF-8 character with one continuation byte to come
    IN_CHARACTER_2,
    IN_CHARACTER_3,
};

ParserState after_byte(ParserState state, unsigned char byte);
ParserState after_bytes(ParserState state, const char* bytes, std::size_t count);

// How many of the bytes bring the parser back to ground, `count` if they never do: the rest of
// the unit it stands in.
std::size_t bytes_to_ground(ParserState state, const char* bytes, std::size_t count);
