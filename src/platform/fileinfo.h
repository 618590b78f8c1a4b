// Size and times of a file, read by its path.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

namespace platform {

// Stands in for a time that the platform keeps but cannot turn into seconds (never on
// POSIX, whose times are seconds already).
inline constexpr int64_t kBadTime = std::numeric_limits<int64_t>::min();

// Times are seconds since 1970-01-01 00:00:00 UTC.
struct FileInfo {
  int64_t size = 0;
  int64_t creationTime = 0;  // birth time where the file system keeps one, else status change
  int64_t lastAccessTime = 0;
  int64_t lastWriteTime = 0;
};

// Reads the information of the file that path names, following symbolic links. A folder,
// a missing file and an empty path give none: false, and info stays all zero.
bool GetFileInfo(const std::string& path, FileInfo& info);

// A Windows file time (100-nanosecond steps since 1601-01-01 UTC) in seconds since 1970,
// rounded down; kBadTime for the values that Windows refuses to convert (2^63 and above).
int64_t FileTimeToSeconds(uint64_t fileTime);

}  // namespace platform
