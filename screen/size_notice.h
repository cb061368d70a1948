#pragma once

// Before a picture is painted: on a terminal too small for it, says so in plain words at the
// top left, with the cursor hidden, and waits until the terminal has been made large enough.
// Q (either case) or Ctrl-C there ends the program, leaving the screen cleared; every other key
// is discarded. True when the picture can be painted: at once, writing nothing, where the
// screen fits or its size is unknown.
bool wait_until_screen_fits();

// From now on a screen too small for the picture leaves the picture out, and the wait above
// says false at once: for the last picture, after which the user has nothing left to do.
void leave_out_pictures_that_do_not_fit();

// Whether the last picture was left out so.
bool picture_left_out();
