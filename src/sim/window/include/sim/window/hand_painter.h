// Paints the drawn hand (no texts) into a view's rectangle: the front view
// of the whole hand, mirrored for the left hand (the same servo angles move
// a left hand the mirror way), or the side view of one finger. Every pose
// the servos can reach stays inside the rectangle. GUI thread only.
#pragma once

#include <cstddef>

#include "sim/core/board.h"
#include "sim/core/hand_model.h"

class QPainter;
class QRectF;

namespace quenvaro::sim {

void paint_front_view(QPainter& p, const QRectF& area, const Angles& angles, Side side);
void paint_side_view(QPainter& p, const QRectF& area, std::size_t finger, const Angles& angles);

}  // namespace quenvaro::sim
