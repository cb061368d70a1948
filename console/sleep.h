#pragma once

#include <ctime>

// The monotonic clock, which setting the wall clock neither moves nor stops.
timespec monotonic_now();

// Sleeps until the deadline on the monotonic clock. False when a signal cut the sleep short;
// the deadline stays where it was, so sleeping again does not restart the wait from zero.
bool sleep_until(const timespec& deadline);
