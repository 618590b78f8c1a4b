/*
 * Converts Windows file times to seconds since 1970: the 100-nanosecond steps are divided down,
 * then the 1601-to-1970 offset is subtracted.
 */
#include "platform/fileinfo.h"

namespace platform {

int64_t FileTimeToSeconds(uint64_t fileTime) {
  constexpr int64_t kStepsPerSecond = 10000000;
  constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
  if (fileTime >= (uint64_t(1) << 63)) return kBadTime;
  int64_t steps = static_cast<int64_t>(fileTime);
  return steps / kStepsPerSecond - kSecondsFrom1601To1970;
}

}  // namespace platform
