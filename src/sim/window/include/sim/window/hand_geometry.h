// Where the drawn hand's parts are, from the finger poses: the front view
// (back of a right hand, fingers up, thumb at the left) and a side view of
// each finger (knuckle at the origin, straight along +x, curling toward +y).
// Design units; the painter scales them into its views. Qt's geometry types
// only, no painting.
#pragma once

#include <QPointF>
#include <QRectF>
#include <cstddef>

#include "sim/core/differential.h"

namespace quenvaro::sim {

struct FingerSegments {
  QPointF base;  // knuckle
  QPointF mid;   // middle joint
  QPointF tip;
  QPointF straight_tip;  // where the tip of the straight, unswung finger is
  double width = 0;
  bool tip_folded = false;  // the outer segment lies over the palm side
};

FingerSegments front_finger(std::size_t finger, const FingerPose& pose);
FingerSegments side_finger(std::size_t finger, const FingerPose& pose);

// The palm and wrist in the front view; the palm's stub in the side views.
QRectF front_palm();
QRectF front_wrist();
QRectF side_palm(std::size_t finger);

// The box every pose stays in, outlines included: the views scale this box
// into their space, so that no pose leaves it.
QRectF front_extent();
QRectF side_extent();

}  // namespace quenvaro::sim
