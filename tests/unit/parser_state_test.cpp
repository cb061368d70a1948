/*
 * Feeds bytes_to_ground a table of starting states and bytes, and expects the count of leading
 * bytes that finish the unit in progress. Every row but the last ends in a byte outside the unit,
 * so a count that runs on too far fails.
 */
#include "console/output/parser_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct UnitCase {
    const char* what;
    ParserState from;
    std::string bytes;
    // Includes the byte that ends or cuts the unit: ESC [12 CAN gives 5. When nothing ends it,
    // this is the full length.
    std::size_t unit;  // how many of the bytes bring the parser back to ground
};

// Where a paint may stop: the parser is at ground only once the unit it stands in is whole.
TEST(ParserState, IsAtGroundOnlyBetweenWholeCharactersAndSequences) {
    // A hex escape swallows all hex digits after it, so a literal is split where one follows;
    // \x1b7 unsplit would be a single escape.
    const UnitCase cases[] = {
        {"a plain character", AT_GROUND, "ab", 1},
        {"a CSI with parameters", AT_GROUND, "\x1b[0;96;44mX", 10},
        {"a CSI with a private marker", AT_GROUND, "\x1b[?25hX", 6},
        {"an escape with an intermediate", AT_GROUND, "\x1b(BX", 3},
        {"a bare escape sequence", AT_GROUND,
         "\x1b"
         "7X",
         2},
        {"an OSC ended by BEL", AT_GROUND, "\x1b]0;title\aX", 10},
        {"an OSC ended by ST", AT_GROUND, "\x1b]0;t\x1b\\X", 7},
        {"a DCS, where BEL is no end", AT_GROUND, "\x1bP1\a$r\x1b\\X", 8},
        {"a three-byte character", AT_GROUND, "\xe2\x95\x94X", 3},
        {"a four-byte character", AT_GROUND, "\xf0\x9f\x98\x80X", 4},
        {"a character cut by a plain byte", AT_GROUND,
         "\xe2\x95"
         "aX",
         3},
        {"a character cut by ESC starts the sequence", AT_GROUND, "\xe2\x1b[mX", 4},
        {"ESC inside a CSI starts a new one", AT_GROUND, "\x1b[12\x1b[0mX", 8},
        {"CAN aborts a CSI", AT_GROUND, "\x1b[12\x18X", 5},
        {"SUB aborts a string", AT_GROUND, "\x1b]0;ti\x1aX", 7},
        {"a control inside a CSI is carried out", AT_GROUND, "\x1b[1\nmX", 5},
        {"a picture's sequence left open, then the program's", IN_CSI, "96\x1b[0mX", 6},
        {"the rest of a character begun before", IN_CHARACTER_2, "\x95\x94X", 2},
        {"a sequence never ended", AT_GROUND, "\x1b[12;3", 6},
    };
    for (const UnitCase& c : cases) {
        EXPECT_EQ(bytes_to_ground(c.from, c.bytes.data(), c.bytes.size()), c.unit) << c.what;
    }
}

}  // namespace
