#include "screen/clear.h"

#include "console/output/ending.h"
#include "console/start/start.h"
#include "console/terminal/sequences.h"
#include "screen/ansi_control.h"

void clear_screen_and_end() {
    (void)stop_while_in_background();
    begin_clearing_for_end();
    ansi_control(CTL_SET_ATTRIBUTE, SGR_PLAIN);
    ansi_control(CTL_CLEAR_SCREEN);
    ansi_control(CTL_MOVE_TO, 1, 1);
    end_program(END_ON_CLEARED_SCREEN);
}
