// The one way past HandGUI's private state, for tests and benchmarks that
// must hand _poll_rx link events the worker thread did not make.
#pragma once

#include "console/hand_gui.h"

struct HandGUITestAccess {
  // The worker's event queue is thread-safe and meant to be filled from
  // outside the GUI thread; the test stands in for the worker's thread.
  static quenvaro::EventQueue& rx_queue(HandGUI& gui) {
    return const_cast<quenvaro::SerialWorker&>(gui.connection_.worker()).rx_queue;
  }
};
