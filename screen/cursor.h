#pragma once

// The cursor over a picture: hidden where the screen waits for any key rather than for typing
// (the pictures hide or show it themselves; these are for the panel's own waits).
void hide_cursor();
void show_cursor();
