#include "platform/clock.h"
#include "platform/fileinfo.h"
#include "platform/win32/win.h"

#include <cstdio>

namespace platform {

namespace {

constexpr int64_t kStepsPerSecond = 10000000;
constexpr int64_t kSecondsFrom1601To1970 = 11644473600;

bool ToFileTime(int64_t time, FILETIME& out) {
  // The system's calendar starts in 1601 and its file times end at 2^63 steps.
  if (time < -kSecondsFrom1601To1970 ||
      time > (INT64_MAX / kStepsPerSecond) - kSecondsFrom1601To1970) {
    return false;
  }
  const uint64_t steps = uint64_t(time + kSecondsFrom1601To1970) * kStepsPerSecond;
  out.dwLowDateTime = DWORD(steps);
  out.dwHighDateTime = DWORD(steps >> 32);
  return true;
}

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

void ToFields(const SYSTEMTIME& st, bool isDst, std::tm& out) {
  static const int kDaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  out = std::tm();
  out.tm_year = st.wYear - 1900;
  out.tm_mon = st.wMonth - 1;
  out.tm_mday = st.wDay;
  out.tm_hour = st.wHour;
  out.tm_min = st.wMinute;
  out.tm_sec = st.wSecond;
  out.tm_yday = kDaysBefore[st.wMonth - 1] + st.wDay - 1 + (st.wMonth > 2 && IsLeapYear(st.wYear));
  // Counted here rather than taken from the record: not every conversion fills it in.
  const int y = st.wYear - (st.wMonth < 3);
  static const int kMonthKey[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  out.tm_wday = (y + y / 4 - y / 100 + y / 400 + kMonthKey[st.wMonth - 1] + st.wDay) % 7;
  out.tm_isdst = isDst ? 1 : 0;
}

const char* const kDayNames[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January",   "February", "March",    "April",
                                     "May",       "June",     "July",     "August",
                                     "September", "October",  "November", "December"};

// One conversion in the "C" conventions; false for one we do not know.
bool Convert(char letter, const std::tm& t, std::string& out) {
  char buf[64];
  auto num = [&](const char* format, long value) {
    std::snprintf(buf, sizeof buf, format, value);
    out += buf;
  };
  const int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
  const bool dayOk = t.tm_wday >= 0 && t.tm_wday < 7;
  const bool monthOk = t.tm_mon >= 0 && t.tm_mon < 12;
  switch (letter) {
    case 'a':
      out += dayOk ? std::string(kDayNames[t.tm_wday], 3) : "?";
      return true;
    case 'A':
      out += dayOk ? kDayNames[t.tm_wday] : "?";
      return true;
    case 'b':
    case 'h':
      out += monthOk ? std::string(kMonthNames[t.tm_mon], 3) : "?";
      return true;
    case 'B':
      out += monthOk ? kMonthNames[t.tm_mon] : "?";
      return true;
    case 'C':
      num("%02ld", (long(t.tm_year) + 1900) / 100);
      return true;
    case 'd':
      num("%02ld", t.tm_mday);
      return true;
    case 'e':
      num("%2ld", t.tm_mday);
      return true;
    case 'H':
      num("%02ld", t.tm_hour);
      return true;
    case 'I':
      num("%02ld", hour12);
      return true;
    case 'j':
      num("%03ld", t.tm_yday + 1);
      return true;
    case 'm':
      num("%02ld", t.tm_mon + 1);
      return true;
    case 'M':
      num("%02ld", t.tm_min);
      return true;
    case 'n':
      out += '\n';
      return true;
    case 'p':
      out += t.tm_hour < 12 ? "AM" : "PM";
      return true;
    case 'S':
      num("%02ld", t.tm_sec);
      return true;
    case 't':
      out += '\t';
      return true;
    case 'u':
      num("%ld", t.tm_wday == 0 ? 7 : t.tm_wday);
      return true;
    case 'w':
      num("%ld", t.tm_wday);
      return true;
    case 'y':
      num("%02ld", ((long(t.tm_year) + 1900) % 100 + 100) % 100);
      return true;
    case 'Y':
      num("%ld", long(t.tm_year) + 1900);
      return true;
    case '%':
      out += '%';
      return true;
    case 'c':
      return Convert('a', t, out) && (out += ' ', Convert('b', t, out)) &&
             (out += ' ', Convert('e', t, out)) && (out += ' ', Convert('T', t, out)) &&
             (out += ' ', Convert('Y', t, out));
    case 'D':
    case 'x':
      return Convert('m', t, out) && (out += '/', Convert('d', t, out)) &&
             (out += '/', Convert('y', t, out));
    case 'F':
      return Convert('Y', t, out) && (out += '-', Convert('m', t, out)) &&
             (out += '-', Convert('d', t, out));
    case 'r':
      return Convert('I', t, out) && (out += ':', Convert('M', t, out)) &&
             (out += ':', Convert('S', t, out)) && (out += ' ', Convert('p', t, out));
    case 'R':
      return Convert('H', t, out) && (out += ':', Convert('M', t, out));
    case 'T':
    case 'X':
      return Convert('H', t, out) && (out += ':', Convert('M', t, out)) &&
             (out += ':', Convert('S', t, out));
    default:
      return false;
  }
}

}  // namespace

int64_t CurrentTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return FileTimeToSeconds((uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

bool LocalCalendar(int64_t time, std::tm& out) {
  FILETIME ft;
  SYSTEMTIME utc, local;
  if (!ToFileTime(time, ft) || !FileTimeToSystemTime(&ft, &utc)) return false;
  // The rules of the time zone for that date (and year), not today's offset: a summer time
  // read in winter keeps its own hour.
  // The Ex form knows a zone's rules year by year; it is looked up rather than imported,
  // since not every system that runs us has it (Wine 8 has not).
  using ToLocalEx =
      BOOL(WINAPI*)(const DYNAMIC_TIME_ZONE_INFORMATION*, const SYSTEMTIME*, SYSTEMTIME*);
  static const auto toLocalEx = reinterpret_cast<ToLocalEx>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "SystemTimeToTzSpecificLocalTimeEx")));
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  const DWORD zoneId = GetDynamicTimeZoneInformation(&zone);
  if (!(toLocalEx && toLocalEx(&zone, &utc, &local)) &&
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return false;
  }
  FILETIME localFt;
  if (!SystemTimeToFileTime(&local, &localFt)) return false;
  const int64_t offsetMinutes =
      (int64_t((uint64_t(localFt.dwHighDateTime) << 32) | localFt.dwLowDateTime) -
       int64_t((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime)) /
      (kStepsPerSecond * 60);
  const bool isDst = zoneId != TIME_ZONE_ID_UNKNOWN && zoneId != TIME_ZONE_ID_INVALID &&
                     offsetMinutes != -(int64_t(zone.Bias) + zone.StandardBias);
  ToFields(local, isDst, out);
  return true;
}

bool UtcCalendar(int64_t time, std::tm& out) {
  FILETIME ft;
  SYSTEMTIME utc;
  if (!ToFileTime(time, ft) || !FileTimeToSystemTime(&ft, &utc)) return false;
  ToFields(utc, false, out);
  return true;
}

bool FormatCalendar(const std::tm& fields, const char* pattern, std::size_t capacity,
                    std::string& out) {
  // Formatted here rather than by the C runtime's strftime: its names and AM/PM follow the
  // locale that the process has set, and it rejects conversions it does not know by
  // ending the program.
  out.clear();
  if (!pattern || capacity == 0) return false;
  std::string text;
  for (const char* p = pattern; *p; ++p) {
    if (*p != '%') {
      text += *p;
      continue;
    }
    ++p;
    // The E and O modifiers change nothing in the "C" conventions.
    if (*p == 'E' || *p == 'O') ++p;
    if (!*p || !Convert(*p, fields, text)) return false;
  }
  // Room for the terminating zero, as strftime counts it.
  if (text.size() + 1 > capacity) return false;
  out = std::move(text);
  return true;
}

}  // namespace platform
