#include "console/process_end.h"

#include <unistd.h>

#include "console/print_stream.h"
#include "console/terminal_modes.h"

void end_program(int status) {
    flush_print_stream();
    restore_terminal();
    std::exit(status);
}

void end_program_on_cleared_screen() {
    flush_print_stream();
    restore_terminal_on_cleared_screen();
    std::exit(EXIT_SUCCESS);
}

void end_on_lost_output() {
    restore_terminal();
    _exit(EXIT_FAILURE);
}
