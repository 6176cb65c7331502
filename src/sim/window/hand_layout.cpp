/*
 * Computes the hand view's rectangles from the widget size and font height, and builds its texts.
 * The left FRONT_SHARE of the width holds the title line and the front picture below it. The rest
 * is split into a two-column grid of equal cells, one per finger, each with a two-line label on
 * top and its side picture filling the rest. The label combines the finger's two joint angles into
 * the console's bend value.
 */
#include "sim/window/hand_layout.h"

#include <QFontMetricsF>
#include <QtGlobal>
#include <cstdlib>

#include "hand/bend_words.h"
#include "hand/hand.h"

namespace quenvaro::sim {

namespace {
constexpr double MARGIN = 6;
constexpr double FRONT_SHARE = 0.44;  // of the width
}  // namespace

HandLayout hand_layout(const QSizeF& size, const QFontMetricsF& font) {
  HandLayout out;
  const double line = font.height();
  const double front_w = size.width() * FRONT_SHARE;
  out.title = QRectF(MARGIN, MARGIN, front_w - 2 * MARGIN, line);
  out.front = QRectF(MARGIN, out.title.bottom() + MARGIN, front_w - 2 * MARGIN,
                     size.height() - out.title.bottom() - 2 * MARGIN);
  // Each cell is half the remaining width and half the height; e.g. a 600 x 330 widget gives
  // front_w 264 and cells of 168 x 165.
  const double cell_w = (size.width() - front_w) / 2;
  const double cell_h = size.height() / 2;
  for (std::size_t f = 0; f < FINGER_COUNT; ++f) {
    // Fingers fill the grid row by row: finger 0 top left, 1 top right, 2 under 0, 3 under 1.
    const std::size_t column = f % 2;
    const std::size_t row = f / 2;
    const double left = front_w + static_cast<double>(column) * cell_w;
    const double top = static_cast<double>(row) * cell_h;
    out.side_labels[f] = QRectF(left + MARGIN, top + MARGIN, cell_w - 2 * MARGIN, 2 * line);
    // The side picture starts one margin below its label and stops one margin above the cell's
    // bottom, so it never covers the label's text.
    const double below = out.side_labels[f].bottom() + MARGIN;
    out.sides[f] = QRectF(left + MARGIN, below, cell_w - 2 * MARGIN, top + cell_h - below - MARGIN);
  }
  return out;
}

QString front_title(Side side) {
  return side == Side::Right ? QStringLiteral("右手 (手背视图)")
                             : QStringLiteral("左手 (手背视图, 镜像)");
}

std::array<QString, 2> side_label(std::size_t finger, const Angles& angles) {
  const double j1 = angles[hand::joint1_servo(finger)];
  const double j2 = angles[hand::joint2_servo(finger)];
  // The console's own bend value, whole: its sign picks the word of the
  // slider's end it lies toward.
  const int flex = qRound(hand::finger_base(j1, j2).flex);
  return {QStringLiteral("%1  %2 %3°")
              .arg(QString::fromUtf8(hand::FINGERS[finger].label),
                   QString::fromUtf8(hand::bend_word(flex)))
              .arg(std::abs(flex)),
          QStringLiteral("关节1 %1°  关节2 %2°").arg(qRound(j1)).arg(qRound(j2))};
}

}  // namespace quenvaro::sim
