#pragma once

// Waits the given number of whole seconds on the monotonic clock. Keys pressed meanwhile stay
// queued for later reads. A stop, a continue or a resize paints the screen again at once, and
// does not eat the pause: what was left of it when the screen was lost still comes after.
void pause_seconds(int count);
