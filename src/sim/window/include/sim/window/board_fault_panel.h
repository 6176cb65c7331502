// Switches for the board faults: 不应答 (the board answers nothing) and 断开
// (its port is closed under the console). GUI thread only.
#pragma once

#include <QGroupBox>

class QCheckBox;

namespace quenvaro::sim {

class BoardFaultPanel : public QGroupBox {
  Q_OBJECT

 public:
  explicit BoardFaultPanel(QWidget* parent = nullptr);

  // Shows the board's state without reporting it back (the board may hang up
  // by itself, see --hang-up-after).
  void show_state(bool silent, bool hung_up);

 signals:
  void silent_switched(bool on);
  void hang_up_switched(bool on);

 private:
  QCheckBox* silent_ = nullptr;
  QCheckBox* hung_up_ = nullptr;
};

}  // namespace quenvaro::sim
