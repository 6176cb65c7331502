/*
 * Builds the direct-servo group: one frame per finger with a slider and an angle label for each of
 * its two joints, and a centre button below. Slider moves leave as slider_moved(servo, position)
 * and the button as centre_clicked. The panel never changes angles itself; its owner writes them
 * back through show_angle, which moves the slider without signalling again.
 */
#include "console/servo_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "console/widget_helpers.h"

namespace quenvaro::console {

using namespace hand;

namespace {

QString degrees(int angle) { return QString::number(angle) + QStringLiteral("°"); }

QString finger_title(const Finger& finger) {
  return QStringLiteral("%1 (GPIO%2,%3)")
      .arg(QString::fromUtf8(finger.label))
      .arg(finger.pin1)
      .arg(finger.pin2);
}

}  // namespace

ServoPanel::ServoPanel(QWidget* parent) : QGroupBox(QStringLiteral("舵机直驱"), parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int f = 0; f < FINGER_COUNT; ++f)
    column->addLayout(padded(build_finger_frame(f), 4, 2, 4, 2));
  auto* centre = make_button(QStringLiteral("全部归中 (%1°)").arg(ANGLE_CENTRE),
                             QStringLiteral("all_mid_btn"));
  centre->setAccessibleName(QStringLiteral("舵机直驱 全部归中"));
  connect(centre, &QPushButton::clicked, this, &ServoPanel::centre_clicked);
  column->addSpacing(4);
  column->addWidget(centre, 0, Qt::AlignHCenter);
  column->addSpacing(4);
  column->addStretch(1);
}

QGroupBox* ServoPanel::build_finger_frame(int f) {
  const Finger& finger = FINGERS[static_cast<std::size_t>(f)];
  auto* frame = new QGroupBox(finger_title(finger));
  auto* rows = new QGridLayout(frame);
  rows->setContentsMargins(4, 0, 4, 2);
  rows->setHorizontalSpacing(4);
  rows->setVerticalSpacing(0);
  rows->setColumnStretch(1, 1);
  // Rows are indexed by servo number, not by finger order, so show_angle can take the servo index
  // the owner uses.
  const std::array<int, 2> servos{joint1_servo(f), joint2_servo(f)};
  for (int joint = 0; joint < 2; ++joint) {
    const int servo = servos[static_cast<std::size_t>(joint)];
    const QString joint_name = QStringLiteral("关节%1").arg(joint + 1);
    Row& row = rows_[static_cast<std::size_t>(servo)];
    // High on the left also inverts the arrow keys, so a key still moves the handle the way it
    // points.
    row.slider = make_slider(ANGLE_MIN, ANGLE_MAX, true,
                             QString::fromUtf8(finger.label) + QLatin1Char(' ') + joint_name,
                             QStringLiteral("servo_slider_%1").arg(servo));
    // Room for four characters, as the label shows an angle with its degree sign.
    row.label = make_label(degrees(ANGLE_CENTRE), 4);
    row.label->setObjectName(QStringLiteral("servo_label_%1").arg(servo));
    row.label->setAlignment(Qt::AlignCenter);
    show_angle(servo, ANGLE_CENTRE);
    connect(row.slider, &QSlider::valueChanged, this,
            [this, servo](int position) { emit slider_moved(servo, position); });
    rows->addWidget(make_label(joint_name, 5), joint, 0);
    rows->addWidget(row.slider, joint, 1);
    rows->addWidget(row.label, joint, 2);
  }
  return frame;
}

void ServoPanel::show_angle(int servo, int angle) {
  const Row& row = rows_[static_cast<std::size_t>(servo)];
  // Without the blocker, setValue would emit valueChanged and slider_moved, turning a shown angle
  // into a new operator move.
  const QSignalBlocker quiet(row.slider);
  row.slider->setValue(angle);
  row.label->setText(degrees(angle));
}

void ServoPanel::let_go() {
  // Each slider drops any pressed handle or groove repeat, ending a drag.
  for (const Row& row : rows_) row.slider->let_go();
}

}  // namespace quenvaro::console
