/*
 * Hides or shows the cursor, noting the state first so repaint_screen can restore it.
 */
#include "screen/cursor.h"

#include "console/output/output.h"
#include "console/terminal/sequences.h"
#include "screen/shown.h"

void hide_cursor() {
    note_cursor_hidden(true);
    put_sequence(SEQ_HIDE_CURSOR);
}

void show_cursor() {
    note_cursor_hidden(false);
    put_sequence(SEQ_SHOW_CURSOR);
}
