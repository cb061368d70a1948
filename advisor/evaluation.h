#pragma once

// The command E: asks for a temperature and a humidity in the message panel, each until it is
// in range, and shows the discomfort to expect, with a beep. The answer stays on the screen.
void evaluate_comfort();
