#pragma once

// Before a picture is painted: on a terminal too small for it, says so in plain words at the
// top left, with the cursor hidden, and waits until the terminal has been made large enough.
// Q (either case) or Ctrl-C there ends the program, leaving the screen cleared; every other key
// is discarded. Returns at once, writing nothing, where the screen fits or its size is unknown.
void wait_until_screen_fits();

// From now on a screen too small for the picture ends the program with `end` instead of the
// notice: for the last picture, after which the user has nothing left to do.
void end_instead_of_notice(void (*end)());
