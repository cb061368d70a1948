#pragma once

#include <cstdint>

// What the screen shows, kept so that it can be painted again after a stop, a continue or a
// resize: the last picture, the message written over it since (its MessageCode, 0 for none),
// and whether the program hid the cursor over it. The message panel notes its messages here.
void note_picture(const char* name);
void note_message(std::int16_t code);

const char* shown_picture();
std::int16_t shown_message();
bool cursor_hidden();

// The cursor over a picture: hidden where the screen waits for any key rather than for typing
// (the pictures hide or show it themselves; these are for the panel's own waits).
void hide_cursor();
void show_cursor();

// The last of the program: the screen left empty with plain attributes and the cursor at the
// top left, as clearing a terminal leaves it, then the end. For the farewell and for a quit at
// the size notice.
[[noreturn]] void clear_screen_and_end();
