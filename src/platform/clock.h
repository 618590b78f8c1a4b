// The clock and the calendar: the current time and its conversion to calendar fields in
// local time and in UTC, and strftime in the "C" conventions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>

namespace platform {

// Seconds since 1970-01-01 00:00:00 UTC.
int64_t CurrentTime();

// Calendar fields of a time in the local time zone / in UTC. False when the platform cannot
// convert the time (out of its range); out is then unspecified.
bool LocalCalendar(int64_t time, std::tm& out);
bool UtcCalendar(int64_t time, std::tm& out);

// strftime with the "C" conventions (AM/PM, English names) whatever locale the process has
// set, into a buffer of `capacity` characters with its terminating zero. False when the
// result does not fit.
bool FormatCalendar(const std::tm& fields, const char* pattern, std::size_t capacity,
                    std::string& out);

}  // namespace platform
