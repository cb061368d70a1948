#include "console/process_end.h"

#include <unistd.h>
#include <cstdlib>

#include "console/print_stream.h"
#include "console/terminal_modes.h"

void end_program() {
    flush_print_stream();
    restore_terminal();
    std::exit(EXIT_SUCCESS);
}

void end_on_lost_output() {
    restore_terminal();
    _exit(EXIT_FAILURE);
}
