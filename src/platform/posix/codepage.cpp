#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "platform/text.h"

namespace platform {

namespace {

unsigned ReadCodePage() {
  // A program that has set its locale (the Qt window does) has its codeset at hand. One that
  // has not still runs in the C locale, whose ASCII says nothing of the user's text: the
  // environment's locale then decides, read without changing the process's own.
  const char* codeset = nl_langinfo(CODESET);
  if (codeset && *codeset && std::strcmp(codeset, "ANSI_X3.4-1968") != 0) {
    return CodePageOfCodeset(codeset);
  }
  locale_t env = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (env == static_cast<locale_t>(0)) return kCodePageUtf8;
  unsigned codePage = CodePageOfCodeset(nl_langinfo_l(CODESET, env));
  freelocale(env);
  return codePage;
}

}  // namespace

unsigned ProcessCodePage() {
  static const unsigned codePage = ReadCodePage();
  return codePage;
}

}  // namespace platform
