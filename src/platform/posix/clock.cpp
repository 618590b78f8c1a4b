#include <locale.h>
#include <time.h>

#include <limits>
#include <vector>

#include "platform/clock.h"

namespace platform {

namespace {

bool ToTimeT(int64_t time, time_t& out) {
  if (time < std::numeric_limits<time_t>::min() || time > std::numeric_limits<time_t>::max())
    return false;
  out = static_cast<time_t>(time);
  return true;
}

locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  return c;
}

}  // namespace

int64_t CurrentTime() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

bool LocalCalendar(int64_t time, std::tm& out) {
  time_t t;
  return ToTimeT(time, t) && localtime_r(&t, &out) != nullptr;
}

bool UtcCalendar(int64_t time, std::tm& out) {
  time_t t;
  return ToTimeT(time, t) && gmtime_r(&t, &out) != nullptr;
}

bool FormatCalendar(const std::tm& fields, const char* pattern, std::size_t capacity,
                    std::string& out) {
  out.clear();
  if (!pattern || capacity == 0) return false;
  if (!*pattern) return true;
  std::vector<char> buf(capacity);
  const locale_t c = CLocale();
  const std::size_t n = c ? strftime_l(buf.data(), buf.size(), pattern, &fields, c)
                          : strftime(buf.data(), buf.size(), pattern, &fields);
  // strftime also gives 0 for a result that is empty by right ("%p" in some locales);
  // under the "C" conventions no conversion yields an empty text.
  if (n == 0) return false;
  out.assign(buf.data(), n);
  return true;
}

}  // namespace platform
