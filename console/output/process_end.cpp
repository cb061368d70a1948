/*
 * Ends the process in four ways: three write out the held stream text and then leave the rest to
 * end_process with a cursor place and a status, while a failed start reports errno and goes
 * through end_process_unseen.
 */
#include "console/output/process_end.h"

#include <cerrno>

#include "console/output/output.h"
#include "console/signals/events.h"
#include "console/terminal/ending.h"
#include "console/terminal/screen_size.h"

void end_program(int status) {
    flush_print_stream();
    end_process(CURSOR_BELOW_PICTURE, status);
}

void end_program_on_cleared_screen() {
    flush_print_stream();
    end_process(CURSOR_WHERE_IT_IS, EXIT_SUCCESS);
}

void end_with_message(const char* message) {
    take_screen_back();  // the message goes out whatever became of the paint before it
    if (screen_is_terminal() && screen_painted()) {
        Composed below{{}, 0};
        append_below_the_picture(below, screen_size().rows);
        write_output(below.bytes, below.length);
    }
    print_stream(message);
    // Off a terminal print_stream only holds the text, so without this flush the message could be
    // lost.
    flush_print_stream();
    end_process(CURSOR_ON_NEXT_LINE, EXIT_FAILURE);
}

void end_at_start(const char* what) {
    complain(what, errno);
    end_process_unseen(EXIT_FAILURE);
}
