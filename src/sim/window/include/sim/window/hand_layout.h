// Where the hand view puts its pictures and its texts, for a given size:
// the front view in the left part under its title, one side view per finger
// two by two on the right, each under two lines of text. The pictures never
// overlap a text's rectangle. GUI thread only (fonts).
#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>

#include "sim/core/board.h"
#include "sim/core/hand_model.h"

class QFontMetricsF;

namespace quenvaro::sim {

struct HandLayout {
  QRectF title;  // above the front view
  QRectF front;
  std::array<QRectF, FINGER_COUNT> side_labels;
  std::array<QRectF, FINGER_COUNT> sides;
};

HandLayout hand_layout(const QSizeF& size, const QFontMetricsF& font);

// "右手 (手背视图)", ...
QString front_title(Side side);
// "中指  弯曲 45°" (or "伸直 10°" past straight, "伸直 0°" straight, in the
// words of the console's bend slider) and "关节1 45°  关节2 135°".
std::array<QString, 2> side_label(std::size_t finger, const Angles& angles);

}  // namespace quenvaro::sim
