#pragma once

#include <span>

// The one event loop. Every wait of the program's flow goes through here, and only here is
// anything done about what the signals recorded: a stop restores the terminal, stops the
// program and takes the terminal again once it is continued; a continue takes it again; a
// foreground lost with no stop to say so is seen to as a stop (console/start/start.h); and
// after each of these, and after a resize, the screen is painted anew as it was last shown
// (or the size notice instead, while the screen is too small), and the wait goes on.

// Waits for one key, without echo and without Enter, and returns its code (0 to 255).
int read_key();

// Reads one typed line into the field, with the entry field's own echo and line editing
// (console/keys/entry_field.h); what was typed is shown again after a repaint. End of input
// ends the program.
void read_typed_line(std::span<char> field);

// Waits the given number of whole seconds on the monotonic clock. Keys pressed meanwhile stay
// queued for later reads. A repaint does not eat the pause: what was left of it when the event
// came still comes after the repaint. A picture left out (size_notice.h) ends the pause.
void pause_seconds(int count);

// Paints the picture last noted (shown.h), or the size notice while the screen is too small
// for it, until the picture is on the screen or left out.
void show_noted_screen();
