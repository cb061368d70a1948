#pragma once

#include <string>

#include "terminal_screen.h"

// The screen as an SVG picture: every cell in its colours, bold where bold.
std::string svg_of(const TerminalScreen& screen);
