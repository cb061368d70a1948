#pragma once

#include <ctime>

// The monotonic clock, which setting the wall clock neither moves nor stops, in nanoseconds.
long long monotonic_now();

inline constexpr long long NANOSECONDS_PER_SECOND = 1'000'000'000LL;
inline constexpr long long NANOSECONDS_PER_MILLISECOND = 1'000'000LL;
