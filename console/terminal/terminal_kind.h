#pragma once

// Before anything is set or written: false for a screen that is a terminal which says it cannot
// show the screens (TERM=dumb, as in an editor's shell buffer). Where the screen is no terminal
// (a script, a pipe) TERM means nothing to the output, and it is not looked at; nor is a TERM
// that is unset.
bool screens_can_show();

// What the program says on standard error then, after its name.
inline constexpr char CANNOT_SHOW[] =
    "this terminal (TERM=dumb) cannot show the advisor's screens; run it in a terminal that "
    "understands ANSI control sequences";

// And when it was started in the background of a process group that can never have the
// terminal (`(comfort-advisor &)` in a shell): such a group can neither stop nor be brought to
// the foreground.
inline constexpr char IN_ORPHANED_BACKGROUND[] =
    "started in the background of a process group that can never have the terminal; run it in "
    "the foreground";

// And when its process group lost the foreground for good while it ran.
inline constexpr char LEFT_IN_ORPHANED_BACKGROUND[] =
    "left in the background of a process group that can never have the terminal again; run it "
    "in the foreground";
