// Stands in for tidy.exe or csstidy.exe (CLEANER_KIND) in the end-to-end run of darnwick-cli
// under Wine, where no Windows build of either cleaner is at hand. It checks the command line
// that a real cleaner would be given, reads the settings file named in it from the working
// directory, and writes the input with a first line of its own to the output file, as the
// cleaners write their result over the file.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool ReadFile(const char* path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

int Fail(const char* what, const char* detail) {
  std::fprintf(stderr, "%s: %s %s\n", CLEANER_KIND, what, detail);
  return 2;
}

int Clean(const char* settings, const char* input, const char* output, const char* marker) {
  std::string text, config;
  if (!ReadFile(settings, config)) return Fail("cannot read settings file", settings);
  if (!ReadFile(input, text)) return Fail("cannot read", input);
  // The whole result is in memory before the output is opened: input and output are
  // the same file.
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  if (!(out << marker << "\n" << text)) return Fail("cannot write", output);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::strcmp(CLEANER_KIND, "tidy") == 0) {
    // tidy.exe -q -config htmltidy.cfg -o OUT IN
    if (argc != 7 || std::strcmp(argv[1], "-q") != 0 || std::strcmp(argv[2], "-config") != 0 ||
        std::strcmp(argv[4], "-o") != 0) {
      return Fail("unexpected command line", argc > 1 ? argv[1] : "");
    }
    const int rc = Clean(argv[3], argv[6], argv[5], "<!-- cleaned by fake tidy -->");
    if (rc == 0) {
      // Real tidy reports its findings on standard error, as lines ending in CR LF here.
      std::fprintf(stderr, "line 1 column 1 - Warning: fake tidy looked at %s\n", argv[6]);
      std::fprintf(stdout, "fake tidy done\n");
      return 1;  // tidy's code for "warnings"
    }
    return rc;
  }
  // csstidy.exe IN --option=value ... --template=ccvformat.tpl OUT
  if (argc < 4 || std::strncmp(argv[argc - 2], "--template=", 11) != 0) {
    return Fail("unexpected command line", argc > 1 ? argv[1] : "");
  }
  const int rc =
      Clean(argv[argc - 2] + 11, argv[1], argv[argc - 1], "/* cleaned by fake csstidy */");
  if (rc == 0) std::printf("fake csstidy: %d options, selectors sorted\n", argc - 3);
  return rc;
}
