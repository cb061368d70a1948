#pragma once

// Waits the given number of whole seconds. Keys pressed meanwhile stay queued for later reads.
void pause_seconds(int count);
