// Draws the hand from the eight servo angles: a front view (back of the
// hand, fingers up, curled segments folding down over the palm, a swing
// turning the finger sideways off its dotted straight line) and a side view
// of each finger showing its curl. Scales to its size. GUI thread only.
#pragma once

#include <QWidget>

#include "sim/core/board.h"
#include "sim/core/hand_model.h"

namespace quenvaro::sim {

class HandView : public QWidget {
  Q_OBJECT

 public:
  explicit HandView(QWidget* parent = nullptr);

  void show_hand(const Angles& angles, Side side);
  QSize sizeHint() const override { return {600, 330}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Angles angles_{};
  Side side_ = Side::Right;
};

}  // namespace quenvaro::sim
