// The gesture and hand-side panel: the presets the board performs by
// itself, 停止 and 重复, and the hand side it is to assume. It keeps the side
// it shows; every button only asks. GUI thread only.
#pragma once

#include <array>
#include <cstdint>

#include <QGroupBox>

#include "protocol/protocol.h"

class QRadioButton;

namespace quenvaro::console {

class GesturePanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit GesturePanel(QWidget* parent = nullptr);

  Side side() const { return side_; }
  // The side shown: its radio button checked, the other not.
  void set_side(Side side);

 signals:
  void gesture_clicked(std::uint8_t command);
  // Either radio button, also the one already chosen (it is sent again);
  // the button stays checked only if the window sets the side.
  void side_clicked(quenvaro::Side side);
  // On the press, not the release: mouse, touch, Space and the accessible
  // press (whose animated click releases only 100 ms later) all press it.
  void stop_pressed();
  void repeat_clicked();

 private:
  QLayout* build_hand_row();

  Side side_ = Side::Right;
  std::array<QRadioButton*, 2> side_buttons_{};  // right, left
};

}  // namespace quenvaro::console
