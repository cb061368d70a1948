// The checker every end-to-end run's output goes through: streams it must take, the faults it
// must name, and what it says the end leaves the terminal with.
#include "stream_check.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// One row of the parameterised test.
struct StreamCase {
    const char* name;
    std::string bytes;
    // Must not be null, since the test reads its first character to choose between the two
    // outcomes.
    const char* fault;  // words the fault must hold; empty when the stream parses
    StreamRules rules = {};
};

// GoogleTest finds this by argument type, so it must stay in the namespace of StreamCase. Without
// it a failure would dump the struct's raw bytes.
void PrintTo(const StreamCase& c, std::ostream* out) {
    *out << c.name;
}

// Byte positions in the expected words count from zero: in "ab" followed by ESC [17 CAN, the
// sequence begins at byte 2. The last three rows relax one rule each, and the final one shows that
// allowing malformed text does not excuse a missing ESC.
const StreamCase STREAM_CASES[] = {
    {"PanelAndPicture",
     "\x1b[0m\x1b[?25l\x1b[0;96;44m\xe2\x95\x94\xe2\x95\x90\x1b[33m\x1b[1m\x1b[41m"
     "\x1b[17;13fPlease select option\a\r\n",
     ""},
    {"ControlStringsAndShortSequences",
     "\x1b]0;title\a\x1bP1$r\x1b\\\x1b(B\x1b"
     "7ab\x1b"
     "8",
     ""},
    {"BracketsInText", "[Q] Quit [x] [", ""},
    {"EscDroppedFromAttributes", "\xe2\x95\x91   [1m \x1b[41m", "without its ESC"},
    {"EscDroppedFromAPlace", "\x1b[?25h[17;13fPlease", "without its ESC"},
    {"SequenceCutByTheNextEsc", "\x1b[0;96;\x1b[0m", "begun at byte 0 is cut short"},
    {"SequenceCutByCan", "ab\x1b[17\x18", "begun at byte 2 is cut short"},
    {"StringCutBySub", "\x1b]0;ti\x1a", "string begun at byte 0 is cut short"},
    {"EndsInsideASequence", "text\x1b[0;9", "ends inside a sequence begun at byte 4"},
    {"EndsOnALoneEsc", "text\x1b", "ends inside a sequence"},
    {"CharacterCutByASequence", "\xe2\x95\x1b[0m\x90", "cut by a control"},
    {"CharacterCutByALineEnd", "\xe2\r\n", "cut by a control"},
    {"LoneContinuationByte",
     "ab\x9b"
     "1m",
     "not UTF-8"},
    {"Latin1Byte", "caf\xe9!", "not UTF-8"},
    {"OverlongForm", "\xc0\xaf", "not UTF-8"},
    {"Surrogate", "\xed\xa0\x80", "not UTF-8"},
    {"EndsInsideACharacter", "ab\xe2\x95", "ends inside a character"},
    {"KilledInsideASequence", "text\x1b[0;9", "", {.complete = false}},
    {"MalformedPictureAllowed", "caf\xe9 \xe2\x95", "", {.malformed_text_allowed = true}},
    {"MalformedPictureStillNeedsItsEsc",
     "caf\xe9 [1m",
     "without its ESC",
     {.malformed_text_allowed = true}},
};

class StreamParses : public ::testing::TestWithParam<StreamCase> {};

// Each fault is matched by a fragment, so the rest of the message may change, but the marker for
// its place must be there too.
TEST_P(StreamParses, OrNamesItsFaultWithTheBytesAround) {
    const StreamCase& c = GetParam();
    const StreamCheck check = check_stream(c.bytes, c.rules);
    // An empty string is found in any text, so rows that should parse need an exact comparison
    // instead of find.
    if (*c.fault == '\0') {
        EXPECT_EQ(check.fault, "");
    } else {
        EXPECT_NE(check.fault.find(c.fault), std::string::npos) << check.fault;
        EXPECT_NE(check.fault.find("<HERE"), std::string::npos) << check.fault;
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamParses, ::testing::ValuesIn(STREAM_CASES),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                             // Becomes part of the test's name, so each row's name must be unique
                             // and hold only letters and digits.
                             return std::string(info.param.name);
                         });

// Both flags start true, as the empty stream shows, and later sequences override earlier ones.
TEST(StreamEnd, TellsTheCursorAndTheAttributesTheLastSequencesLeave) {
    struct EndCase {
        std::string bytes;
        bool cursor_shown;
        bool attributes_plain;
    };
    // Parameters count one by one: 0;1 resets and then sets bold, leaving attributes not plain,
    // while ?1049;25l hides the cursor through its second parameter. ESC c restores both.
    const EndCase cases[] = {
        {"", true, true},
        {"\x1b[?25l\x1b[0;96;44mab", false, false},
        {"\x1b[?25l\x1b[1m\x1b[0m\x1b[?25h", true, true},
        {"\x1b[?25h\x1b[m\x1b[?1049;25l", false, true},
        {"\x1b[?25l\x1b[1m\x1b"
         "c",
         true, true},
        {"\x1b[0;1m\x1b[25l", true, false},  // not private: not the cursor's mode
    };
    for (const EndCase& c : cases) {
        const StreamCheck check = check_stream(c.bytes);
        EXPECT_EQ(check.fault, "");
        EXPECT_EQ(check.cursor_shown, c.cursor_shown) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(check.attributes_plain, c.attributes_plain) << ::testing::PrintToString(c.bytes);
    }
}

TEST(StreamFault, ShowsControlBytesEscapedAndWhereTheFaultIsAndReadsOnAsATerminalDoes) {
    // Four bytes of text and line end put the first ESC at 4; the ESC that cuts its sequence is at
    // 9, and the total is 13.
    const StreamCheck check = check_stream("ok\r\n\x1b[1;2\x1b[0m");
    EXPECT_TRUE(check.attributes_plain) << "the ESC that cut the sequence began one of its own";
    const std::string& fault = check.fault;
    // The doubled backslashes expect the carriage return and line feed spelled out as visible
    // text, with the marker just before the cutting ESC.
    EXPECT_NE(
        fault.find("begun at byte 4 is cut short at byte 9 of 13: ok\\x0d\\x0aESC[1;2<HERE>ESC[0m"),
        std::string::npos)
        << fault;
}

}  // namespace
