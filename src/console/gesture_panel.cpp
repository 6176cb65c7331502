// The gesture and hand-side panel: presets the board performs by itself.
#include "console/hand_gui.h"

#include <array>

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "console/gesture_table.h"
#include "console/widget_helpers.h"

using quenvaro::console::GESTURES;
using quenvaro::console::make_button;
using quenvaro::console::make_label;

namespace {

constexpr int GESTURE_COLUMNS = 3;

struct Side {
  const char* label;
  const char* value;
};
constexpr std::array<Side, 2> SIDES{{{"右手", "R"}, {"左手", "L"}}};

}  // namespace

QWidget* HandGUI::build_gesture_panel() {
  auto* panel = new QGroupBox(QStringLiteral("手势命令"));
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(4);  // 2 px around each button
  int k = 0;
  for (const auto& gesture : GESTURES) {
    const std::uint8_t command = gesture.command;
    auto* button = make_button(
        QString::fromUtf8(gesture.label),
        QStringLiteral("gesture_") + QString::fromStdString(quenvaro::command_name(command)), 8);
    QObject::connect(button, &QPushButton::clicked, context_,
                     [this, command] { _gesture(command); });
    grid->addWidget(button, k / GESTURE_COLUMNS, k % GESTURE_COLUMNS);
    ++k;
  }
  for (int column = 0; column < GESTURE_COLUMNS; ++column) grid->setColumnStretch(column, 1);

  const int hand_row = (k + GESTURE_COLUMNS - 1) / GESTURE_COLUMNS;
  grid->addLayout(build_hand_row(), hand_row, 0, 1, GESTURE_COLUMNS);
  grid->setRowStretch(hand_row + 1, 1);  // the buttons stay at the top of a tall cell
  return panel;
}

QLayout* HandGUI::build_hand_row() {
  auto* row = new QHBoxLayout;
  // 8 px below the buttons' own 2 px, of which the grid spacing gives 4.
  row->setContentsMargins(0, 2 + 8 - 4, 0, 2);
  row->setSpacing(0);
  row->addWidget(make_label(QStringLiteral("手:")));

  auto* group = new QButtonGroup(context_);
  for (std::size_t k = 0; k < SIDES.size(); ++k) {
    const Side& side = SIDES[k];
    auto* radio = new QRadioButton(QString::fromUtf8(side.label));
    radio->setObjectName(QStringLiteral("side_") + QLatin1String(side.value));
    group->addButton(radio);
    side_buttons_[k] = radio;
    const std::string value = side.value;
    // clicked, not toggled: a click on the side already chosen sends it again.
    QObject::connect(radio, &QRadioButton::clicked, context_, [this, value] {
      // A side that cannot be sent is not shown: the board keeps its own.
      if (connection_.connected()) side_var = value;
      show_side();
      _set_side();  // while disconnected, only the refusal is logged
    });
    row->addSpacing(4);
    row->addWidget(radio);
    row->addSpacing(4);
  }
  show_side();
  row->addStretch(1);

  auto* stop_btn = make_button(QStringLiteral("停止"), QStringLiteral("stop_btn"), 5);
  // On the press, not the release: mouse, touch, Space and the accessible
  // press (whose animated click releases only 100 ms later) all press it.
  QObject::connect(stop_btn, &QPushButton::pressed, context_, [this] { send_stop(); });
  auto* repeat_btn = make_button(QStringLiteral("重复"), QStringLiteral("repeat_btn"), 5);
  QObject::connect(repeat_btn, &QPushButton::clicked, context_,
                   [this] { _send(quenvaro::CMD.at("repeat")); });
  row->addSpacing(2);
  row->addWidget(stop_btn);
  row->addSpacing(2 + 2);
  row->addWidget(repeat_btn);
  row->addSpacing(2);
  return row;
}

void HandGUI::_gesture(std::uint8_t command) { _send(command); }

void HandGUI::show_side() {
  for (std::size_t k = 0; k < SIDES.size(); ++k) {
    side_buttons_[k]->setChecked(side_var == SIDES[k].value);
  }
}

void HandGUI::_set_side() {
  const quenvaro::Side side = side_var == "R" ? quenvaro::Side::Right : quenvaro::Side::Left;
  _send(quenvaro::CMD.at("set_side"), {static_cast<std::uint8_t>(side)});
}
