#include "screen/picture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "console/output/output.h"
#include "console/output/process_end.h"
#include "console/output/sequences.h"
#include "console/signals/events.h"
#include "console/signals/wait.h"
#include "console/terminal/terminal.h"
#include "screen/ansi_control.h"
#include "screen/shown.h"
#include "screen/size_notice.h"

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

// A UTF-8 continuation byte: the rest of a character begun before it.
bool continues_a_character(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// A picture that cannot be shown ends the program with its message, which stays in sight.
[[noreturn]] void give_up(const char* message) {
    end_with_message(message);
}

}  // namespace

void show_picture(const char* name) {
    note_picture(name);
    (void)paint_picture(name);
}

bool paint_picture(const char* name) {
    if (!wait_until_screen_fits()) {
        return false;
    }
    const int file = open_picture(name);
    ansi_control(CTL_SET_ATTRIBUTE, SGR_PLAIN);
    if (file == A_FOLDER) {
        give_up("Read Error");
    }
    if (file < 0) {
        give_up("Could not open file");
    }
    note_screen_painted();
    // One read per byte, each byte written before the next is read: no buffer is held. A paint
    // that a stop, a continue or a resize cuts short is given up, and nothing more of it is
    // written: the screen is painted anew instead, once the next wait has seen to the signal.
    // It is given up only between two characters, so that a terminal never holds part of one.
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
            give_up("Read Error");
        }
        if (!continues_a_character(byte) && paint_cut_short()) {
            break;
        }
        if (byte != '\r') {
            put_char(byte);
        }
    }
    close(file);
    return true;
}
