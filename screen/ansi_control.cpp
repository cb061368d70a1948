#include "screen/ansi_control.h"

#include "console/output.h"

namespace {

constexpr unsigned char ESC = 27;

}  // namespace

void ansi_control(ControlOp op, std::int16_t a, std::int16_t b) {
    switch (op) {
        case CTL_CLEAR_SCREEN:
            put_char(ESC);
            put_text("[2J");
            break;
        case CTL_CLEAR_TO_EOL:
            put_char(ESC);
            put_text("[K");
            break;
        case CTL_MOVE_TO:
            put_char(ESC);
            put_formatted("[%d;%df", a, b);
            break;
        case CTL_CURSOR_UP:
            put_char(ESC);
            put_formatted("[%dA", a);
            break;
        case CTL_CURSOR_DOWN:
            put_char(ESC);
            put_formatted("[%dB", a);
            break;
        case CTL_CURSOR_FORWARD:
            put_char(ESC);
            put_formatted("[%dC", a);
            break;
        case CTL_CURSOR_BACK:
            put_char(ESC);
            put_formatted("[%dD", a);
            break;
        case CTL_SET_ATTRIBUTE:
            put_char(ESC);
            put_formatted("[%dm", a);
            break;
        default:
            break;
    }
}
