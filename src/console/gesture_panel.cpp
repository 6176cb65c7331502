/*
 * Lays out one button per session::GESTURES entry in a three-column grid, then a row with
 * right/left radio buttons, stop and repeat. The buttons emit a gesture's command byte, the side
 * clicked, stop or repeat. set_side stores the side and checks only its matching radio.
 */
#include "console/gesture_panel.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "console/widget_helpers.h"
#include "session/gesture_table.h"

namespace quenvaro::console {

namespace {

constexpr int GESTURE_COLUMNS = 3;

struct SideButton {
  const char* label;
  const char* value;  // the object name's end
  Side side;
};
// side_buttons_[k] holds the radio for SIDES[k], and set_side matches them by that index.
constexpr std::array<SideButton, 2> SIDES{{{"右手", "R", Side::Right}, {"左手", "L", Side::Left}}};

}  // namespace

GesturePanel::GesturePanel(QWidget* parent) : QGroupBox(QStringLiteral("手势命令"), parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(4);  // 2 px around each button
  int k = 0;
  for (const auto& gesture : session::GESTURES) {
    // The command byte is copied into the lambda, so each button emits its own.
    const std::uint8_t command = gesture.command;
    auto* button =
        make_button(QString::fromUtf8(gesture.label),
                    QStringLiteral("gesture_") + QString::fromStdString(command_name(command)), 8);
    connect(button, &QPushButton::clicked, this,
            [this, command] { emit gesture_clicked(command); });
    // Row-major placement: k = 4 goes to row 1, column 1.
    grid->addWidget(button, k / GESTURE_COLUMNS, k % GESTURE_COLUMNS);
    ++k;
  }
  for (int column = 0; column < GESTURE_COLUMNS; ++column) grid->setColumnStretch(column, 1);

  // Rounds up, so the hand row sits below a partly filled last row; with 7 buttons in rows 0 to 2
  // it goes to row 3.
  const int hand_row = (k + GESTURE_COLUMNS - 1) / GESTURE_COLUMNS;
  grid->addLayout(build_hand_row(), hand_row, 0, 1, GESTURE_COLUMNS);
  grid->setRowStretch(hand_row + 1, 1);  // the buttons stay at the top of a tall cell
}

QLayout* GesturePanel::build_hand_row() {
  auto* row = new QHBoxLayout;
  // 8 px below the buttons' own 2 px, of which the grid spacing gives 4.
  row->setContentsMargins(0, 2 + 8 - 4, 0, 2);
  row->setSpacing(0);
  row->addWidget(make_label(QStringLiteral("手:")));

  auto* group = new QButtonGroup(this);
  for (std::size_t k = 0; k < SIDES.size(); ++k) {
    const SideButton& button = SIDES[k];
    auto* radio = new QRadioButton(QString::fromUtf8(button.label));
    radio->setObjectName(QStringLiteral("side_") + QLatin1String(button.value));
    group->addButton(radio);
    side_buttons_[k] = radio;
    // clicked, not toggled: a click on the side already chosen sends it again.
    connect(radio, &QRadioButton::clicked, this,
            [this, side = button.side] { emit side_clicked(side); });
    row->addSpacing(4);
    row->addWidget(radio);
    row->addSpacing(4);
  }
  // Called only after the loop, because set_side writes to every entry of side_buttons_.
  set_side(side_);
  row->addStretch(1);

  auto* stop_btn = make_button(QStringLiteral("停止"), QStringLiteral("stop_btn"), 5);
  // pressed, not clicked: stop is emitted on mouse down, without waiting for release.
  connect(stop_btn, &QPushButton::pressed, this, &GesturePanel::stop_pressed);
  auto* repeat_btn = make_button(QStringLiteral("重复"), QStringLiteral("repeat_btn"), 5);
  connect(repeat_btn, &QPushButton::clicked, this, &GesturePanel::repeat_clicked);
  row->addSpacing(2);
  row->addWidget(stop_btn);
  row->addSpacing(2 + 2);
  row->addWidget(repeat_btn);
  row->addSpacing(2);
  return row;
}

void GesturePanel::set_side(Side side) {
  side_ = side;
  for (std::size_t k = 0; k < SIDES.size(); ++k)
    side_buttons_[k]->setChecked(side == SIDES[k].side);
}

}  // namespace quenvaro::console
