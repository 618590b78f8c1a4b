// Darnwick: cleans up the HTML pages and style sheets of a folder tree with HTML Tidy and
// CSSTidy, keeping a backup of every file it touches.
#include <QApplication>
#include <filesystem>

#include "app/DarnwickApp.h"
#include "engine/ConvertFile.h"
#include "platform/fileops.h"

int main(int argc, char** argv) {
  // The cleaners read their settings from the working directory, and HTML Tidy without them
  // garbles Shift-JIS pages. Started elsewhere (through the link in bin/, from a shell), the
  // program works in its own folder, where they are installed beside it.
  if (!HasCleanerSettings("")) {
    const std::string own = platform::ExecutableFolder();
    std::error_code ec;
    if (HasCleanerSettings(own)) std::filesystem::current_path(own, ec);
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Darnwick"));
  QApplication::setDesktopFileName(QStringLiteral("darnwick"));
  theApp.InitInstance();
  return 0;
}
