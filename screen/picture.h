#pragma once

// The pictures' size, which the screen must have at least.
inline constexpr int PICTURE_ROWS = 24;
inline constexpr int PICTURE_COLUMNS = 80;

// Paints a picture file from the current folder by copying its bytes to the terminal as they
// stand, carriage returns dropped, and notes it as the picture shown. Attributes are reset
// first; the screen is not cleared (the picture does that itself). On a terminal too small for
// it the size notice stands instead until the terminal is large enough. A file that cannot be
// opened or read ends the program with "Could not open file" or "Read Error".
void show_picture(const char* name);

// The painting alone, for painting the screen again.
void paint_picture(const char* name);
