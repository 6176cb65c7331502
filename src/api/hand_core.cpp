/*
 * Runs each Hand call under one mutex: Busy locks it and records the owning thread, the plan goes
 * through the Runner, and fail() turns any exit code other than Done into a thrown Error. stop()
 * may come from any thread. It raises the StopRequest and writes the stop itself only when no call
 * holds the lock; otherwise the run in progress handles it, or serve_late_stop() does when Busy
 * ends. Once the link is lost, its reason is kept in lost_ and every later call throws LinkLost.
 */
#include "hand_core.h"

#include <array>
#include <chrono>
#include <utility>

#include "ctl/exit_codes.h"
#include "open_session.h"

namespace quenvaro::api {

namespace {

using std::chrono::duration_cast;
using std::chrono::microseconds;

ctl::RunSettings settings_for(Wait wait) {
  static constexpr std::array<ctl::Want, 3> wants{ctl::Want::Written, ctl::Want::Answered,
                                                  ctl::Want::Done};
  // Wait::until is used as an index, so its enumerators must go Written, Answered, Done from zero;
  // at() throws out_of_range for any other value.
  return {wants.at(static_cast<std::size_t>(wait.until)), wait.timeout, 1.0};
}

Result result_of(const session::Session::Sent& sent) {
  Result r;
  r.command = sent.id;
  r.written = sent.written.has_value();
  r.status = sent.status;
  r.done = sent.done.has_value();
  // Both timings are measured from the write, so each needs the write time as well; an answer or
  // completion never seen leaves its field at the default.
  if (sent.written && sent.answered) {
    r.answered_after = duration_cast<microseconds>(*sent.answered - *sent.written);
  }
  if (sent.written && sent.done)
    r.done_after = duration_cast<microseconds>(*sent.done - *sent.written);
  return r;
}

const ctl::Plan& stop_plan() {
  static const ctl::Plan plan{{ctl::SendStep{CMD.at("stop"), {}, {}}}, {}};
  return plan;
}

}  // namespace

HandCore::HandCore(const std::string& port, Options options)
    : stop_(options.cancel_fd),
      sink_(std::move(options.on_event)),
      session_(open_session(port, stop_.fd())),
      runner_(*session_, sink_, stop_, ctl::RunSettings{}),
      ready_(std::fopen("/dev/null", "re"), std::fclose) {
  if (!ready_) throw Error(Errc::CannotOpen, "/dev/null cannot be opened");
  sink_.message("已连接 " + session_->port());
  Busy busy(*this);
  // Busy is held during the probe, so a stop() from another thread is left to the run and then
  // served when Busy ends.
  if (const int probed = runner_.probe_board(); probed != ctl::code(ctl::Exit::Done)) fail(probed);
}

HandCore::~HandCore() = default;

Result HandCore::call(const ctl::Plan& plan, Wait wait) {
  Busy busy(*this);
  if (!lost_.empty()) throw Error(Errc::LinkLost, lost_);
  sink_.clear_error();
  const std::size_t before = session_->sent_count();
  const int exit_code = runner_.carry_out(plan, settings_for(wait));
  if (exit_code != ctl::code(ctl::Exit::Done)) fail(exit_code);
  if (session_->sent_count() == before) return {};
  return result_of(session_->sent(session_->sent_count() - 1));
}

void HandCore::stop(Wait wait) {
  stop_.request();
  // From a handler inside a call, or while another thread is in one: the
  // run in progress writes it.
  if (owner_.load() == std::this_thread::get_id() || !call_.try_lock()) return;
  std::unique_lock<std::mutex> lock(call_, std::adopt_lock);
  if (stop_.take_request()) write_stop(wait);
}

void HandCore::stop_unwinding() noexcept {
  try {
    const std::lock_guard<std::mutex> lock(call_);
    write_stop(Wait::none());
  } catch (...) {
    // The Hand is going, and an exception is on its way already.
  }
}

void HandCore::write_stop(Wait wait) {
  if (!lost_.empty()) throw Error(Errc::LinkLost, lost_);
  sink_.clear_error();
  const int exit_code = runner_.carry_out(stop_plan(), settings_for(wait));
  if (exit_code != ctl::code(ctl::Exit::Done)) fail(exit_code);
}

void HandCore::serve_late_stop() noexcept {
  while (stop_.pending() && call_.try_lock()) {
    const std::lock_guard<std::mutex> lock(call_, std::adopt_lock);
    // Another thread may have taken the request between pending() and the lock; the loop then
    // checks again and ends once nothing is pending or the lock is busy.
    if (!stop_.take_request()) continue;
    try {
      write_stop(Wait::ok());
    } catch (...) {
      // Called as a call ends: its reason is in the events, and the next
      // call finds the state it left.
    }
  }
}

void HandCore::on_event(std::function<void(const Event&)> handler) {
  sink_.set_handler(std::move(handler));
}

std::vector<Event> HandCore::take_events() {
  {
    Busy busy(*this);
    if (lost_.empty()) {
      // /dev/null is always readable, so the idle wait returns at once after serving input that
      // already waits; if it ends with LinkLost, the reason is recorded.
      if (const auto ended = runner_.idle_until_readable(::fileno(ready_.get()));
          ended && *ended == ctl::code(ctl::Exit::LinkLost)) {
        lost_ = sink_.last_error();
      }
    }
  }
  return sink_.take_kept();
}

void HandCore::fail(int exit_code) {
  std::string reason = sink_.last_error();
  if (exit_code == ctl::code(ctl::Exit::LinkLost)) lost_ = reason;
  // Codes below the after-signal range are cast straight to Errc, and the asserts in error.cpp
  // keep the two tables equal.
  const Errc errc =
      exit_code >= ctl::exit_after_signal(0) ? Errc::Stopped : static_cast<Errc>(exit_code);
  if (reason.empty())
    reason = session_->port() + ": " + hand_category().message(static_cast<int>(errc));
  throw Error(errc, reason);
}

HandCore::Busy::Busy(HandCore& core) : core_(core) {
  core_.call_.lock();
  core_.owner_.store(std::this_thread::get_id());
}

HandCore::Busy::~Busy() {
  // owner_ is cleared before unlocking, so a later stop() on this thread no longer counts as
  // inside a call; the unlock comes before serve_late_stop, which takes the lock itself.
  core_.owner_.store(std::thread::id());
  core_.call_.unlock();
  core_.serve_late_stop();
}

}  // namespace quenvaro::api
