#include "engine/ConversionRun.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <ctime>

#include "path/Path.h"
#include "platform/clock.h"
#include "platform/fileops.h"
#include "platform/find.h"
#include "platform/text.h"

namespace {

// The buffer the texts are formatted into; a longer result gives no text.
constexpr std::size_t kTimeTextCapacity = 128;

std::string FormatFields(bool ok, const std::tm& fields, const char* pattern) {
  std::string text;
  if (!ok || !platform::FormatCalendar(fields, pattern, kTimeTextCapacity, text)) return {};
  return text;
}

}  // namespace

const char kFolderNeededText[] = "フォルダーを指定してください";
const char kLogSeparatorLine[] = "---------------\r\n";

std::string FormatLocalTime(int64_t time, const char* pattern) {
  if (!pattern) return {};
  std::tm fields{};
  const bool ok = platform::LocalCalendar(time, fields);
  return FormatFields(ok, fields, pattern);
}

std::string FormatUtcTime(int64_t time, const char* pattern) {
  if (!pattern) return {};
  std::tm fields{};
  const bool ok = platform::UtcCalendar(time, fields);
  return FormatFields(ok, fields, pattern);
}

std::string FormatSizeText(int64_t bytes) {
  char text[32];
  const int64_t kilobytes = bytes / 1024;
  if (kilobytes >= 10) {
    std::snprintf(text, sizeof text, "%" PRId64 " KB", kilobytes);
  } else {
    std::snprintf(text, sizeof text, "%" PRId64 " B", bytes);
  }
  return text;
}

std::string StatusText(int count, const char* folder) {
  std::string text = std::to_string(count);
  if (folder) return "(" + text + ") - " + folder;
  return text + " ファイル変換しました";
}

CFileRow MakeFileRow(const char* path) {
  CPath file(path ? path : "", false, false);
  CFileRow row;
  row.name = file.GetFileName();
  row.folder = file.GetFolder();
  // A file that cannot be read shows 0 B and the time 0, as the list always has.
  int64_t size = 0;
  file.GetSize(size);
  row.size = FormatSizeText(size);
  int64_t time = 0;
  file.GetTime(time, 2);
  row.date = FormatUtcTime(time, "%Y-%m-%d %I:%M %p");
  return row;
}

std::string CompleteLogLine(const std::string& line, unsigned codePage) {
  if (platform::FindText(codePage, line, "\r\n") != platform::kNotFound) return line;
  const std::size_t cr = platform::FindByte(codePage, line, '\r');
  if (cr != platform::kNotFound && cr >= 1) return line + "\n";
  return line + "\r\n";
}

bool PrepareRun(const std::string& folder, const std::string& namePiece, bool subfolders,
                CFinderOptions& options) {
  if (folder.empty()) return false;
  options.m_strSearchFolder = folder;
  options.m_strMask = "*" + namePiece + "*";
  options.m_bRecurse = subfolders;
  options.m_dwFlags |= FIND_ATTRIBUTES;
  options.m_dwAttributes |= platform::FILE_ATTRIBUTE_ARCHIVE;

  // A run must never put its copies into an earlier run's backup folder: that would replace
  // the originals kept there. While the name is taken, a number is added.
  const std::string base = folder + platform::kPathSeparator +
                           FormatLocalTime(platform::CurrentTime(), "back-$$%Y%m%d%H%M%S");
  std::string backup = base;
  for (int n = 2; platform::CreateDirectory(backup) == EEXIST && n < 10000; ++n) {
    backup = base + "-" + std::to_string(n);
  }
  options.m_strBackupFolder = backup + platform::kPathSeparator;
  return true;
}
