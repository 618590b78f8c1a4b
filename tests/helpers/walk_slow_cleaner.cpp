// Stands in for a cleaner that takes its time, so that a test can stop a run while a file is
// under way and then see that the file was finished: writes "slow cleaner: " and its last
// argument, sleeps DARNWICK_WALK_CLEANER_MS milliseconds (default 1000), appends "cleaned\n"
// to the file its last argument names, writes "cleaned: " and that argument, and ends with 0.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* file = argv[argc - 1];
  const char* ms = std::getenv("DARNWICK_WALK_CLEANER_MS");
  std::printf("slow cleaner: %s\n", file);
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::milliseconds(ms ? std::strtol(ms, nullptr, 10) : 1000));
  std::FILE* f = std::fopen(file, "ab");
  if (!f || std::fputs("cleaned\n", f) < 0 || std::fclose(f) != 0) return 1;
  std::printf("cleaned: %s\n", file);
  return 0;
}
