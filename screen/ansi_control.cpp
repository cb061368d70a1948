#include "screen/ansi_control.h"

#include "console/output/output.h"
#include "console/terminal/sequences.h"

#include <cstddef>

namespace {

// Each operation's sequence after its ESC, and how many numbers it takes.
struct ControlForm {
    const char* rest;
    ControlOp op;
    // Picks the call that writes rest, so it must agree with the numbers that sequence takes.
    std::int16_t numbers;
};

constexpr ControlForm CONTROL_FORMS[] = {
    {SEQ_CLEAR_SCREEN, CTL_CLEAR_SCREEN, 0}, {SEQ_CLEAR_TO_EOL, CTL_CLEAR_TO_EOL, 0},
    {SEQ_MOVE_TO, CTL_MOVE_TO, 2},           {SEQ_CURSOR_UP, CTL_CURSOR_UP, 1},
    {SEQ_CURSOR_DOWN, CTL_CURSOR_DOWN, 1},   {SEQ_CURSOR_FORWARD, CTL_CURSOR_FORWARD, 1},
    {SEQ_CURSOR_BACK, CTL_CURSOR_BACK, 1},   {SEQ_SET_ATTRIBUTE, CTL_SET_ATTRIBUTE, 1},
};

}  // namespace

void ansi_control(ControlOp op, std::int16_t a, std::int16_t b) {
    for (const ControlForm& form : CONTROL_FORMS) {
        if (form.op != op) {
            continue;
        }
        // ESC and its rest as one unit: a paint given up is never given up inside it.
        const int numbers[] = {a, b};
        put_sequence(form.rest, numbers, static_cast<std::size_t>(form.numbers));
        return;
    }
}
