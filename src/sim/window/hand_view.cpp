/*
 * A widget that keeps the last servo angles and hand side and repaints only when show_hand brings
 * a change. Each paint recomputes the layout from the current size and font. It writes the title
 * and each finger's two-line label, then hands the front rectangle and each side rectangle to the
 * painter functions.
 */
#include "sim/window/hand_view.h"

#include <QPainter>

#include "sim/window/hand_layout.h"
#include "sim/window/hand_painter.h"

namespace quenvaro::sim {

HandView::HandView(QWidget* parent) : QWidget(parent) {
  angles_.fill(START_ANGLE);
  // The side views' two lines of text fit down to this width.
  setMinimumSize(540, 260);
}

void HandView::show_hand(const Angles& angles, Side side) {
  // Skips update() when nothing changed, since the window calls this on every tick.
  if (angles == angles_ && side == side_) return;
  angles_ = angles;
  side_ = side;
  update();
}

void HandView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(250, 250, 246));
  const HandLayout layout = hand_layout(size(), QFontMetricsF(font()));

  p.setPen(Qt::black);
  p.drawText(layout.title, Qt::AlignLeft | Qt::AlignVCenter, front_title(side_));
  for (std::size_t f = 0; f < FINGER_COUNT; ++f) {
    const auto lines = side_label(f, angles_);
    p.drawText(layout.side_labels[f], Qt::AlignLeft | Qt::AlignTop, lines[0] + '\n' + lines[1]);
  }
  paint_front_view(p, layout.front, angles_, side_);
  for (std::size_t f = 0; f < FINGER_COUNT; ++f) paint_side_view(p, layout.sides[f], f, angles_);
}

}  // namespace quenvaro::sim
