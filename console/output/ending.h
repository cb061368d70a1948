#pragma once

// The one way the program ends itself, for every reason. Whatever the standard output stream
// holds goes out first, and the message where there is one; then, with every ending signal
// held so that nothing cuts it short, the teardown (console/terminal/terminal.h), once; then
// the end of the process, with the status, or by an ending signal that came meanwhile, once the
// teardown is done. A terminal that refuses to have its modes restored is reported on standard
// error, and the status is EXIT_FAILURE.
enum Ending {
    END_BELOW_PICTURE,      // status 0: the end of input; the cursor on a line below the picture
    END_ON_CLEARED_SCREEN,  // status 0: after the farewell, or Q at the size notice
    END_WITH_MESSAGE,       // status 1: the message on the screen, on a line of its own
    END_OUTPUT_LOST,        // status 1: the screen can no longer be written to
    END_REFUSED,            // status 1: the message on standard error, the terminal as it was
};

// For END_REFUSED, the message is what failed, and `error` (when not 0) the reason, as in
// "comfort-advisor: the terminal's modes cannot be read: Input/output error".
[[noreturn]] void end_program(Ending how, const char* message = nullptr, int error = 0);
