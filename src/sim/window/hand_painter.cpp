/*
 * Draws the hand in design units from hand_geometry, scaled into a given rectangle through the
 * painter's transform. Each public function saves the painter, maps the fixed extent box into the
 * area, draws, and restores, so the caller's pen, brush and transform come back unchanged. The
 * front view draws the palm, then every finger's dotted straight line, then every finger over
 * them. The left hand reuses the right hand's drawing, mirrored. Each segment is stroked twice,
 * outline under skin, and a folded outer segment takes the darker skin.
 */
#include "sim/window/hand_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "sim/window/hand_geometry.h"

namespace quenvaro::sim {

namespace {
const QColor SKIN(238, 196, 160);
const QColor SKIN_FOLDED(196, 140, 104);  // a segment on the palm side
const QColor OUTLINE(120, 78, 50);
const QColor STRAIGHT_LINE(150, 150, 150);

FingerPose pose_of(const Angles& angles, std::size_t finger) {
  return finger_pose(angles[hand::joint1_servo(finger)], angles[hand::joint2_servo(finger)]);
}

// Scales `extent` (design units) into the middle of `area`.
void fit(QPainter& p, const QRectF& area, const QRectF& extent) {
  // The tighter axis sets one scale for both, keeping proportions; e.g. area 200 x 100 with extent
  // 400 x 400 gives s = 0.25. The translations put the extent's centre on the area's centre.
  const double s = std::min(area.width() / extent.width(), area.height() / extent.height());
  p.translate(area.center());
  p.scale(s, s);
  p.translate(-extent.center());
}

void draw_segment(QPainter& p, QPointF from, QPointF to, double width, bool folded) {
  // The outline pen is 3 units wider, so a 1.5-unit border shows on each side of the skin stroke
  // drawn over it.
  p.setPen(QPen(OUTLINE, width + 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
  p.setPen(QPen(folded ? SKIN_FOLDED : SKIN, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
}

void draw_joint(QPainter& p, QPointF at, double radius, bool folded) {
  p.setPen(QPen(OUTLINE, 2));
  p.setBrush(folded ? SKIN_FOLDED : SKIN);
  p.drawEllipse(at, radius, radius);
  p.setPen(Qt::NoPen);
  p.setBrush(OUTLINE);
  p.drawEllipse(at, 3, 3);
}

// Dotted: where the straight finger would point, so that bending (shorter
// along this line) and swinging (away from it) read apart.
void draw_straight_line(QPainter& p, const FingerSegments& s) {
  p.setPen(QPen(STRAIGHT_LINE, 1.2, Qt::DotLine));
  p.drawLine(s.base, s.straight_tip);
}

void draw_front_finger(QPainter& p, const FingerSegments& s) {
  draw_segment(p, s.base, s.mid, s.width, false);
  draw_segment(p, s.mid, s.tip, s.width * 0.9, s.tip_folded);
  // Knuckles stay visible when a segment points straight at the viewer.
  draw_joint(p, s.base, s.width / 2, false);
  draw_joint(p, s.mid, s.width * 0.45, s.tip_folded);
}

void draw_palm(QPainter& p) {
  QPainterPath palm;
  palm.addRoundedRect(front_palm(), 30, 30);
  QPainterPath wrist;
  wrist.addRoundedRect(front_wrist(), 16, 16);
  p.setPen(QPen(OUTLINE, 3));
  p.setBrush(SKIN);
  p.drawPath(palm.united(wrist));
}
}  // namespace

void paint_front_view(QPainter& p, const QRectF& area, const Angles& angles, Side side) {
  p.save();
  const QRectF extent = front_extent();
  fit(p, area, extent);
  if (side == Side::Left) {  // mirrored about the extent's centre line
    // Translating then scaling by -1 maps x to 2c - x, reflecting about the vertical line through
    // the extent's centre, which stays in place.
    p.translate(2 * extent.center().x(), 0);
    p.scale(-1, 1);
  }
  draw_palm(p);
  for (std::size_t f = 0; f < FINGER_COUNT; ++f) {
    // Only base and straight_tip are used here, so an empty pose serves. All lines go down before
    // any finger, so no line is drawn over a finger.
    draw_straight_line(p, front_finger(f, {}));
  }
  for (std::size_t f = 0; f < FINGER_COUNT; ++f) {
    draw_front_finger(p, front_finger(f, pose_of(angles, f)));
  }
  p.restore();
}

void paint_side_view(QPainter& p, const QRectF& area, std::size_t finger, const Angles& angles) {
  p.save();
  fit(p, area, side_extent());
  const FingerSegments s = side_finger(finger, pose_of(angles, finger));
  draw_straight_line(p, s);
  p.setPen(QPen(OUTLINE, 2));
  p.setBrush(SKIN);
  p.drawRoundedRect(side_palm(finger), 6, 6);
  draw_segment(p, s.base, s.mid, s.width, false);
  draw_segment(p, s.mid, s.tip, s.width * 0.9, false);
  draw_joint(p, s.base, s.width * 0.3, false);
  draw_joint(p, s.mid, s.width * 0.3, false);
  p.restore();
}

}  // namespace quenvaro::sim
