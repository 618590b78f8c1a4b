// The Windows command-line splitter that turns the engine's command lines into argument
// lists. Whatever a line splits into must come back unchanged when written again with
// QuoteProgram and QuoteArgument and split once more: that is how a file path reaches a
// cleaner as exactly one argument.
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/process.h"
#include "platform/text.h"

namespace {

std::string Describe(const std::string& line, const std::vector<std::string>& args) {
  std::string out = line + " =>";
  for (const std::string& a : args) out += " [" + a + "]";
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const unsigned codePage = fuzz::PickCodePage(data[0]);
  const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

  const std::vector<std::string> args = platform::SplitCommandLine(line, codePage);
  if (args.empty()) return 0;
  FUZZ_CHECK(args.size() <= line.size(), line);

  // The program part knows no escapes: a program with a double quote cannot be written.
  if (args[0].find('"') != std::string::npos) return 0;
  for (const std::string& a : args) {
    if (fuzz::EndsInLoneLeadByte(codePage, a)) return 0;
  }
  std::string again = platform::QuoteProgram(args[0]);
  for (std::size_t i = 1; i < args.size(); ++i) {
    again += ' ';
    again += platform::QuoteArgument(args[i], codePage);
  }
  const std::vector<std::string> back = platform::SplitCommandLine(again, codePage);
  FUZZ_CHECK(back == args, Describe(line, args) + " rewritten " + Describe(again, back));
  return 0;
}
