// Toggles for the response faults, and the split gap and delay. Reports the
// settings whenever the operator changes one. GUI thread only.
#pragma once

#include <QGroupBox>
#include <array>

#include "sim/core/response_faults.h"

class QCheckBox;
class QSpinBox;

namespace quenvaro::sim {

class FaultPanel : public QGroupBox {
  Q_OBJECT

 public:
  // A fault starts ticked when `initial` gives it a chance above 0; a ticked
  // fault keeps that chance (1 when it had none).
  explicit FaultPanel(const FaultSettings& initial, QWidget* parent = nullptr);

  FaultSettings settings() const;

 signals:
  void changed();

 private:
  FaultSettings initial_;
  std::array<QCheckBox*, 5> boxes_{};
  QSpinBox* split_gap_ = nullptr;
  QSpinBox* delay_by_ = nullptr;
};

}  // namespace quenvaro::sim
