/*
 * Fills a FileInfo from StatAt, following links; an empty path, a failed status or a folder gives
 * false with the info left default.
 */
#include "platform/fileinfo.h"

#include "platform/posix/statat.h"

namespace platform {

bool GetFileInfo(const std::string& path, FileInfo& info) {
  info = FileInfo();
  if (path.empty()) return false;
  const Meta meta = StatAt(AT_FDCWD, path.c_str(), true);
  if (!meta.ok || S_ISDIR(meta.mode)) return false;
  info.size = static_cast<int64_t>(meta.size);
  info.creationTime = meta.created;
  info.lastAccessTime = meta.accessed;
  info.lastWriteTime = meta.modified;
  return true;
}

}  // namespace platform
