#include "screen/ansi_control.h"

#include "console/output/output.h"
#include "console/output/sequences.h"

namespace {

// Each operation's sequence after its ESC, and how many numbers it takes.
struct ControlForm {
    ControlOp op;
    const char* rest;
    int numbers;
};

constexpr ControlForm CONTROL_FORMS[] = {
    {CTL_CLEAR_SCREEN, SEQ_CLEAR_SCREEN, 0}, {CTL_CLEAR_TO_EOL, SEQ_CLEAR_TO_EOL, 0},
    {CTL_MOVE_TO, SEQ_MOVE_TO, 2},           {CTL_CURSOR_UP, SEQ_CURSOR_UP, 1},
    {CTL_CURSOR_DOWN, SEQ_CURSOR_DOWN, 1},   {CTL_CURSOR_FORWARD, SEQ_CURSOR_FORWARD, 1},
    {CTL_CURSOR_BACK, SEQ_CURSOR_BACK, 1},   {CTL_SET_ATTRIBUTE, SEQ_SET_ATTRIBUTE, 1},
};

}  // namespace

void ansi_control(ControlOp op, std::int16_t a, std::int16_t b) {
    for (const ControlForm& form : CONTROL_FORMS) {
        if (form.op != op) {
            continue;
        }
        put_char(static_cast<unsigned char>(ESC));
        switch (form.numbers) {
            case 0:
                put_text(form.rest);
                break;
            case 1:
                put_formatted(form.rest, a);
                break;
            default:
                put_formatted(form.rest, a, b);
                break;
        }
        return;
    }
}
