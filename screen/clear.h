#pragma once

// The last of the program: the screen left empty with plain attributes and the cursor at the
// top left, as clearing a terminal leaves it, then the end. For the farewell and for a quit at
// the size notice.
[[noreturn]] void clear_screen_and_end();
