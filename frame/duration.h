#pragma once
// Durations: a difference of two date-time values in days, shown after decoding
// into whole milliseconds (nearest, ties to even) with whole days dropped.
#include <cstdint>

#include "state/network_state.h"

constexpr double Ms_per_day = 86400000.0;

struct Decoded_time {
    std::uint16_t hours, minutes, seconds, milliseconds;
};

// The duration in whole milliseconds, nearest, ties to even.
long long Duration_ms(Date_time duration);
Decoded_time Decode_duration(Date_time duration);

// A time of day as a date-time value.
Date_time Encode_time(int hours, int minutes, int seconds, int milliseconds);

// Whether more than `interval` has passed from `mark` to `now`. The clock has
// millisecond resolution, so both sides are compared as whole milliseconds:
// exactly 2 s never exceeds a 2 s interval.
bool Exceeds(Date_time now, Date_time mark, Date_time interval);
