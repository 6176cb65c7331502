// The port list follows the hardware: a ports::PortWatcher's descriptor on a
// QSocketNotifier, changes close together taken as one (a USB adapter
// brings udev's event and /dev's entry within milliseconds), the refresh
// held back while the drop-down is open.
//
// Threads: the GUI thread only.
#pragma once

#include <functional>
#include <memory>

#include <QObject>

#include "ports/port_watcher.h"

class QTimer;

namespace quenvaro::console {

class PortBox;

class PortWatch : public QObject {
 public:
  // Calls `refresh` about 100 ms after the last of a run of changes, through
  // box->when_closed. A watcher with nothing to watch (fd -1) never calls.
  PortWatch(std::unique_ptr<quenvaro::ports::PortWatcher> watcher, PortBox* box,
            std::function<void()> refresh, QObject* parent);

 private:
  std::unique_ptr<quenvaro::ports::PortWatcher> watcher_;
  QTimer* settle_ = nullptr;
};

}  // namespace quenvaro::console
