/*
 * Draws each tray picture at run time into a transparent 32×32 pixmap: a disc filled with the
 * state's colour, with a white, outlined tooth path on top. The same function also gives the about
 * box and the window icon their picture.
 */
#include "program/tray/desktop/tray_images.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace vardbro {

namespace {

constexpr int kSize = 32;

QColor ColourOf(TrayWindowModel::TrayImage image) {
  switch (image) {
    case TrayWindowModel::ServerRunning:
      return QColor(0x2e, 0x9e, 0x44);
    case TrayWindowModel::Activity:
      return QColor(0xf0, 0xa0, 0x1c);
    case TrayWindowModel::ServerStopped:
      break;
  }
  // ServerStopped, and any value outside the enum, fall through to this colour.
  return QColor(0x8a, 0x8a, 0x8a);
}

// A molar: crown and two roots, so the icon reads as the dental clinic's.
QPainterPath ToothOutline() {
  QPainterPath tooth;
  // All the path's points lie inside the kSize square, so the outline is drawn over the disc
  // without clipping.
  tooth.moveTo(7, 6);
  tooth.cubicTo(11, 2, 14, 6, 16, 6);
  tooth.cubicTo(18, 6, 21, 2, 25, 6);
  tooth.cubicTo(29, 10, 27, 17, 24, 20);
  tooth.lineTo(22, 29);
  tooth.cubicTo(21, 31, 19, 30, 19, 28);
  tooth.lineTo(17, 21);
  tooth.lineTo(15, 21);
  tooth.lineTo(13, 28);
  tooth.cubicTo(13, 30, 11, 31, 10, 29);
  tooth.lineTo(8, 20);
  tooth.cubicTo(5, 17, 3, 10, 7, 6);
  tooth.closeSubpath();
  return tooth;
}

}  // namespace

QIcon TrayImageIcon(TrayWindowModel::TrayImage image) {
  QPixmap pixmap(kSize, kSize);
  // The transparent fill lets the desktop show through the corners outside the disc.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ColourOf(image));
  painter.drawEllipse(0, 0, kSize, kSize);
  painter.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.2));
  painter.setBrush(Qt::white);
  painter.drawPath(ToothOutline());
  // Painting is ended before the pixmap is wrapped in a QIcon.
  painter.end();
  return QIcon(pixmap);
}

}  // namespace vardbro
