// The simulator's window: the drawn hand, the status panel and the fault
// switches. It only assembles and wires; the host does the work. It reads the
// pty when it is readable and ticks the host on a short timer, all on the GUI
// thread, and closes itself on Ctrl-C or SIGTERM. Sized to stand beside the
// console on a 1366 x 768 screen.
#pragma once

#include <QWidget>

#include "sim/core/response_faults.h"

class QLabel;
class QSocketNotifier;
class QTimer;

namespace quenvaro::sim {

class BoardFaultPanel;
class FaultPanel;
class HandView;
class SimHost;
class StatusPanel;

class SimWindow : public QWidget {
  Q_OBJECT

 public:
  SimWindow(SimHost& host, const FaultSettings& faults, QWidget* parent = nullptr);

 private:
  void on_readable();
  void on_tick();
  void switch_hang_up(bool on);
  // A fresh pty after 断开 needs a fresh notifier and label.
  void follow_port();

  SimHost& host_;
  HandView* hand_ = nullptr;
  StatusPanel* status_ = nullptr;
  FaultPanel* faults_ = nullptr;
  BoardFaultPanel* board_faults_ = nullptr;
  QLabel* port_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace quenvaro::sim
