// CPath construction in both styles and code pages, as a file or a folder, with and without
// arguments, then every accessor. Besides the sanitizers' findings it checks what holds for
// any text: the source comes back unchanged, a file name holds no separator (where no
// double-byte character can hide one), and a path parsed again from its own result gives
// the same parts.
#include <string>

#include "fuzz_support.h"
#include "path/Path.h"

namespace {

bool HasSeparator(const std::string& s, PathStyle style) {
  return s.find('/') != std::string::npos ||
         (style == PathStyle::Windows && s.find('\\') != std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const PathStyle style = (flags & 1) ? PathStyle::Windows : PathStyle::Posix;
  const unsigned codePage = fuzz::PickCodePage(uint8_t(flags >> 1) & 3);
  const bool isFolder = flags & 8;
  const bool withArguments = flags & 16;
  // The constructor takes a C string: the text ends at a zero byte.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const char* source = text.c_str();

  CPath path(source, isFolder, withArguments, style, codePage);
  const std::string name = path.GetFileName();
  const std::string folder = path.GetFolder();
  path.GetExtension();
  const std::string full = path.GetFullPath(false, false);
  path.GetFullPath(true, false);
  FUZZ_CHECK(path.GetFullPath(true, true) == std::string(source), text);
  FUZZ_CHECK(std::string(path.GetPath()) == full, text);
  const int folders = path.GetFolderCount();
  for (int i = -1; i <= folders; ++i) path.GetFolderName(i);
  path.IsRelative();
  const int arguments = path.GetArgumentCount();
  for (int i = -1; i <= arguments; ++i) {
    path.GetArgument(i, true);
    path.GetArgument(i, false);
  }

  const std::string withSep = CPath::AddSeparator(source, flags & 32, style, codePage);
  FUZZ_CHECK(withSep.compare(0, std::string(source).size(), source) == 0, text);
  FUZZ_CHECK(withSep.size() <= std::string(source).size() + 1, text);

  if (codePage != 932) {
    FUZZ_CHECK(!HasSeparator(name, style), text);
    for (int i = 0; i < folders; ++i) FUZZ_CHECK(!HasSeparator(path.GetFolderName(i), style), text);
  }

  // A path without quotes or arguments reads the same the second time, as long as the
  // result stays within the limits that made the first one acceptable. A file name that ends
  // with a dot loses its dots behind the last one, as Windows drops them, so "a.b." reads as
  // "a.b" and then as title "a": such names are left out.
  const std::size_t limit = style == PathStyle::Windows ? 200 : 4000;
  if (!withArguments && text.find('"') == std::string::npos && !full.empty() &&
      full.size() <= limit && !fuzz::EndsInLoneLeadByte(codePage, source) &&
      (isFolder || std::string(source).back() != '.')) {
    CPath again(full.c_str(), isFolder, false, style, codePage);
    FUZZ_CHECK(again.GetFileName() == name, text);
    FUZZ_CHECK(again.GetFolder() == folder, text);
  }
  return 0;
}
