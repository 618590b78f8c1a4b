#include "platform/fileinfo.h"
#include "platform/win32/win.h"

namespace platform {

namespace {

uint64_t Join(DWORD high, DWORD low) {
  return (uint64_t(high) << 32) | low;
}

}  // namespace

bool GetFileInfo(const std::string& path, FileInfo& info) {
  info = FileInfo();
  if (path.empty()) return false;
  // Attributes only, and every kind of sharing: a file that a cleaner holds open for
  // writing still has a size and times to show. Without backup semantics a folder cannot
  // be opened, so a folder gives none, as on POSIX.
  HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION fi{};
  BOOL ok = GetFileInformationByHandle(h, &fi);
  CloseHandle(h);
  if (!ok || (fi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  auto seconds = [](const FILETIME& t) {
    // A file time of 0 is a time the file system does not keep.
    uint64_t v = Join(t.dwHighDateTime, t.dwLowDateTime);
    return v == 0 ? 0 : FileTimeToSeconds(v);
  };
  info.size = int64_t(Join(fi.nFileSizeHigh, fi.nFileSizeLow));
  info.creationTime = seconds(fi.ftCreationTime);
  info.lastAccessTime = seconds(fi.ftLastAccessTime);
  info.lastWriteTime = seconds(fi.ftLastWriteTime);
  return true;
}

}  // namespace platform
