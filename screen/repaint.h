#pragma once

#include "screen/message_panel.h"

// What the screen shows, kept so that it can be painted again after the program was stopped
// and continued: the last picture, and the message written over it since.
void note_picture(const char* name);
void note_message(MessageCode code);

// Paints the last picture again and, in the panel colours, the message that was over it.
void repaint_screen();
