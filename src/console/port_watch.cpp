/*
 * Turns port-change readiness on a PortWatcher's descriptor into one debounced refresh. Each batch
 * of changes restarts a 100 ms single-shot timer, so a burst gives one refresh, which waits
 * through when_closed until the box's list is shut.
 */
#include "console/port_watch.h"

#include <chrono>
#include <utility>

#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include "console/port_box.h"

namespace quenvaro::console {

PortWatch::PortWatch(std::unique_ptr<quenvaro::ports::PortWatcher> watcher, PortBox* box,
                     std::function<void()> refresh, QObject* parent)
    : QObject(parent), watcher_(std::move(watcher)), settle_(new QTimer(this)) {
  using namespace std::chrono_literals;
  settle_->setSingleShot(true);
  settle_->setInterval(100ms);
  QObject::connect(settle_, &QTimer::timeout, this,
                   [box = QPointer<PortBox>(box), refresh = std::move(refresh)] {
                     if (box) box->when_closed(refresh);
                   });
  // Without a watcher or a descriptor no notifier is made, and the timer never starts.
  if (!watcher_ || watcher_->fd() < 0) return;
  auto* notifier = new QSocketNotifier(watcher_->fd(), QSocketNotifier::Read, this);
  QObject::connect(notifier, &QSocketNotifier::activated, this, [this] {
    if (watcher_->take_changes()) settle_->start();
  });
}

}  // namespace quenvaro::console
