#include "screen/picture.h"

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

#include "console/output.h"
#include "console/print_stream.h"
#include "console/process_end.h"
#include "screen/ansi_control.h"

void show_picture(const char* name) {
    const int file = open(name, O_RDONLY | O_CLOEXEC);
    ansi_control(CTL_SET_ATTRIBUTE, 0);
    if (file < 0) {
        print_stream("Could not open file");
        end_program();
    }
    // One read per byte, each byte written before the next is read: no buffer is held.
    for (;;) {
        unsigned char byte = 0;
        const ssize_t count = read(file, &byte, 1);
        if (count == 0) {
            break;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            print_stream("Read Error");
            end_program();
        }
        if (byte != '\r') {
            put_char(byte);
        }
    }
    close(file);
}
