// Splitting the arguments behind a program path into switches and values, and the argument
// record on its own. An argument's name never keeps a switch mark or a blank.
#include <string>

#include "fuzz_support.h"
#include "path/Path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const PathStyle style = (flags & 1) ? PathStyle::Windows : PathStyle::Posix;
  const unsigned codePage = fuzz::PickCodePage(uint8_t(flags >> 1) & 3);
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  CPath path(text.c_str(), false, true, style, codePage);
  const int count = path.GetArgumentCount();
  for (int i = 0; i < count; ++i) {
    const std::string name = path.GetArgument(i, true);
    path.GetArgument(i, false);
    if (codePage != 932) FUZZ_CHECK(name.find_first_of("/- ") == std::string::npos, text);
  }
  FUZZ_CHECK(path.GetArgument(count, true).empty(), text);
  path.GetArgument(-1, false);
  path.GetFullPath(true, false);

  CPath::CArgument argument;
  argument.m_codePage = codePage;
  argument.SetName(text);
  argument.m_strValue = text;
  argument.GetText();
  if (codePage != 932)
    FUZZ_CHECK(argument.m_strName.find_first_of("/- ") == std::string::npos, text);
  return 0;
}
