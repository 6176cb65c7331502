#include "sim/window/hand_geometry.h"

#include <QtMath>
#include <algorithm>
#include <array>
#include <cmath>

#include "sim/core/hand_model.h"

namespace quenvaro::sim {

namespace {
struct FingerShape {
  QPointF base;  // knuckle in the front view
  double tilt;   // direction of the straight finger, degrees clockwise from up
  double length1;
  double length2;
  double width;
};

constexpr std::array<FingerShape, FINGER_COUNT> FINGERS = {{
    {{130, 150}, -4, 70, 60, 30},
    {{175, 145}, 0, 78, 66, 30},
    {{220, 152}, 5, 72, 60, 28},
    {{96, 262}, -55, 60, 52, 32},
}};
constexpr std::size_t THUMB = 3;

// A swing of 90 turns the finger this far sideways; the console's swing
// slider (60 to 120) gives a third of that.
constexpr double SWING_GAIN = 0.5;
// Stretched past straight, a finger tilts back at its knuckle by this share
// of the curl's angle and stays straight.
constexpr double BACK_TILT = 0.25;
// A curling thumb turns across the palm instead of folding away from view.
constexpr double THUMB_FOLD = 0.65;
// What the outline adds around a segment's width, and the knuckle rings.
constexpr double OUTLINE_MARGIN = 4;

// Which way each segment points, in degrees from the straight finger
// (toward the palm above 0). Curling, each joint bends by the curl; past
// straight only the knuckle gives, a little, so that the finger reads as
// stretched, not as bent the other way.
struct SegmentTurns {
  double inner;
  double outer;
};
SegmentTurns segment_turns(const FingerPose& pose) {
  if (pose.curl >= 0) return {pose.curl, 2 * pose.curl};
  return {pose.curl * BACK_TILT, pose.curl * BACK_TILT};
}

QPointF direction(double degrees_from_up) {
  const double r = qDegreesToRadians(degrees_from_up);
  return {std::sin(r), -std::cos(r)};
}

// Every pose the servos can reach, coarsely: the diamond |curl| + |swing| <= REACH.
template <typename Visit>
void for_each_reachable_pose(Visit visit) {
  for (int curl = -REACH; curl <= REACH; curl += 5) {
    for (int swing = std::abs(curl) - REACH; swing <= REACH - std::abs(curl); swing += 5) {
      visit(FingerPose{static_cast<double>(curl), static_cast<double>(swing)});
    }
  }
}

// (QRectF's union skips empty rectangles, so points are gathered by hand.)
QRectF around(const FingerSegments& s) {
  double left = s.base.x(), right = left, top = s.base.y(), bottom = top;
  for (const QPointF& p : {s.mid, s.tip, s.straight_tip}) {
    left = std::min(left, p.x());
    right = std::max(right, p.x());
    top = std::min(top, p.y());
    bottom = std::max(bottom, p.y());
  }
  const double r = s.width / 2 + OUTLINE_MARGIN;
  return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-r, -r, r, r);
}
}  // namespace

FingerSegments front_finger(std::size_t finger, const FingerPose& pose) {
  const FingerShape& f = FINGERS[finger];
  // Toward the thumb is to the left on a right hand's back.
  const double heading = f.tilt - pose.swing * SWING_GAIN;
  const SegmentTurns turns = segment_turns(pose);
  FingerSegments s{f.base, {}, {}, f.base + direction(f.tilt) * (f.length1 + f.length2), f.width};
  if (finger == THUMB) {
    s.mid = s.base + direction(heading + turns.inner * THUMB_FOLD) * f.length1;
    s.tip = s.mid + direction(heading + turns.outer * THUMB_FOLD) * f.length2;
    s.tip_folded = turns.inner > 45;
    return s;
  }
  // A segment bent by t degrees out of the picture shows cos(t) of its length.
  const double t1 = qDegreesToRadians(turns.inner);
  const double t2 = qDegreesToRadians(turns.outer);
  s.mid = s.base + direction(heading) * (f.length1 * std::cos(t1));
  s.tip = s.mid + direction(heading) * (f.length2 * std::cos(t2));
  s.tip_folded = std::cos(t2) < 0;
  return s;
}

FingerSegments side_finger(std::size_t finger, const FingerPose& pose) {
  const FingerShape& f = FINGERS[finger];
  const SegmentTurns turns = segment_turns(pose);
  const double t1 = qDegreesToRadians(turns.inner);
  const double t2 = qDegreesToRadians(turns.outer);
  FingerSegments s{{0, 0}, {}, {}, {f.length1 + f.length2, 0}, f.width * 0.8};
  s.mid = QPointF(std::cos(t1), std::sin(t1)) * f.length1;
  s.tip = s.mid + QPointF(std::cos(t2), std::sin(t2)) * f.length2;
  return s;
}

QRectF front_palm() { return {100, 140, 145, 180}; }
QRectF front_wrist() { return {120, 300, 105, 80}; }
QRectF side_palm(std::size_t finger) {
  const double h = FINGERS[finger].width * 1.2;
  return {-60, -h / 2, 60, h};
}

QRectF front_extent() {
  static const QRectF extent = [] {
    QRectF box = (front_palm() | front_wrist()).adjusted(-3, -3, 3, 3);
    for_each_reachable_pose([&box](const FingerPose& pose) {
      for (std::size_t f = 0; f < FINGER_COUNT; ++f) box |= around(front_finger(f, pose));
    });
    return box;
  }();
  return extent;
}

QRectF side_extent() {
  static const QRectF extent = [] {
    QRectF box;
    for (std::size_t f = 0; f < FINGER_COUNT; ++f) {
      box |= side_palm(f).adjusted(-3, -3, 3, 3);
      for_each_reachable_pose(
          [&box, f](const FingerPose& pose) { box |= around(side_finger(f, pose)); });
    }
    return box;
  }();
  return extent;
}

}  // namespace quenvaro::sim
