#pragma once

#include <cstdint>

// What the screen shows, kept so that it can be painted again after a stop, a continue or a
// resize: the last picture, the message written over it since (its MessageCode, 0 for none),
// and whether the program hid the cursor over it. The message panel notes its messages here.
void note_picture(const char* name);
void note_message(std::int16_t code);
void note_cursor_hidden(bool hidden);

const char* shown_picture();
std::int16_t shown_message();
bool cursor_hidden();
