#include "console/terminal/screen_size.h"

#include <sys/ioctl.h>
#include <unistd.h>
#include <csignal>

#include "console/terminal/file_wait.h"

namespace {

volatile sig_atomic_t last_rows = 0;  // read by an ending signal's handler

ScreenSize size_of(int file) {
    winsize size{};
    if (retried([&] { return ioctl(file, TIOCGWINSZ, &size); }) != 0) {
        return {0, 0};
    }
    // A failed ioctl returns before this, so the earlier rows stay.
    last_rows = size.ws_row;
    return {size.ws_row, size.ws_col};
}

}  // namespace

ScreenSize screen_size() {
    return size_of(STDOUT_FILENO);
}

int keyboard_rows() {
    return size_of(STDIN_FILENO).rows;
}

int last_known_rows() {
    return last_rows;
}
