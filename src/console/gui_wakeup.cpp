#include "console/gui_wakeup.h"

#include <QMetaObject>
#include <QObject>

namespace quenvaro::console {

GuiWakeup::GuiWakeup(QObject* target, std::function<void()> run)
    : target_(target), run_(std::move(run)) {}

void GuiWakeup::post() {
  if (pending_.exchange(true)) return;
  const std::lock_guard guard(mutex_);
  if (target_ == nullptr) return;
  QMetaObject::invokeMethod(
      target_,
      [this] {
        // Cleared before running, so what arrives during the run asks again.
        pending_ = false;
        run_();
      },
      Qt::QueuedConnection);
}

void GuiWakeup::detach() {
  const std::lock_guard guard(mutex_);
  target_ = nullptr;
}

}  // namespace quenvaro::console
