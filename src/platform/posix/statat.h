// The status of a file system entry as both the folder listing and the file information
// need it: statx for the birth time where the file system keeps one, stat where there is no
// statx.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>

namespace platform {

struct Meta {
  bool ok = false;
  mode_t mode = 0;
  uint64_t size = 0;
  int64_t created = 0;
  int64_t modified = 0;
  int64_t accessed = 0;
};

// dirFd: AT_FDCWD or an open folder; follow: describe a link's target, not the link.
inline Meta StatAt(int dirFd, const char* name, bool follow) {
  Meta m;
  const int flags = AT_STATX_SYNC_AS_STAT | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
  struct statx stx {};
  if (statx(dirFd, name, flags, STATX_BASIC_STATS | STATX_BTIME, &stx) == 0) {
    m.ok = true;
    m.mode = stx.stx_mode;
    m.size = stx.stx_size;
    m.created = (stx.stx_mask & STATX_BTIME) ? stx.stx_btime.tv_sec : stx.stx_ctime.tv_sec;
    m.modified = stx.stx_mtime.tv_sec;
    m.accessed = stx.stx_atime.tv_sec;
    return m;
  }
  // Kernels (or sandboxes) without statx.
  if (errno != ENOSYS && errno != EPERM) return m;
  struct stat st {};
  if (fstatat(dirFd, name, &st, follow ? 0 : AT_SYMLINK_NOFOLLOW) != 0) return m;
  m.ok = true;
  m.mode = st.st_mode;
  m.size = uint64_t(st.st_size);
  m.created = st.st_ctim.tv_sec;
  m.modified = st.st_mtim.tv_sec;
  m.accessed = st.st_atim.tv_sec;
  return m;
}

}  // namespace platform
