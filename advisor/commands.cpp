#include "advisor/commands.h"

#include "advisor/evaluation.h"
#include "advisor/picture_names.h"
#include "console/keys/keys.h"
#include "console/output/output.h"
#include "screen/message_panel.h"
#include "screen/picture.h"
#include "screen/repaint.h"
#include "screen/shown.h"
#include "screen/size_notice.h"

namespace {

constexpr int FAREWELL_SECONDS = 3;

// The end of the farewell: a beep, and the screen left empty.
[[noreturn]] void say_goodbye() {
    print_stream("\a\n");
    clear_screen_and_end();
}

}  // namespace

int fold_key(int key) {
    return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

void run_command(int key) {
    switch (key) {
        case 'Q':
        case KEY_CTRL_C:
            quit_program();
            break;
        case 'E':
            evaluate_comfort();
            break;
        case 'I':
        case 'B':
            show_information(key);
            break;
        default:
            break;
    }
}

void show_menu() {
    show_picture(MENU_PICTURE);
    show_message(MSG_PANEL_COLOURS);
    show_message(MSG_SELECT_OPTION);
}

void show_information(int key) {
    if (key == 'I') {
        show_picture(TITLE_PICTURE);
        show_message(MSG_PANEL_COLOURS);
        show_message(MSG_PRESS_KEY);
    } else {
        show_picture(INFORMATION_PICTURE);
    }
    read_key();  // closes the screen; it is not a command
    show_menu();
}

void quit_program() {
    // The user has asked to go: a screen made too small now leaves the farewell out and ends
    // the program as the farewell would, rather than holding the end at the size notice.
    leave_out_pictures_that_do_not_fit();
    show_picture(FAREWELL_PICTURE);
    pause_seconds(FAREWELL_SECONDS);
    say_goodbye();
}
