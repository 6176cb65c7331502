// The servo direct-drive panel: one slider per servo, grouped by finger.
#include "console/hand_gui.h"

#include <array>

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "console/widget_helpers.h"
#include "hand/hand.h"

using namespace quenvaro::console;
using namespace quenvaro::hand;

namespace {

QString degrees(int angle) { return QString::number(angle) + QStringLiteral("°"); }

QString finger_title(const Finger& finger) {
  return QStringLiteral("%1 (GPIO%2,%3)")
      .arg(QString::fromUtf8(finger.label))
      .arg(finger.pin1)
      .arg(finger.pin2);
}

}  // namespace

QWidget* HandGUI::build_servo_panel() {
  auto* panel = new QGroupBox(QStringLiteral("舵机直驱"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  for (int f = 0; f < FINGER_COUNT; ++f) {
    const Finger& finger = FINGERS[static_cast<std::size_t>(f)];
    auto* frame = new QGroupBox(finger_title(finger));
    auto* rows = new QGridLayout(frame);
    rows->setContentsMargins(4, 0, 4, 2);
    rows->setHorizontalSpacing(4);
    rows->setVerticalSpacing(0);
    rows->setColumnStretch(1, 1);
    const std::array<int, 2> servos{joint1_servo(f), joint2_servo(f)};
    for (int joint = 0; joint < 2; ++joint) {
      const int servo = servos[static_cast<std::size_t>(joint)];
      const QString joint_name = QStringLiteral("关节%1").arg(joint + 1);
      auto* slider = make_slider(ANGLE_MIN, ANGLE_MAX, true,
                                 QString::fromUtf8(finger.label) + QLatin1Char(' ') + joint_name,
                                 QStringLiteral("servo_slider_%1").arg(servo));
      auto* value = make_label(degrees(servo_vars[static_cast<std::size_t>(servo)]), 4);
      value->setObjectName(QStringLiteral("servo_label_%1").arg(servo));
      value->setAlignment(Qt::AlignCenter);
      servo_rows_[static_cast<std::size_t>(servo)] = {slider, value};
      set_servo(servo, servo_vars[static_cast<std::size_t>(servo)]);
      QObject::connect(slider, &QSlider::valueChanged, context_,
                       [this, servo](int position) { _on_slider(servo, position); });
      rows->addWidget(make_label(joint_name, 5), joint, 0);
      rows->addWidget(slider, joint, 1);
      rows->addWidget(value, joint, 2);
    }
    column->addLayout(padded(frame, 4, 2, 4, 2));
  }
  auto* centre = make_button(QStringLiteral("全部归中 (%1°)").arg(ANGLE_CENTRE),
                             QStringLiteral("all_mid_btn"));
  centre->setAccessibleName(QStringLiteral("舵机直驱 全部归中"));
  QObject::connect(centre, &QPushButton::clicked, context_, [this] { _all_mid(); });
  column->addSpacing(4);
  column->addWidget(centre, 0, Qt::AlignHCenter);
  column->addSpacing(4);
  column->addStretch(1);
  return panel;
}

void HandGUI::_on_slider(int servo, double position) {
  set_servo(servo, slider_value(position, ANGLE_MIN, ANGLE_MAX));
  send_angles();
}

void HandGUI::_all_mid() {
  // The differential values stay: the next bend or swing recomputes from them.
  for (int servo = 0; servo < SERVO_COUNT; ++servo) set_servo(servo, ANGLE_CENTRE);
  send_angles();
}

void HandGUI::set_servo(int servo, int angle) {
  const auto i = static_cast<std::size_t>(servo);
  servo_vars[i] = angle;
  const SliderRow& row = servo_rows_[i];
  const QSignalBlocker quiet(row.slider);
  row.slider->setValue(angle);
  row.label->setText(degrees(angle));
}

void HandGUI::send_angles() { _send(quenvaro::CMD.at("direct"), direct_payload(servo_vars)); }
