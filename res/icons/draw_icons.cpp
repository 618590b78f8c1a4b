// Draws Darnwick's icons. Not part of the build: the PNG files beside it are its output and
// are kept in the tree. To redraw them, build this with Qt 6 Gui and run it in this folder:
//   g++ -std=c++20 -fPIC draw_icons.cpp $(pkg-config --cflags --libs Qt6Gui) -o /tmp/draw_icons
//   QT_QPA_PLATFORM=offscreen /tmp/draw_icons
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// A sheet of paper with a folded corner, in a unit square scaled to the picture.
QPainterPath Sheet(double left, double top, double right, double bottom, double fold) {
  QPainterPath path;
  path.moveTo(left, top);
  path.lineTo(right - fold, top);
  path.lineTo(right, top + fold);
  path.lineTo(right, bottom);
  path.lineTo(left, bottom);
  path.closeSubpath();
  return path;
}

// Application icon: a blue tile, a page of markup, a green tick for "cleaned".
QImage AppIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size, size);
  QLinearGradient tile(0, 0, 0, 1);
  tile.setColorAt(0, QColor(0x35, 0x6c, 0xb5));
  tile.setColorAt(1, QColor(0x1d, 0x3f, 0x73));
  p.setPen(Qt::NoPen);
  p.setBrush(tile);
  p.drawRoundedRect(QRectF(0.03, 0.03, 0.94, 0.94), 0.16, 0.16);

  const double fold = 0.16;
  p.setBrush(QColor(0xfb, 0xfb, 0xf7));
  p.drawPath(Sheet(0.22, 0.14, 0.74, 0.84, fold));
  p.setBrush(QColor(0xc9, 0xd3, 0xe0));
  QPainterPath corner;
  corner.moveTo(0.74 - fold, 0.14);
  corner.lineTo(0.74 - fold, 0.14 + fold);
  corner.lineTo(0.74, 0.14 + fold);
  corner.closeSubpath();
  p.drawPath(corner);

  // Angle brackets of markup.
  QPen bracket(QColor(0x1d, 0x3f, 0x73), size >= 32 ? 0.055 : 0.08, Qt::SolidLine, Qt::RoundCap,
               Qt::RoundJoin);
  p.setPen(bracket);
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({{0.42, 0.34}, {0.32, 0.44}, {0.42, 0.54}}));
  p.drawPolyline(QPolygonF({{0.54, 0.34}, {0.64, 0.44}, {0.54, 0.54}}));
  if (size >= 32) {
    QPen line(QColor(0x9a, 0xa8, 0xbb), 0.035, Qt::SolidLine, Qt::RoundCap);
    p.setPen(line);
    p.drawLine(QPointF(0.31, 0.66), QPointF(0.58, 0.66));
    p.drawLine(QPointF(0.31, 0.74), QPointF(0.50, 0.74));
  }

  // The tick in a green disc, lower right.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2e, 0xa0, 0x43));
  p.drawEllipse(QPointF(0.72, 0.74), 0.19, 0.19);
  QPen tick(Qt::white, size >= 32 ? 0.06 : 0.085, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(tick);
  p.drawPolyline(QPolygonF({{0.63, 0.74}, {0.70, 0.81}, {0.82, 0.67}}));
  return image;
}

// Row icon of the file list: a small page with a blue markup stripe.
QImage FileIcon() {
  QImage image(16, 16, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x5a, 0x6b, 0x80), 1));
  p.setBrush(QColor(0xfd, 0xfd, 0xfa));
  p.drawPath(Sheet(2.5, 0.5, 13.5, 15.5, 4));
  p.setBrush(QColor(0xd5, 0xdd, 0xe8));
  QPainterPath corner;
  corner.moveTo(9.5, 0.5);
  corner.lineTo(9.5, 4.5);
  corner.lineTo(13.5, 4.5);
  corner.closeSubpath();
  p.drawPath(corner);
  p.setPen(QPen(QColor(0x2c, 0x5f, 0xa8), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({{7, 7.5}, {5, 9.5}, {7, 11.5}}));
  p.drawPolyline(QPolygonF({{9, 7.5}, {11, 9.5}, {9, 11.5}}));
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  bool ok = true;
  for (int size : {16, 32, 48, 128}) {
    ok = AppIcon(size).save(QStringLiteral("darnwick-%1.png").arg(size)) && ok;
  }
  ok = FileIcon().save(QStringLiteral("file-16.png")) && ok;
  return ok ? 0 : 1;
}
