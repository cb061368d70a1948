#pragma once

// Before a picture is painted: on a terminal too small for it, says so in plain words at the
// top left and waits until the terminal has been made large enough. Q or Ctrl-C there end the
// program; every other key is discarded. Returns at once, writing nothing, where the screen
// fits or its size is unknown.
void wait_until_screen_fits();
