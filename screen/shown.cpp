#include "screen/shown.h"

namespace {

const char* picture = nullptr;
std::int16_t message = 0;
bool hidden = false;

}  // namespace

// A new picture has no message yet, and sets the cursor itself.
void note_picture(const char* name) {
    picture = name;
    message = 0;
    hidden = false;
}

void note_message(std::int16_t code) {
    message = code;
}

void note_cursor_hidden(bool is_hidden) {
    hidden = is_hidden;
}

const char* shown_picture() {
    return picture;
}

std::int16_t shown_message() {
    return message;
}

bool cursor_hidden() {
    return hidden;
}
