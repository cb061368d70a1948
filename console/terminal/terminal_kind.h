#pragma once

// Before anything is set or written: false for a screen that is a terminal which says it cannot
// show the screens (TERM=dumb, as in an editor's shell buffer). Where the screen is no terminal
// (a script, a pipe) TERM means nothing to the output, and it is not looked at; nor is a TERM
// that is unset.
bool screens_can_show();

// What the program says on standard error then, in one line.
inline constexpr char CANNOT_SHOW[] =
    "comfort-advisor: this terminal (TERM=dumb) cannot show the advisor's screens; run it in a "
    "terminal that understands ANSI control sequences\n";
