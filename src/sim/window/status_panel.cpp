/*
 * Shows the host's state as text labels in a grid. It has one row per finger with its two joint
 * servos' angles, then rows for hand side, last command, last response and counters. The labels
 * are created once in the constructor. refresh rewrites their texts from the host and its
 * simulator on each call.
 */
#include "sim/window/status_panel.h"

#include <QGridLayout>
#include <QLabel>

#include "sim/io/sim_host.h"

namespace quenvaro::sim {

namespace {
QLabel* value_label(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// A bad-checksum or abandoned frame gets its defect noted; any other frame is named by
// command_name of its id.
QString frame_text(const ParsedFrame& f) {
  QString text = QString::fromStdString(hex_bytes(f.raw));
  if (f.kind == ParsedFrame::Kind::BadChecksum) return text + QStringLiteral("  (校验错误)");
  if (f.kind == ParsedFrame::Kind::Abandoned) return text + QStringLiteral("  (不完整, 已放弃)");
  return text + "  (" + QString::fromStdString(command_name(f.id)) + ")";
}

QString response_text(const SentResponse& r) {
  // Byte 2 of the response is named as its status; the faults applied to it are appended in
  // brackets only when describe gives text.
  QString text = QString::fromStdString(hex_bytes(r.response) + "  " + status_name(r.response[2]));
  const std::string faults = describe(r.faults);
  if (!faults.empty()) text += "  [" + QString::fromStdString(faults) + "]";
  return text;
}
}  // namespace

StatusPanel::StatusPanel(QWidget* parent) : QGroupBox(QStringLiteral("状态"), parent) {
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel(QStringLiteral("关节1"), this), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("关节2"), this), 0, 2);
  for (std::size_t f = 0; f < FINGER_COUNT; ++f) {
    const int row = static_cast<int>(f) + 1;
    grid->addWidget(new QLabel(QString::fromUtf8(hand::FINGERS[f].label), this), row, 0);
    const std::array<std::size_t, 2> servos{hand::joint1_servo(f), hand::joint2_servo(f)};
    for (std::size_t j = 0; j < 2; ++j) {
      // servo_labels_ is indexed by servo number, not grid position, so refresh can walk servos in
      // order while each label sits in its finger's row and joint column.
      servo_labels_[servos[j]] = value_label(this);
      grid->addWidget(servo_labels_[servos[j]], row, static_cast<int>(j) + 1);
    }
  }
  const std::array<std::pair<const char*, QLabel**>, 4> rows = {{
      {"手:", &side_},
      {"最近命令:", &last_command_},
      {"最近响应:", &last_response_},
      {"计数:", &counters_},
  }};
  // These rows follow the header row and the finger rows; each value spans columns 1 to 3.
  int row = FINGER_COUNT + 1;
  for (const auto& [title, slot] : rows) {
    grid->addWidget(new QLabel(QString::fromUtf8(title), this), row, 0);
    *slot = value_label(this);
    grid->addWidget(*slot, row++, 1, 1, 3);
  }
  grid->setColumnStretch(3, 1);
}

void StatusPanel::refresh(const SimHost& host) {
  const Simulator& sim = host.simulator();
  const Angles& angles = sim.board().hand().angles();
  for (std::size_t i = 0; i < SERVO_COUNT; ++i) {
    // Rounded and padded to width 3, e.g. 7.6 shows as "  8", keeping the columns aligned.
    servo_labels_[i]->setText(QStringLiteral("舵机%1: %2°").arg(i).arg(qRound(angles[i]), 3));
  }
  side_->setText(sim.board().side() == Side::Right ? QStringLiteral("右手")
                                                   : QStringLiteral("左手"));
  // A dash stands for no frame yet.
  last_command_->setText(host.last_frame() ? frame_text(*host.last_frame()) : QStringLiteral("—"));
  last_response_->setText(host.last_response() ? response_text(*host.last_response())
                                               : QStringLiteral("—"));
  const SimStats& s = sim.stats();
  counters_->setText(QStringLiteral("收到帧 %1   发出响应 %2   坏帧 %3\n丢弃响应 %4   跳过字节 %5")
                         .arg(s.frames_received)
                         .arg(s.responses_sent)
                         .arg(s.bad_frames)
                         .arg(s.responses_dropped)
                         .arg(sim.skipped_bytes()));
}

}  // namespace quenvaro::sim
