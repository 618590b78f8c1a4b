// What the end-to-end tests share: files read and written whole, text cut into lines, and a
// child's two output pipes read to their end. POSIX only.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace support {

inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

inline void WriteFile(const std::string& path, const std::string& contents) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << contents;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Reads the child's standard output (outFd) and standard error (errFd) until both end or
// the time is up, and closes both. onOutput sees standard output as it grows; returning false
// closes that pipe, as a reader that goes away does. True when both ended in time.
inline bool ReadChildOutput(int outFd, int errFd, std::chrono::steady_clock::duration limit,
                            std::string& out, std::string& err,
                            const std::function<bool(const std::string&)>& onOutput = {}) {
  pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
  int open = 2;
  auto closeOne = [&](pollfd& f) {
    close(f.fd);
    f.fd = -1;
    --open;
  };
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (open > 0 && std::chrono::steady_clock::now() < deadline) {
    if (poll(fds, 2, 200) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[65536];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        closeOne(fds[i]);
        continue;
      }
      (i == 0 ? out : err).append(buf, std::size_t(n));
      if (i == 0 && onOutput && !onOutput(out)) closeOne(fds[i]);
    }
  }
  const bool ended = open == 0;
  for (auto& f : fds) {
    if (f.fd >= 0) close(f.fd);
  }
  return ended;
}

}  // namespace support
