// An open Hand: the session and hand_ctl's run engine over it, the angles
// and poses carried from call to call, and the one lock that makes stop()
// safe from any thread while the owning thread is inside a call.
#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ctl/runner.h"
#include "ctl/session_request.h"
#include "event_sink.h"
#include "quenvaro/hand.h"
#include "stop_request.h"

namespace quenvaro::api {

class HandCore {
 public:
  // Opens and probes; throws Error.
  HandCore(const std::string& port, Options options);
  HandCore(const HandCore&) = delete;
  HandCore& operator=(const HandCore&) = delete;
  ~HandCore();

  const std::string& port() const { return session_->port(); }

  // Carries out `plan` as `wait` asks; what became of its last frame.
  // Throws Error. The thread using the Hand.
  Result call(const ctl::Plan& plan, Wait wait);
  // See Hand::stop(). Any thread.
  void stop(Wait wait);
  // The stop, written, errors swallowed: for a Hand dying in unwinding.
  void stop_unwinding() noexcept;

  void on_event(std::function<void(const Event&)> handler);
  std::vector<Event> take_events();

  // The angles, fingers and poses carried, as hand_ctl's session keeps them.
  ctl::SessionState& state() { return state_; }

 private:
  // Held for a call; on leaving serves a stop() that came after the run
  // last looked.
  class Busy {
   public:
    explicit Busy(HandCore& core);
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    HandCore& core_;
  };

  // Under the lock: the stop as the next command, waited for as `wait` says.
  void write_stop(Wait wait);
  void serve_late_stop() noexcept;
  // Throws the Error for a run's exit code.
  [[noreturn]] void fail(int exit_code);

  StopRequest stop_;
  EventSink sink_;
  std::unique_ptr<session::Session> session_;
  ctl::Runner runner_;
  ctl::SessionState state_;
  // Always readable: take_events() takes only what already waits.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> ready_{nullptr, std::fclose};
  std::mutex call_;
  std::atomic<std::thread::id> owner_{};  // the thread inside a call
  std::string lost_;                      // the reason, once the link is lost
};

}  // namespace quenvaro::api
