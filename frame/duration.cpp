/*
 * Turns date-time differences in days into whole milliseconds and back; splitting and comparing
 * both start from Duration_ms.
 */
#include "frame/duration.h"

#include <cmath>

long long Duration_ms(Date_time duration) {
    // nearbyintl rounds to nearest, ties to even, in the default rounding mode.
    return static_cast<long long>(std::nearbyintl(static_cast<long double>(duration) * Ms_per_day));
}

Decoded_time Decode_duration(Date_time duration) {
    long long ms = Duration_ms(duration) % 86400000LL;
    // The remainder keeps the dividend's sign: -1 ms becomes 86399999, decoded as 23:59:59.999.
    if (ms < 0) ms += 86400000LL;
    Decoded_time t{};
    t.hours = static_cast<std::uint16_t>(ms / 3600000);
    t.minutes = static_cast<std::uint16_t>(ms / 60000 % 60);
    t.seconds = static_cast<std::uint16_t>(ms / 1000 % 60);
    t.milliseconds = static_cast<std::uint16_t>(ms % 1000);
    return t;
}

Date_time Encode_time(int hours, int minutes, int seconds, int milliseconds) {
    const long long ms = ((hours * 60LL + minutes) * 60 + seconds) * 1000 + milliseconds;
    return static_cast<double>(ms / static_cast<long double>(Ms_per_day));
}

bool Exceeds(Date_time now, Date_time mark, Date_time interval) {
    // Each side is rounded by itself: 2000.4 ms against 2000 compares 2000 > 2000, false.
    return Duration_ms(now - mark) > Duration_ms(interval);
}
