/*
 * Asks the terminal on standard output for its size, and keeps the row count of the last
 * successful query for last_known_rows, which is 0 until then.
 */
#include "console/screen_size.h"

#include <sys/ioctl.h>
#include <unistd.h>
#include <atomic>

#include "console/retry.h"

namespace {

std::atomic<int> last_rows{0};

}  // namespace

ScreenSize screen_size() {
    winsize size{};
    if (retried([&] { return ioctl(STDOUT_FILENO, TIOCGWINSZ, &size); }) != 0) {
        return {0, 0};
    }
    last_rows.store(size.ws_row);
    return {size.ws_row, size.ws_col};
}

int last_known_rows() {
    return last_rows.load();
}

bool screen_fits(ScreenSize size) {
    // A zero in either direction means unknown and counts as fitting, so a failed query, {0, 0},
    // passes.
    const bool known = size.rows > 0 && size.columns > 0;
    return !known || (size.rows >= PICTURE_ROWS && size.columns >= PICTURE_COLUMNS);
}
