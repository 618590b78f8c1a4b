// Stands in for a cleaner whose output a test needs byte for byte. Each argument is one
// step, done in order:
//   o<text>   write text to standard output in one write; \n \r \0 \\ \xHH are escapes
//   e<text>   the same to standard error
//   r<n>:<c>  write n copies of the character c to standard output in one go
//   s<ms>     sleep
//   i         write "stdin=eof" when standard input is at its end at once, else "stdin=data"
//   g         write "own-group" when this process leads a process group of its own
//   f         write "pipe-shared" when a descriptor above 2 is an end of the standard output's
//             pipe, else "pipe-private"
//   crash     end by a signal, as a crashing cleaner does
#include <dirent.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void WriteAll(int fd, const std::string& s) {
  for (std::size_t done = 0; done < s.size();) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n <= 0) std::exit(3);
    done += std::size_t(n);
  }
}

std::string Unescape(const char* p) {
  std::string out;
  for (; *p; ++p) {
    if (*p != '\\' || !p[1]) {
      out += *p;
      continue;
    }
    ++p;
    switch (*p) {
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case '0':
        out += '\0';
        break;
      case 'x': {
        char hex[3] = {p[1], p[1] ? p[2] : '\0', '\0'};
        out += char(std::strtol(hex, nullptr, 16));
        p += 2;
        break;
      }
      default:
        out += *p;
        break;
    }
  }
  return out;
}

#ifndef _WIN32
std::string Link(const std::string& path) {
  char buf[256];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // Byte for byte: no line feed may become a carriage return and a line feed.
  _setmode(1, _O_BINARY);
  _setmode(2, _O_BINARY);
#endif
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a[0] == 'o') {
      WriteAll(1, Unescape(a + 1));
    } else if (a[0] == 'e') {
      WriteAll(2, Unescape(a + 1));
    } else if (a[0] == 'r') {
      char* colon = nullptr;
      long n = std::strtol(a + 1, &colon, 10);
      WriteAll(1, std::string(std::size_t(n), colon && colon[0] == ':' ? colon[1] : 'x'));
    } else if (a[0] == 's') {
      usleep(useconds_t(std::atol(a + 1)) * 1000);
    } else if (std::strcmp(a, "i") == 0) {
      char c;
      WriteAll(1, read(0, &c, 1) == 0 ? "stdin=eof\n" : "stdin=data\n");
#ifndef _WIN32  // process groups and /proc are POSIX's
    } else if (std::strcmp(a, "g") == 0) {
      WriteAll(1, getpgrp() == getpid() ? "own-group\n" : "shared-group\n");
    } else if (std::strcmp(a, "f") == 0) {
      // Both ends of a pipe link to the same "pipe:[inode]".
      const std::string out = Link("/proc/self/fd/1");
      bool shared = false;
      DIR* d = opendir("/proc/self/fd");
      for (dirent* e; d && (e = readdir(d));) {
        const int fd = std::atoi(e->d_name);
        if (e->d_name[0] != '.' && fd > 2 && fd != dirfd(d)) {
          shared = shared || Link("/proc/self/fd/" + std::string(e->d_name)) == out;
        }
      }
      if (d) closedir(d);
      WriteAll(1, shared ? "pipe-shared\n" : "pipe-private\n");
#endif
    } else if (std::strcmp(a, "crash") == 0) {
      signal(SIGSEGV, SIG_DFL);
      raise(SIGSEGV);
    }
  }
  return 0;
}
