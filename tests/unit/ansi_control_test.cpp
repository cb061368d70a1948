/*
 * Runs ansi_control() on a table of operations and compares everything it writes with the expected
 * bytes, so a missing, extra or reordered byte fails the case. The table includes the limits of
 * the 16-bit parameters and codes that must stay silent.
 */
#include "screen/ansi_control.h"

#include <gtest/gtest.h>

#include "captured_io.h"

namespace {

// The numbers are passed for every operation, even one that ignores them; `bytes` is the complete
// output, empty where nothing may be written.
struct ControlCase {
    ControlOp op;
    std::int16_t a;
    std::int16_t b;
    const char* bytes;
};

TEST(AnsiControl, WritesExactlyOneSequencePerOperation) {
    const ControlCase cases[] = {
        {CTL_CLEAR_SCREEN, 0, 0, "\x1b[2J"},
        {CTL_CLEAR_TO_EOL, 0, 0, "\x1b[K"},
        {CTL_MOVE_TO, 17, 15, "\x1b[17;15f"},
        {CTL_MOVE_TO, 1, 1, "\x1b[1;1f"},
        {CTL_MOVE_TO, -32768, 32767, "\x1b[-32768;32767f"},
        {CTL_CURSOR_UP, 3, 0, "\x1b[3A"},
        {CTL_CURSOR_UP, -3, 0, "\x1b[-3A"},
        {CTL_CURSOR_DOWN, 12, 0, "\x1b[12B"},
        {CTL_CURSOR_FORWARD, 0, 0, "\x1b[0C"},
        {CTL_CURSOR_BACK, 100, 0, "\x1b[100D"},
        {CTL_SET_ATTRIBUTE, 0, 0, "\x1b[0m"},
        {CTL_SET_ATTRIBUTE, 41, 0, "\x1b[41m"},
        // Numbers an operation does not use are ignored.
        {CTL_CLEAR_SCREEN, 5, 6, "\x1b[2J"},
        {CTL_CURSOR_UP, 2, 9, "\x1b[2A"},
        // Codes outside the table write nothing at all, not even ESC.
        {0, 1, 1, ""},
        {9, 1, 1, ""},
        {-1, 1, 1, ""},
        {32767, 1, 1, ""},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "op " << c.op << " a " << c.a << " b " << c.b);
        EXPECT_EQ(capture_output([&] { ansi_control(c.op, c.a, c.b); }), c.bytes);
    }
}

}  // namespace
