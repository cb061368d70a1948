#pragma once

#include <span>

// The one repaint loop. Every wait of the program's flow goes through here: when a wait says the
// screen was lost (a resize, or a stop and a continue), the screen is painted again as it was
// last shown, and the wait goes on.

// Waits for one key, without echo and without Enter, and returns its code (0 to 255).
int read_key();

// Reads one typed line into the field, with the entry field's own echo and line editing
// (console/keys/entry_field.h); what was typed is shown again after a repaint. End of input
// ends the program.
void read_typed_line(std::span<char> field);

// Waits the given number of whole seconds on the monotonic clock. Keys pressed meanwhile stay
// queued for later reads. A lost screen is painted again at once, and does not eat the pause:
// what was left of it when the screen was first lost still comes after the repaint. A picture
// left out (size_notice.h) ends the pause.
void pause_seconds(int count);

// Paints the screen again as it was last shown: the picture, the message over it in the panel
// colours (without its beep), and the cursor as the program left it. False when the picture
// was left out.
bool repaint_screen();
