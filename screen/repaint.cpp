#include "screen/repaint.h"

#include "screen/picture.h"

namespace {

const char* shown_picture = nullptr;
MessageCode shown_message = 0;  // none

}  // namespace

void note_picture(const char* name) {
    shown_picture = name;
    shown_message = 0;
}

void note_message(MessageCode code) {
    // Every message that writes text stands alone: each is written on a fresh picture or a
    // cleared panel.
    switch (code) {
        case MSG_CLEAR_PANEL:
            shown_message = 0;
            break;
        case MSG_PRESS_KEY:
        case MSG_SELECT_OPTION:
        case MSG_ASK_TEMPERATURE:
        case MSG_ASK_HUMIDITY:
        case MSG_RESULT_MINOR:
        case MSG_RESULT_MODERATE:
        case MSG_RESULT_SEVERE:
        case MSG_TEMPERATURE_RANGE:
        case MSG_HUMIDITY_RANGE:
            shown_message = code;
            break;
        default:
            break;
    }
}

void repaint_screen() {
    if (shown_picture == nullptr) {
        return;
    }
    const MessageCode message = shown_message;
    show_picture(shown_picture);
    if (message != 0) {
        show_message_again(MSG_PANEL_COLOURS);
        show_message_again(message);
    }
    shown_message = message;  // the new picture forgot it; it is on the screen again
}
