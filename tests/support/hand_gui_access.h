// The one way past HandGUI's private state, for tests and benchmarks that
// must hand _poll_rx link events the worker thread did not make.
#pragma once

#include "console/hand_gui.h"

struct HandGUITestAccess {
  static quenvaro::EventQueue& rx_queue(HandGUI& gui) { return gui._worker.rx_queue; }
};
