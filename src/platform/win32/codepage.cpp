#include "platform/text.h"
#include "platform/win32/win.h"

namespace platform {

// The ANSI code page: the one in which the "A" functions take and give file names, 932 on
// Japanese systems.
unsigned ProcessCodePage() {
  static const unsigned codePage = GetACP();
  return codePage;
}

}  // namespace platform
