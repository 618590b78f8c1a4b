#include "platform/fileinfo.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

namespace platform {

bool GetFileInfo(const std::string& path, FileInfo& info) {
  info = FileInfo();
  if (path.empty()) return false;
  struct statx stx {};
  if (statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &stx) ==
      0) {
    if (S_ISDIR(stx.stx_mode)) return false;
    info.size = static_cast<int64_t>(stx.stx_size);
    info.creationTime = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_ctime.tv_sec;
    info.lastAccessTime = stx.stx_atime.tv_sec;
    info.lastWriteTime = stx.stx_mtime.tv_sec;
    return true;
  }
  // Kernels (or sandboxes) without statx.
  if (errno != ENOSYS && errno != EPERM) return false;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  info.size = static_cast<int64_t>(st.st_size);
  info.creationTime = st.st_ctim.tv_sec;
  info.lastAccessTime = st.st_atim.tv_sec;
  info.lastWriteTime = st.st_mtim.tv_sec;
  return true;
}

}  // namespace platform
