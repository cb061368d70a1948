#include "console/screen_size.h"

#include <sys/ioctl.h>
#include <unistd.h>

ScreenSize screen_size() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) {
        return {0, 0};
    }
    return {size.ws_row, size.ws_col};
}

bool screen_fits(ScreenSize size) {
    const bool known = size.rows > 0 && size.columns > 0;
    return !known || (size.rows >= PICTURE_ROWS && size.columns >= PICTURE_COLUMNS);
}
