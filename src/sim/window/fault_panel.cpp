/*
 * Builds one checkbox for each response fault from a table of labels and pointers to members, plus
 * two millisecond spin boxes; any edit emits changed. settings() rebuilds a FaultSettings from the
 * starting values and the widgets' current state.
 */
#include "sim/window/fault_panel.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

namespace quenvaro::sim {

namespace {
struct FaultToggle {
  const char* label;
  double FaultSettings::*chance;
};

// The order fixes the object names: entry i becomes "fault<i>", so noise is fault0 and delay is
// fault4.
constexpr std::array<FaultToggle, 5> TOGGLES = {{
    {"响应前加噪声字节", &FaultSettings::noise},
    {"响应分两段发送", &FaultSettings::split},
    {"校验字节出错", &FaultSettings::corrupt},
    {"丢弃响应", &FaultSettings::drop},
    {"延迟响应", &FaultSettings::delay},
}};

QSpinBox* ms_box(std::chrono::milliseconds value, QWidget* parent) {
  auto* box = new QSpinBox(parent);
  // A larger starting value is clamped by setValue: with --delay-by 8000 the box shows 5000, and
  // settings() returns 5000.
  box->setRange(0, 5000);
  box->setSuffix(QStringLiteral(" ms"));
  box->setValue(static_cast<int>(value.count()));
  return box;
}
}  // namespace

FaultPanel::FaultPanel(const FaultSettings& initial, QWidget* parent)
    : QGroupBox(QStringLiteral("响应故障"), parent), initial_(initial) {
  auto* layout = new QVBoxLayout(this);
  for (std::size_t i = 0; i < TOGGLES.size(); ++i) {
    boxes_[i] = new QCheckBox(QString::fromUtf8(TOGGLES[i].label), this);
    boxes_[i]->setObjectName(QStringLiteral("fault%1").arg(i));
    boxes_[i]->setChecked(initial.*TOGGLES[i].chance > 0);
    connect(boxes_[i], &QCheckBox::toggled, this, &FaultPanel::changed);
    layout->addWidget(boxes_[i]);
  }
  auto* times = new QFormLayout;
  split_gap_ = ms_box(initial.split_gap, this);
  delay_by_ = ms_box(initial.delay_by, this);
  times->addRow(QStringLiteral("分段间隔:"), split_gap_);
  times->addRow(QStringLiteral("延迟时间:"), delay_by_);
  layout->addLayout(times);
  layout->addStretch(1);
  connect(split_gap_, &QSpinBox::valueChanged, this, &FaultPanel::changed);
  connect(delay_by_, &QSpinBox::valueChanged, this, &FaultPanel::changed);
}

FaultSettings FaultPanel::settings() const {
  // Starts from the starting values, so any field without a widget keeps its command-line value.
  FaultSettings s = initial_;
  for (std::size_t i = 0; i < TOGGLES.size(); ++i) {
    const double given = initial_.*TOGGLES[i].chance;
    // A checked box keeps the chance given on the command line, with 1 when none was given:
    // --drop=0.2 checked stays 0.2, while a fault that started off gives 1.0 once checked. An
    // unchecked box gives 0.
    s.*TOGGLES[i].chance = boxes_[i]->isChecked() ? (given > 0 ? given : 1.0) : 0.0;
  }
  s.split_gap = std::chrono::milliseconds(split_gap_->value());
  s.delay_by = std::chrono::milliseconds(delay_by_->value());
  return s;
}

}  // namespace quenvaro::sim
