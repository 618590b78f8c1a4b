// The Windows command-line rules, the same on every platform: the POSIX runner uses them to
// turn the command lines the engine builds into argument lists.
#include "platform/process.h"
#include "platform/text.h"

namespace platform {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view line, unsigned codePage) {
  std::vector<std::string> args;
  const std::size_t n = line.size();
  std::size_t pos = 0;
  while (pos < n && IsBlank(line[pos])) ++pos;
  if (pos >= n) return args;

  // The program: quotes only group; a path may end with a backslash.
  std::string arg;
  bool quoted = false;
  while (pos < n && (quoted || !IsBlank(line[pos]))) {
    if (line[pos] == '"') {
      quoted = !quoted;
      ++pos;
      continue;
    }
    const std::size_t next = NextChar(codePage, line, pos);
    arg.append(line.substr(pos, next - pos));
    pos = next;
  }
  args.push_back(arg);

  for (;;) {
    while (pos < n && IsBlank(line[pos])) ++pos;
    if (pos >= n) break;
    arg.clear();
    quoted = false;
    while (pos < n && (quoted || !IsBlank(line[pos]))) {
      const char c = line[pos];
      if (c == '\\') {
        std::size_t count = 0;
        for (; pos < n && line[pos] == '\\'; ++pos) ++count;
        if (pos < n && line[pos] == '"') {
          arg.append(count / 2, '\\');
          if (count % 2 == 1) {
            arg += '"';
            ++pos;
          }
        } else {
          arg.append(count, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && pos + 1 < n && line[pos + 1] == '"') {
          arg += '"';
          pos += 2;
        } else {
          quoted = !quoted;
          ++pos;
        }
        continue;
      }
      const std::size_t next = NextChar(codePage, line, pos);
      arg.append(line.substr(pos, next - pos));
      pos = next;
    }
    args.push_back(arg);
  }
  return args;
}

std::string QuoteArgument(std::string_view arg, unsigned codePage) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < arg.size()) {
    if (arg[pos] == '\\') {
      std::size_t count = 0;
      for (; pos < arg.size() && arg[pos] == '\\'; ++pos) ++count;
      // Backslashes count only before a quote, and the closing quote is one.
      const bool beforeQuote = pos == arg.size() || arg[pos] == '"';
      out.append(beforeQuote ? 2 * count : count, '\\');
      continue;
    }
    if (arg[pos] == '"') {
      out += "\\\"";
      ++pos;
      continue;
    }
    const std::size_t next = NextChar(codePage, arg, pos);
    out.append(arg.substr(pos, next - pos));
    pos = next;
  }
  out += '"';
  return out;
}

std::string QuoteProgram(std::string_view program) {
  if (program.empty() || program.find_first_of(" \t") != std::string_view::npos) {
    return "\"" + std::string(program) + "\"";
  }
  return std::string(program);
}

}  // namespace platform
