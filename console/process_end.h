#pragma once

// The ordinary end: writes out the standard output stream, gives the terminal back as it was
// found, and ends the process.
[[noreturn]] void end_program();

// The end when the screen can no longer be written to: gives the terminal back and ends the
// process with a failure status, without trying to write anything more.
[[noreturn]] void end_on_lost_output();
