#include "screen/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "console/output/ending.h"
#include "console/output/output.h"
#include "console/terminal/file_wait.h"
#include "console/terminal/sequences.h"
#include "console/terminal/terminal.h"
#include "screen/ansi_control.h"
#include "screen/repaint.h"
#include "screen/shown.h"

namespace {

constexpr int NOT_A_PICTURE = -1;
constexpr int A_FOLDER = -2;

// Opens a picture without blocking: a FIFO would wait for a writer for good, and a device
// could paint for ever, so only a regular file counts as a picture. A folder opens, but is a
// read error by what fstat says of it: whether read() of a folder fails differs between systems.
int open_picture(const char* name) {
    const int file = retried([&] { return open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK); });
    if (file < 0) {
        return NOT_A_PICTURE;
    }
    struct stat status {};
    const bool stated = fstat(file, &status) == 0;
    if (stated && S_ISREG(status.st_mode)) {
        return file;
    }
    close(file);
    return stated && S_ISDIR(status.st_mode) ? A_FOLDER : NOT_A_PICTURE;
}

}  // namespace

void show_picture(const char* name) {
    note_picture(name);
    show_noted_screen();
}

void paint_picture(const char* name) {
    const int file = open_picture(name);
    ansi_control(CTL_SET_ATTRIBUTE, SGR_PLAIN);
    if (file == A_FOLDER) {
        end_program(END_WITH_MESSAGE, "Read Error");
    }
    if (file < 0) {
        end_program(END_WITH_MESSAGE, "Could not open file");
    }
    note_screen_painted();
    // One read per byte, each byte written before the next is read: no buffer is held. A paint
    // that a stop, a continue or a resize cuts short is given up where the terminal stands
    // between whole characters and sequences, and nothing more of it is written: the screen is
    // painted anew instead, once the next wait has returned the event. The picture's own bytes
    // are copied as they stand, even a sequence that they leave open.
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
            end_program(END_WITH_MESSAGE, "Read Error");
        }
        if (byte != '\r' && !paint_picture_byte(byte)) {
            break;
        }
    }
    close(file);
    end_picture_paint();
}
