// The servo direct-drive panel: one slider per servo, grouped by finger, and
// the centre button. It shows the angles the window sets and tells of the
// operator's moves; it sends nothing. GUI thread only.
#pragma once

#include <array>

#include <QGroupBox>

#include "hand/hand.h"

class QLabel;

namespace quenvaro::console {

class Slider;

class ServoPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit ServoPanel(QWidget* parent = nullptr);

  // From code: the slider and its label follow, no signal.
  void show_angle(int servo, int angle);
  // Ends any drag on the panel's sliders.
  void let_go();

 signals:
  // The operator moved the servo's slider to `position`.
  void slider_moved(int servo, int position);
  void centre_clicked();  // 全部归中 (90°)

 private:
  // Finger f's frame: its two servos' rows.
  QGroupBox* build_finger_frame(int f);

  struct Row {
    Slider* slider = nullptr;
    QLabel* label = nullptr;
  };
  std::array<Row, hand::SERVO_COUNT> rows_{};
};

}  // namespace quenvaro::console
