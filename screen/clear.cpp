/*
 * Empties the screen, then ends the program without returning.
 */
#include "screen/clear.h"

#include "console/output/ending.h"
#include "console/terminal/sequences.h"
#include "console/terminal/terminal.h"
#include "screen/ansi_control.h"

void clear_screen_and_end() {
    note_screen_cleared_for_end();
    // Reset before the clear, since many terminals fill cleared cells with the current background.
    ansi_control(CTL_SET_ATTRIBUTE, SGR_PLAIN);
    ansi_control(CTL_CLEAR_SCREEN);
    ansi_control(CTL_MOVE_TO, 1, 1);
    end_program(END_ON_CLEARED_SCREEN);
}
