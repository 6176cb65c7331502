// The differential finger panel: a bend and a swing slider per finger,
// mixed into that finger's two servo angles.
#include "console/hand_gui.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "console/widget_helpers.h"
#include "hand/hand.h"

using namespace quenvaro::console;
using namespace quenvaro::hand;

namespace {

// Grid columns of a finger row.
enum Column { Name, FlexText, FlexSlider, FlexValue, BaseText, BaseSlider, BaseValue };

QLabel* value_label(const QString& object_name) {
  auto* label = make_label(QString(), 3);
  label->setObjectName(object_name);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

QWidget* HandGUI::build_finger_panel() {
  auto* panel = new QGroupBox(QStringLiteral("手指差动控制 (弯曲/伸直 + 左右摆动)"));
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(0, 2, 0, 0);
  column->setSpacing(0);
  auto* rows = new QGridLayout;
  rows->setContentsMargins(4, 0, 4, 0);
  rows->setHorizontalSpacing(4);
  rows->setVerticalSpacing(2);  // 1 px above and below each row
  rows->setColumnStretch(FlexSlider, 1);
  rows->setColumnStretch(BaseSlider, 1);
  for (int f = 0; f < FINGER_COUNT; ++f) {
    const auto i = static_cast<std::size_t>(f);
    const QString name = QString::fromUtf8(FINGERS[i].label);
    FingerRow& row = finger_rows_[i];
    row.flex = {make_slider(FLEX_MIN, FLEX_MAX, false, name + QStringLiteral(" 弯曲"),
                            QStringLiteral("diff_flex_slider_%1").arg(f)),
                value_label(QStringLiteral("diff_flex_label_%1").arg(f))};
    row.base = {make_slider(BASE_MIN, BASE_MAX, false, name + QStringLiteral(" 摆动"),
                            QStringLiteral("diff_base_slider_%1").arg(f)),
                value_label(QStringLiteral("diff_base_label_%1").arg(f))};
    set_diff(f, diff_flex_vars[i], diff_base_vars[i]);
    QObject::connect(row.flex.slider, &QSlider::valueChanged, context_,
                     [this, f](int position) { _on_diff_flex(f, position); });
    QObject::connect(row.base.slider, &QSlider::valueChanged, context_,
                     [this, f](int position) { _on_diff_base(f, position); });

    rows->addWidget(make_label(name, 5), f, Name);
    rows->addWidget(make_label(QStringLiteral("弯曲◀▶伸直"), 8), f, FlexText);
    rows->addWidget(row.flex.slider, f, FlexSlider);
    rows->addWidget(row.flex.label, f, FlexValue);
    // 8 px before the swing text, on top of the grid's 4.
    rows->addLayout(padded(make_label(QStringLiteral("右摆◀▶左摆"), 8), 4, 0, 0, 0), f, BaseText);
    rows->addWidget(row.base.slider, f, BaseSlider);
    rows->addWidget(row.base.label, f, BaseValue);
  }
  column->addLayout(rows);

  auto* centre = make_button(QStringLiteral("全部归中 (%1°)").arg(ANGLE_CENTRE),
                             QStringLiteral("diff_mid_btn"));
  centre->setAccessibleName(QStringLiteral("手指差动 全部归中"));
  QObject::connect(centre, &QPushButton::clicked, context_, [this] { _diff_mid(); });
  auto* button_row = padded(centre, 4, 2, 0, 2);
  button_row->addStretch(1);
  column->addLayout(button_row);
  column->addStretch(1);
  return panel;
}

void HandGUI::_on_diff_flex(int finger, double position) {
  const auto i = static_cast<std::size_t>(finger);
  set_diff(finger, slider_value(position, FLEX_MIN, FLEX_MAX), diff_base_vars[i]);
  _diff_compute_and_send(finger);
}

void HandGUI::_on_diff_base(int finger, double position) {
  const auto i = static_cast<std::size_t>(finger);
  set_diff(finger, diff_flex_vars[i], slider_value(position, BASE_MIN, BASE_MAX));
  _diff_compute_and_send(finger);
}

void HandGUI::_diff_compute_and_send(int finger) {
  const auto i = static_cast<std::size_t>(finger);
  const auto angles = mix_finger(diff_base_vars[i], diff_flex_vars[i]);
  set_servo(joint1_servo(finger), angles.joint1);
  set_servo(joint2_servo(finger), angles.joint2);
  send_angles();
}

void HandGUI::_diff_mid() {
  for (int f = 0; f < FINGER_COUNT; ++f) set_diff(f, 0, ANGLE_CENTRE);
  for (int servo = 0; servo < SERVO_COUNT; ++servo) set_servo(servo, ANGLE_CENTRE);
  send_angles();
}

void HandGUI::set_diff(int finger, int flex, int base) {
  const auto i = static_cast<std::size_t>(finger);
  diff_flex_vars[i] = flex;
  diff_base_vars[i] = base;
  const FingerRow& row = finger_rows_[i];
  const QSignalBlocker quiet_flex(row.flex.slider);
  const QSignalBlocker quiet_base(row.base.slider);
  row.flex.slider->setValue(flex);
  row.base.slider->setValue(base);
  row.flex.label->setText(QString::number(flex));
  row.base.label->setText(QString::number(base));
}
