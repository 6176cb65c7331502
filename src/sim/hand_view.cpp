#include "sim/hand_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <array>

namespace quenvaro::sim {

namespace {
// A servo at 180 bends its joint by 90 degrees; 0 is straight.
constexpr double BEND_PER_DEGREE = 0.5;

struct FingerShape {
  const char* label;
  QPointF base;  // knuckle, in the front view's 300 x 400 box (right hand)
  double tilt;   // direction of the straight finger, degrees from straight up
  double length1;
  double length2;
  double width;
};

constexpr std::array<FingerShape, FINGER_COUNT> FINGERS = {{
    {"食指", {130, 150}, -4, 70, 60, 30},
    {"中指", {175, 145}, 0, 78, 66, 30},
    {"无名指", {220, 152}, 5, 72, 60, 28},
    {"拇指", {92, 250}, -55, 60, 52, 32},
}};

const QColor SKIN(238, 196, 160);
const QColor SKIN_UNDER(196, 140, 104);  // a segment folded toward the palm
const QColor OUTLINE(120, 78, 50);

double bend(double servo_angle) { return servo_angle * BEND_PER_DEGREE; }

void draw_segment(QPainter& p, QPointF from, QPointF to, double width, bool under) {
  p.setPen(QPen(OUTLINE, width + 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
  p.setPen(QPen(under ? SKIN_UNDER : SKIN, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(from, to);
}

// Front view: a segment bent by a total of t degrees points t degrees out
// of the picture plane, so it shows cos(t) of its length along the finger.
void draw_front_finger(QPainter& p, const FingerShape& f, double a1, double a2) {
  const double up = qDegreesToRadians(f.tilt);
  const QPointF dir(std::sin(up), -std::cos(up));
  const double t1 = qDegreesToRadians(bend(a1));
  const double t2 = t1 + qDegreesToRadians(bend(a2));
  const QPointF mid = f.base + dir * (f.length1 * std::cos(t1));
  const QPointF tip = mid + dir * (f.length2 * std::cos(t2));
  draw_segment(p, f.base, mid, f.width, false);
  draw_segment(p, mid, tip, f.width * 0.9, std::cos(t2) < 0);
  // Knuckles stay visible when a segment points straight at the viewer.
  p.setPen(QPen(OUTLINE, 2));
  p.setBrush(SKIN);
  p.drawEllipse(f.base, f.width / 2, f.width / 2);
  p.setBrush(std::cos(t2) < 0 ? SKIN_UNDER : SKIN);
  p.drawEllipse(mid, f.width * 0.45, f.width * 0.45);
  p.setPen(Qt::NoPen);
  p.setBrush(OUTLINE);
  p.drawEllipse(mid, 3, 3);
}

void draw_palm(QPainter& p) {
  QPainterPath palm;
  palm.addRoundedRect(QRectF(100, 140, 145, 180), 30, 30);
  palm.addRoundedRect(QRectF(120, 300, 105, 80), 16, 16);  // wrist
  p.setPen(QPen(OUTLINE, 3));
  p.setBrush(SKIN);
  p.drawPath(palm.simplified());
}

// Side view of one finger in `box`: knuckle at the left, straight is
// pointing right (dotted), bending turns it downward.
void draw_side_finger(QPainter& p, const QRectF& box, const FingerShape& f, double a1, double a2) {
  p.setPen(Qt::black);
  p.drawText(QRectF(box.left(), box.top(), box.width(), 20), Qt::AlignLeft,
             QString("%1  关节1 %2°  关节2 %3°")
                 .arg(QString::fromUtf8(f.label))
                 .arg(qRound(a1))
                 .arg(qRound(a2)));
  const double k = box.width() * 0.62 / (f.length1 + f.length2);
  const QPointF base(box.left() + box.width() * 0.22, box.top() + 24 + (box.height() - 24) * 0.3);
  p.setPen(QPen(QColor(170, 170, 170), 1, Qt::DotLine));
  p.drawLine(base, base + QPointF((f.length1 + f.length2) * k, 0));
  p.setPen(QPen(OUTLINE, 2));
  p.setBrush(SKIN);
  p.drawRoundedRect(
      QRectF(box.left() + 4, base.y() - 12 * k * 1.5, base.x() - box.left(), 24 * k * 1.5), 6, 6);
  const double t1 = qDegreesToRadians(bend(a1));
  const double t2 = t1 + qDegreesToRadians(bend(a2));
  const QPointF mid = base + QPointF(std::cos(t1), std::sin(t1)) * (f.length1 * k);
  const QPointF tip = mid + QPointF(std::cos(t2), std::sin(t2)) * (f.length2 * k);
  draw_segment(p, base, mid, f.width * k * 0.8, false);
  draw_segment(p, mid, tip, f.width * k * 0.7, false);
  p.setPen(Qt::NoPen);
  p.setBrush(OUTLINE);
  p.drawEllipse(base, 3.5, 3.5);
  p.drawEllipse(mid, 3.5, 3.5);
}
}  // namespace

HandView::HandView(QWidget* parent) : QWidget(parent) {
  angles_.fill(START_ANGLE);
  setMinimumSize(480, 400);
}

void HandView::show_hand(const Angles& angles, Side side) {
  if (angles == angles_ && side == side_) return;
  angles_ = angles;
  side_ = side;
  update();
}

void HandView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(250, 250, 246));

  // Front view in the left part, a 300 x 400 box scaled to fit.
  const double front_w = width() * 0.46;
  const double s = std::min(front_w / 300.0, height() / 400.0);
  p.save();
  p.translate((front_w - 300 * s) / 2, (height() - 400 * s) / 2);
  p.scale(s, s);
  if (side_ == Side::Left) {
    p.translate(345, 0);  // mirror about the palm's centre line
    p.scale(-1, 1);
  }
  draw_palm(p);
  for (std::size_t f = 0; f < FINGER_COUNT; ++f)
    draw_front_finger(p, FINGERS[f], angles_[2 * f], angles_[2 * f + 1]);
  p.restore();

  p.setPen(Qt::black);
  p.drawText(QRectF(8, 6, front_w, 22), Qt::AlignLeft,
             side_ == Side::Right ? QStringLiteral("右手 (手背视图)")
                                  : QStringLiteral("左手 (手背视图, 镜像)"));

  // One side view per finger, two by two on the right.
  const double cell_w = (width() - front_w) / 2.0;
  const double cell_h = height() / 2.0;
  for (std::size_t f = 0; f < FINGER_COUNT; ++f) {
    const std::size_t row = f / 2;
    const std::size_t col = f % 2;
    const QRectF box(front_w + static_cast<double>(col) * cell_w + 6,
                     static_cast<double>(row) * cell_h + 6, cell_w - 12, cell_h - 12);
    draw_side_finger(p, box, FINGERS[f], angles_[2 * f], angles_[2 * f + 1]);
  }
}

}  // namespace quenvaro::sim
