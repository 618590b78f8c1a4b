// Stands in for a cleaner that works a while and says nothing: sleeps for
// DARNWICK_SLEEP_MS milliseconds (default 1000), whatever its arguments.
#include <unistd.h>

#include <cstdlib>

int main() {
  const char* ms = std::getenv("DARNWICK_SLEEP_MS");
  usleep(useconds_t(ms ? std::atol(ms) : 1000) * 1000);
  return 0;
}
