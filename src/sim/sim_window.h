// The simulator's window: the drawn hand, the status panel and the fault
// toggles. It only assembles and wires; the host does the work. It reads the
// pty when it is readable and ticks the host on a short timer, all on the GUI
// thread, and closes itself on Ctrl-C or SIGTERM.
#pragma once

#include <QWidget>

#include "sim/response_faults.h"

class QSocketNotifier;
class QTimer;

namespace quenvaro::sim {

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

  SimHost& host_;
  HandView* hand_ = nullptr;
  StatusPanel* status_ = nullptr;
  FaultPanel* faults_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* timer_ = nullptr;
};

}  // namespace quenvaro::sim
