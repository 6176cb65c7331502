/*
 * A group box with two board-fault checkboxes. A user's toggle is passed on as silent_switched or
 * hang_up_switched, while show_state() sets the boxes from outside without emitting either signal.
 */
#include "sim/window/board_fault_panel.h"

#include <QCheckBox>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quenvaro::sim {

BoardFaultPanel::BoardFaultPanel(QWidget* parent) : QGroupBox(QStringLiteral("板卡故障"), parent) {
  silent_ = new QCheckBox(QStringLiteral("不应答"), this);
  // Object names let code find the boxes with findChild.
  silent_->setObjectName(QStringLiteral("silent"));
  silent_->setToolTip(QStringLiteral("收到的字节全部丢掉，不发任何响应"));
  hung_up_ = new QCheckBox(QStringLiteral("断开"), this);
  hung_up_->setObjectName(QStringLiteral("hangUp"));
  hung_up_->setToolTip(QStringLiteral("关闭伪终端，控制台一侧挂断；取消后发布新的端口"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(silent_);
  layout->addWidget(hung_up_);
  connect(silent_, &QCheckBox::toggled, this, &BoardFaultPanel::silent_switched);
  connect(hung_up_, &QCheckBox::toggled, this, &BoardFaultPanel::hang_up_switched);
}

void BoardFaultPanel::show_state(bool silent, bool hung_up) {
  // setChecked would otherwise emit toggled, and an update from outside would come back as a user
  // request.
  const QSignalBlocker quiet_silent(silent_);
  const QSignalBlocker quiet_hung_up(hung_up_);
  silent_->setChecked(silent);
  hung_up_->setChecked(hung_up);
}

}  // namespace quenvaro::sim
