#pragma once

#include "screen/message_panel.h"

// What the screen shows, kept so that it can be painted again after a stop, a continue or a
// resize: the last picture, the message written over it since (0 for none), and whether the
// program hid the cursor over it.
void note_picture(const char* name);
void note_message(MessageCode code);
void note_cursor_hidden(bool hidden);

const char* shown_picture();
MessageCode shown_message();
bool cursor_hidden();
