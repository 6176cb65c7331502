// Draws the hand from the eight servo angles: a front view (back of the
// hand, fingers up, curled segments folding down over the palm) and a side
// view of each finger with its true joint angles. Mirrored for the left hand.
// GUI thread only.
#pragma once

#include <QWidget>

#include "sim/board.h"
#include "sim/hand_model.h"

namespace quenvaro::sim {

class HandView : public QWidget {
  Q_OBJECT

 public:
  explicit HandView(QWidget* parent = nullptr);

  void show_hand(const Angles& angles, Side side);
  QSize sizeHint() const override { return {560, 460}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Angles angles_{};
  Side side_ = Side::Right;
};

}  // namespace quenvaro::sim
