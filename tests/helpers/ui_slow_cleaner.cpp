// Stands in for a cleaner that takes its time, so that a test can act while a run is under
// way: writes a line naming its last argument, sleeps DARNWICK_SLOW_CLEANER_MS milliseconds
// (default 400), writes a second line and ends with 0. The file is left as it was.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  const char* ms = std::getenv("DARNWICK_SLOW_CLEANER_MS");
  const long delay = ms ? std::strtol(ms, nullptr, 10) : 400;
  std::printf("slow cleaner: %s\n", argc > 1 ? argv[argc - 1] : "");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(delay));
  std::printf("slow cleaner done\n");
  return 0;
}
