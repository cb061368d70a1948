#include "screen/repaint.h"

#include "screen/cursor.h"
#include "screen/message_panel.h"
#include "screen/picture.h"
#include "screen/shown.h"

void repaint_screen() {
    const char* picture = shown_picture();
    if (picture == nullptr) {
        return;
    }
    paint_picture(picture);
    const MessageCode message = shown_message();
    if (message != 0) {
        show_message_again(MSG_PANEL_COLOURS);
        show_message_again(message);
    }
    if (cursor_hidden()) {
        hide_cursor();
    }
}
