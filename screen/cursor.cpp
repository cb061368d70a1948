#include "screen/cursor.h"

#include "console/output.h"
#include "console/sequences.h"
#include "screen/shown.h"

void hide_cursor() {
    note_cursor_hidden(true);
    put_text(SEQ_HIDE_CURSOR);
}

void show_cursor() {
    note_cursor_hidden(false);
    put_text(SEQ_SHOW_CURSOR);
}
