#pragma once

// Before anything is set or written: a screen that is a terminal which says it cannot show the
// screens (TERM=dumb, as in an editor's shell buffer) ends the program with one line on
// standard error and EXIT_FAILURE, the terminal untouched. Where the screen is no terminal (a
// script, a pipe) TERM means nothing to the output, and it is not looked at; nor is a TERM
// that is unset.
void end_if_screens_cannot_show();
