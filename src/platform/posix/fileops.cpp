/*
 * POSIX file helpers for copying, folder creation, locating the executable and programs on PATH,
 * and error text. The functions that can fail return the errno value, 0 meaning success. CopyFile
 * streams through CopyContents into a temporary sibling and renames it over the target only once
 * every step succeeded.
 */
#include "platform/fileops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// Loops until read gives 0, retrying EINTR and continuing after partial writes; any other failure
// returns errno at once.
int CopyContents(int in, int out) {
  std::vector<char> buf(1 << 16);
  for (;;) {
    ssize_t n = read(in, buf.data(), buf.size());
    if (n == 0) return 0;
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf.data() + done, size_t(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      done += w;
    }
  }
}

}  // namespace

int CopyFile(const std::string& from, const std::string& to) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  struct stat st {};
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    // A failed fstat leaves st zeroed, so S_ISDIR is false and its errno is reported; a folder
    // gives EISDIR.
    int err = S_ISDIR(st.st_mode) ? EISDIR : errno;
    close(in);
    return err ? err : EINVAL;
  }
  // Written under a temporary name and renamed, so that a failed copy never leaves a cut
  // file where an earlier good copy stood.
  std::string tmp = to + ".darnwick-tmp";
  // The source's permission bits carry over, reduced by the umask; O_TRUNC clears any leftover
  // temporary file.
  int out = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    int err = errno;
    close(in);
    return err;
  }
  int err = CopyContents(in, out);
  close(in);
  // The first error is kept, so a later close or rename failure never hides an earlier one.
  if (err == 0 && fsync(out) != 0) err = errno;
  if (close(out) != 0 && err == 0) err = errno;
  if (err == 0 && rename(tmp.c_str(), to.c_str()) != 0) err = errno;
  if (err != 0) unlink(tmp.c_str());
  return err;
}

int CreateDirectory(const std::string& path) {
  return mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

std::string ExecutableFolder() {
  std::vector<char> buf(4096);
  ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return "./";
  // readlink adds no terminator, so n bounds the string; for /opt/app/bin/tool the result is
  // /opt/app/bin/.
  std::string path(buf.data(), size_t(n));
  auto slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string FindProgram(const std::string& name, const std::string& folder) {
  auto runnable = [](const std::string& p) {
    struct stat st {};
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(p.c_str(), X_OK) == 0;
  };
  if (!folder.empty()) {
    std::string p = folder;
    if (p.back() != '/') p += '/';
    p += name;
    if (runnable(p)) return p;
  }
  const char* env = std::getenv("PATH");
  std::string paths = env ? env : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // With <=, a trailing colon yields an empty last entry, which the absolute-path check skips.
  while (start <= paths.size()) {
    size_t end = paths.find(':', start);
    if (end == std::string::npos) end = paths.size();
    std::string dir = paths.substr(start, end - start);
    if (!dir.empty() && dir[0] == '/') {  // a relative PATH entry would depend on the cwd
      std::string p = dir + (dir.back() == '/' ? "" : "/") + name;
      if (runnable(p)) return p;
    }
    start = end + 1;
  }
  return {};
}

std::string ShortPath(const std::string& path) {
  return path;
}

std::string ErrorText(int code) {
  return std::strerror(code);
}

}  // namespace platform
