// Lets another thread ask for a function to run on the GUI thread: one
// queued call however many times it is asked before that call runs, and none
// once the target is gone.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

class QObject;

namespace quenvaro::console {

class GuiWakeup {
 public:
  // run: called on target's thread, while target lives.
  GuiWakeup(QObject* target, std::function<void()> run);

  // Any thread. Cheap when a call is already on its way.
  void post();
  // GUI thread: no call is queued from now on (calls already queued die
  // with their target).
  void detach();

 private:
  std::mutex mutex_;
  QObject* target_;  // guarded by mutex_
  std::function<void()> run_;
  std::atomic<bool> pending_{false};
};

}  // namespace quenvaro::console
