// Stands in for tidy and csstidy where a test needs to see exactly what a cleaner was given:
// writes the name it was started under, then each argument on a line of its own as
// "[argument]". Leaves every file alone.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const char* slash = std::strrchr(argv[0], '/');
  std::printf("%s\n", slash ? slash + 1 : argv[0]);
  for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  return 0;
}
