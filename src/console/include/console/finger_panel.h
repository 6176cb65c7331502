// The differential finger panel: a bend and a swing slider per finger and
// the centre button. It keeps each finger's bend and swing, which the
// window mixes into the finger's two servo angles. GUI thread only.
#pragma once

#include <array>

#include <QGroupBox>

#include "session/finger_mixing.h"

class QGridLayout;
class QLabel;

namespace quenvaro::console {

class Slider;

class FingerPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit FingerPanel(QWidget* parent = nullptr);

  int flex(int finger) const { return flex_[static_cast<std::size_t>(finger)]; }
  int base(int finger) const { return base_[static_cast<std::size_t>(finger)]; }
  // From code: the sliders and labels follow, no signal.
  void set_finger(int finger, int flex, int base);
  void centre();  // every bend 0, every swing 90
  // Ends any drag on the panel's sliders.
  void let_go();

 signals:
  // The operator moved the finger's bend or swing slider to `position`.
  void flex_moved(int finger, int position);
  void base_moved(int finger, int position);
  void centre_clicked();  // 全部归中 (90°)

 private:
  // Finger f's row of the grid: name, bend and swing with their values.
  void add_row(QGridLayout* rows, int f);

  struct Row {
    Slider* flex = nullptr;
    QLabel* flex_label = nullptr;
    Slider* base = nullptr;
    QLabel* base_label = nullptr;
  };
  std::array<Row, hand::FINGER_COUNT> rows_{};
  std::array<int, hand::FINGER_COUNT> flex_{0, 0, 0, 0};
  std::array<int, hand::FINGER_COUNT> base_ = session::CENTRED_SWINGS;
};

}  // namespace quenvaro::console
