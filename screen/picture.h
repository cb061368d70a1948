#pragma once

// Paints a picture file from the current folder by copying its bytes to the terminal as they
// stand, carriage returns dropped. Attributes are reset first; the screen is not cleared (the
// picture does that itself). A file that cannot be opened or read ends the program with
// "Could not open file" or "Read Error".
void show_picture(const char* name);

// The same without noting it as the picture shown, for painting the screen again. False when
// the picture was left out (size_notice.h).
bool paint_picture(const char* name);
