#include "AppIcon.h"

#include <QPainter>
#include <QPixmap>

namespace {

// Drawn on a 64 x 64 grid; painter scaling gives the other sizes.
QPixmap DrawIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / 64.0, size / 64.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(13, 110, 120));
  painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

  painter.setBrush(Qt::white);
  const QRectF bars[] = {{12, 14, 4, 30}, {19, 14, 2, 30}, {24, 14, 5, 30}, {32, 14, 2, 30},
                         {37, 14, 3, 30}, {43, 14, 2, 30}, {48, 14, 4, 30}};
  for (const QRectF& bar : bars) {
    painter.drawRect(bar);
  }
  painter.setBrush(QColor(255, 122, 61));
  painter.drawRect(QRectF(8, 27, 48, 3));
  painter.setBrush(QColor(184, 227, 230));
  painter.drawRoundedRect(QRectF(12, 48, 40, 4), 2, 2);
  return pixmap;
}

}  // namespace

// Every size goes to the window manager with the window, before it is
// mapped; larger pictures come from the installed scalable icon.
QIcon AppIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128}) {
    icon.addPixmap(DrawIcon(size));
  }
  return icon;
}
