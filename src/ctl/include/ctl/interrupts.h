// What ends a run early from outside it: hand_ctl's signals (SignalWatch),
// or the library's stop request from another thread. The run polls fd()
// beside the link and, once it is readable, take()s what came.
#pragma once

#include <optional>

namespace quenvaro::ctl {

class Interrupts {
 public:
  Interrupts() = default;
  virtual ~Interrupts() = default;
  Interrupts(const Interrupts&) = delete;
  Interrupts& operator=(const Interrupts&) = delete;

  // Readable while one is pending.
  virtual int fd() const = 0;
  // The pending one's signal number (the run ends with 128 + it), if any;
  // never blocks.
  virtual std::optional<int> take() = 0;
  // Whether one is known to be pending without a poll: the run looks after
  // every event, so that a stop asked for by an event's reader is the next
  // frame.
  virtual bool pending() const { return false; }
  // Whether a second one, while the stop waits to be written, ends the
  // process at once: the operator's second Ctrl-C does; a program that
  // links the library must not be ended under it.
  virtual bool second_ends_process() const { return true; }
};

}  // namespace quenvaro::ctl
