// Darnwick: cleans up the HTML pages and style sheets of a folder tree with HTML Tidy and
// CSSTidy, keeping a backup of every file it touches.
#include <QApplication>

#include "app/DarnwickApp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Darnwick"));
  QApplication::setDesktopFileName(QStringLiteral("darnwick"));
  theApp.InitInstance();
  return 0;
}
