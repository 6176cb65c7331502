/*
 * Renders the packaged SVG into seven square pixmap sizes gathered in one icon.
 */
#include "icon/hand_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace quenvaro {

QIcon hand_icon() {
  QSvgRenderer svg(QStringLiteral(":/icons/quenvaro-hand.svg"));
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(size, size);
    // Unfilled, a new pixmap's pixels are undefined.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    svg.render(&painter);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace quenvaro
