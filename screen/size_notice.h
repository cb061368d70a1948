#pragma once

#include "console/terminal/screen_size.h"

// The notice shown instead of a picture on a terminal too small for it: in plain text at the
// top left, with the cursor hidden, until the terminal has been made large enough. It is a
// screen of the one event loop (repaint.h): Q (either case) or Ctrl-C there ends the program,
// leaving the screen cleared, and every other key is dropped.

// False only for a terminal known to be smaller than the pictures. A terminal that tells only
// one of its dimensions is of unknown size.
bool screen_fits(ScreenSize size);

enum Fit {
    FITS,          // the picture can be painted: at once, writing nothing, where the screen fits
                   // or its size is unknown
    NOTICE_SHOWN,  // the notice is on the screen instead
    LEFT_OUT,      // the picture is left out, and nothing is shown (see below)
};

// Before a picture is painted: by the screen's size as it is now, the notice instead of the
// picture, or the picture left out, or neither.
Fit show_notice_if_too_small();

// Whether the notice is what the screen shows.
bool notice_shown();

// A key at the notice: Q or Ctrl-C ends the program; any other does nothing.
void take_key_at_notice(int key);

// From now on a screen too small for the picture leaves the picture out: for the last
// picture, after which the user has nothing left to do.
void leave_out_pictures_that_do_not_fit();

// Whether the last picture was left out so.
bool picture_left_out();
