/*
 * Builds one grid row per finger, each with a flex slider and a swing slider beside labels showing
 * their values, plus a button that asks for centring. Slider moves go out as flex_moved or
 * base_moved with the finger index. set_finger, which centre() uses for every finger, writes the
 * stored values, sliders and labels with the sliders' signals blocked. The value labels change
 * only through set_finger.
 */
#include "console/finger_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "console/widget_helpers.h"

namespace quenvaro::console {

using namespace hand;
using session::BASE_MAX;
using session::BASE_MIN;
using session::FLEX_MAX;
using session::FLEX_MIN;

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

FingerPanel::FingerPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("手指差动控制 (弯曲/伸直 + 左右摆动)"), parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 2, 0, 0);
  column->setSpacing(0);
  auto* rows = new QGridLayout;
  rows->setContentsMargins(4, 0, 4, 0);
  rows->setHorizontalSpacing(4);
  rows->setVerticalSpacing(2);  // 1 px above and below each row
  // Only the two slider columns stretch, so extra width goes to the sliders while text and value
  // cells keep their size.
  rows->setColumnStretch(FlexSlider, 1);
  rows->setColumnStretch(BaseSlider, 1);
  for (int f = 0; f < FINGER_COUNT; ++f) add_row(rows, f);
  column->addLayout(rows);

  auto* centre_btn = make_button(QStringLiteral("全部归中 (%1°)").arg(ANGLE_CENTRE),
                                 QStringLiteral("diff_mid_btn"));
  centre_btn->setAccessibleName(QStringLiteral("手指差动 全部归中"));
  connect(centre_btn, &QPushButton::clicked, this, &FingerPanel::centre_clicked);
  auto* button_row = padded(centre_btn, 4, 2, 0, 2);
  button_row->addStretch(1);
  column->addLayout(button_row);
  column->addStretch(1);
}

void FingerPanel::add_row(QGridLayout* rows, int f) {
  // f must be 0..FINGER_COUNT-1; it indexes FINGERS, rows_, flex_ and base_ with no range check
  // here.
  const auto i = static_cast<std::size_t>(f);
  const QString name = QString::fromUtf8(FINGERS[i].label);
  Row& row = rows_[i];
  row.flex = make_slider(FLEX_MIN, FLEX_MAX, false, name + QStringLiteral(" 弯曲"),
                         QStringLiteral("diff_flex_slider_%1").arg(f));
  row.flex_label = value_label(QStringLiteral("diff_flex_label_%1").arg(f));
  row.base = make_slider(BASE_MIN, BASE_MAX, false, name + QStringLiteral(" 摆动"),
                         QStringLiteral("diff_base_slider_%1").arg(f));
  row.base_label = value_label(QStringLiteral("diff_base_label_%1").arg(f));
  // Shows the stored flex_ and base_ values on the new sliders and fills the value labels, which
  // would otherwise start empty.
  set_finger(f, flex_[i], base_[i]);
  connect(row.flex, &QSlider::valueChanged, this,
          [this, f](int position) { emit flex_moved(f, position); });
  connect(row.base, &QSlider::valueChanged, this,
          [this, f](int position) { emit base_moved(f, position); });

  rows->addWidget(make_label(name, 5), f, Name);
  rows->addWidget(make_label(QStringLiteral("弯曲◀▶伸直"), 8), f, FlexText);
  rows->addWidget(row.flex, f, FlexSlider);
  rows->addWidget(row.flex_label, f, FlexValue);
  // 8 px before the swing text, on top of the grid's 4.
  rows->addLayout(padded(make_label(QStringLiteral("右摆◀▶左摆"), 8), 4, 0, 0, 0), f, BaseText);
  rows->addWidget(row.base, f, BaseSlider);
  rows->addWidget(row.base_label, f, BaseValue);
}

void FingerPanel::set_finger(int finger, int flex, int base) {
  const auto i = static_cast<std::size_t>(finger);
  flex_[i] = flex;
  base_[i] = base;
  const Row& row = rows_[i];
  // Blocking both sliders keeps a value set from code from being sent back as flex_moved or
  // base_moved.
  const QSignalBlocker quiet_flex(row.flex);
  const QSignalBlocker quiet_base(row.base);
  row.flex->setValue(flex);
  row.base->setValue(base);
  row.flex_label->setText(QString::number(flex));
  row.base_label->setText(QString::number(base));
}

void FingerPanel::centre() {
  // Centre is flex 0 and swing 90; by mix_finger both joints are then 90 + 0 = 90 and 90 - 0 = 90.
  for (int f = 0; f < FINGER_COUNT; ++f) set_finger(f, 0, ANGLE_CENTRE);
}

void FingerPanel::let_go() {
  for (const Row& row : rows_) {
    row.flex->let_go();
    row.base->let_go();
  }
}

}  // namespace quenvaro::console
