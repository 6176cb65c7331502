// Where the run engine's output goes in the library: each link event, line
// and error as a quenvaro::Event, to the program's handler or kept for
// Hand::take_events(); the last error kept as the reason of the failure.
// The thread using the Hand only.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ctl/output.h"
#include "quenvaro/hand.h"

namespace quenvaro::api {

class EventSink final : public ctl::Output {
 public:
  explicit EventSink(std::function<void(const Event&)> handler = {})
      : ctl::Output(ctl::Format::Quiet, nullptr, nullptr, nullptr), handler_(std::move(handler)) {}

  void event(const LinkEvent& event) override;
  void message(std::string_view text) override;
  void error(std::string_view text) override;

  void set_handler(std::function<void(const Event&)> handler) { handler_ = std::move(handler); }
  std::vector<Event> take_kept();
  // The reason of the last error since clear_error().
  const std::string& last_error() const { return last_error_; }
  void clear_error() { last_error_.clear(); }

 private:
  void deliver(Event event);

  std::function<void(const Event&)> handler_;
  std::deque<Event> kept_;
  std::string last_error_;
};

}  // namespace quenvaro::api
