// The board's state in words: servo angles by finger, hand side, the last
// command and response, and the line counters. GUI thread only.
#pragma once

#include <QGroupBox>
#include <array>

#include "sim/core/hand_model.h"

class QLabel;

namespace quenvaro::sim {

class SimHost;

class StatusPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit StatusPanel(QWidget* parent = nullptr);

  void refresh(const SimHost& host);

 private:
  std::array<QLabel*, SERVO_COUNT> servo_labels_{};
  QLabel* side_ = nullptr;
  QLabel* last_command_ = nullptr;
  QLabel* last_response_ = nullptr;
  QLabel* counters_ = nullptr;
};

}  // namespace quenvaro::sim
