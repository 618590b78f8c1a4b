// Stands in for tidy or csstidy where a test needs a cleaner that misbehaves. The file to
// clean is the last argument (both cleaners' command lines end with it). What it does is
// chosen by DARNWICK_RELIABILITY_MODE:
//   clean     (default) append "cleaned\n" to the file and say so
//   slow      the same after DARNWICK_RELIABILITY_MS milliseconds (default 50)
//   crash     cut the file to half and write garbage into it, then end by SIGABRT
//   fail      print an error to standard error and exit with 2 at once, file untouched
//   binary    print every byte value (zero bytes, lone CR, lead bytes, invalid UTF-8)
//   lines     print DARNWICK_RELIABILITY_LINES lines (default 1 000 000)
//   longline  print one line of 10 MB, then clean
//   hang      write our pid to DARNWICK_RELIABILITY_PIDFILE and wait for ever
//   sabotage  on the first call (DARNWICK_RELIABILITY_STATE not there yet) remove the file
//             DARNWICK_RELIABILITY_REMOVE and make DARNWICK_RELIABILITY_LOCK unreadable,
//             unless either is the file being cleaned; then clean
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string Env(const char* name, const char* fallback = "") {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n <= 0) std::exit(3);
    data += n;
    size -= std::size_t(n);
  }
}

void Clean(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "ab");
  if (!f) {
    std::fprintf(stderr, "reliability cleaner: cannot write %s\n", file.c_str());
    std::exit(1);
  }
  std::fputs("cleaned\n", f);
  std::fclose(f);
  std::printf("cleaned: %s\n", file.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const std::string file = argv[argc - 1];
  const std::string mode = Env("DARNWICK_RELIABILITY_MODE", "clean");

  if (mode == "slow") {
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::atol(Env("DARNWICK_RELIABILITY_MS", "50").c_str())));
  } else if (mode == "crash") {
    struct stat st {};
    if (stat(file.c_str(), &st) == 0) truncate(file.c_str(), st.st_size / 2);
    if (std::FILE* f = std::fopen(file.c_str(), "ab")) {
      std::fputs("\x01\x02 half-written garbage", f);
      std::fclose(f);
    }
    std::printf("about to crash\n");
    std::fflush(stdout);
    signal(SIGABRT, SIG_DFL);
    raise(SIGABRT);
    return 99;
  } else if (mode == "fail") {
    std::fprintf(stderr, "reliability cleaner: refusing %s\n", file.c_str());
    return 2;
  } else if (mode == "binary") {
    std::string bytes;
    for (int round = 0; round < 64; ++round) {
      for (int b = 0; b < 256; ++b) bytes += char(b);
    }
    bytes += "\x83";  // a lead byte at the very end
    WriteAll(1, bytes.data(), bytes.size());
    return 0;
  } else if (mode == "lines") {
    const long count = std::atol(Env("DARNWICK_RELIABILITY_LINES", "1000000").c_str());
    std::string chunk;
    for (long i = 0; i < count; ++i) {
      chunk += "line " + std::to_string(i) + "\n";
      if (chunk.size() > (1 << 16)) {
        WriteAll(1, chunk.data(), chunk.size());
        chunk.clear();
      }
    }
    WriteAll(1, chunk.data(), chunk.size());
    return 0;
  } else if (mode == "longline") {
    std::string line(10 * 1024 * 1024, 'x');
    line += '\n';
    WriteAll(1, line.data(), line.size());
  } else if (mode == "hang") {
    const std::string pidFile = Env("DARNWICK_RELIABILITY_PIDFILE");
    if (std::FILE* f = std::fopen(pidFile.c_str(), "w")) {
      std::fprintf(f, "%ld\n", long(getpid()));
      std::fclose(f);
    }
    std::printf("hanging on %s\n", file.c_str());
    std::fflush(stdout);
#ifdef _WIN32
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
#else
    for (;;) pause();
#endif
  } else if (mode == "sabotage") {
    const std::string state = Env("DARNWICK_RELIABILITY_STATE");
    if (!state.empty() && access(state.c_str(), F_OK) != 0) {
      if (std::FILE* f = std::fopen(state.c_str(), "w")) std::fclose(f);
      const std::string remove = Env("DARNWICK_RELIABILITY_REMOVE");
      const std::string lock = Env("DARNWICK_RELIABILITY_LOCK");
      if (!remove.empty() && remove != file) unlink(remove.c_str());
      if (!lock.empty() && lock != file) chmod(lock.c_str(), 0);
    }
  }
  Clean(file);
  return 0;
}
