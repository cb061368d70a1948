#include "advisor/commands.h"
#include "advisor/picture_names.h"
#include "console/start/start.h"
#include "screen/picture.h"
#include "screen/repaint.h"

namespace {

constexpr int TITLE_SECONDS = 2;

}  // namespace

// Arguments are ignored: the program takes no options.
int main() {
    start_console();
    show_picture(TITLE_PICTURE);
    pause_seconds(TITLE_SECONDS);
    show_menu();
    for (;;) {
        run_command(fold_key(read_key()));
    }
}
