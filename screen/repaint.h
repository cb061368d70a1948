#pragma once

// Paints the screen again as it was last shown: the picture, the message over it in the panel
// colours (without its beep), and the cursor as the program left it.
void repaint_screen();
