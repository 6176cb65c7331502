// Whether the board answers: matches responses to the command frames that
// wait for them and tells which of those went unanswered. Plain C++ on the
// caller's clock; the window feeds it its link events and shows its verdicts.
//
// Rules:
// - Every command frame written (a TX event) waits for one response with its
//   command id. A valid response answers the oldest waiting command with that
//   id; a 完成 (STATUS_DONE), a response for a command that is not waiting (a
//   second answer) and a response that fails its check answer nothing.
// - A command is overdue RESPONSE_TIMEOUT after it was written, unanswered.
//   newly_overdue() reports each overdue command once and forgets it: a late
//   response answers nothing then, so that a board that comes back after a
//   silence is not matched against commands from long ago.
// - silent(): true from the moment any written command is found overdue
//   until a response answers a waiting command; an answer that came after
//   the command fell due (fed before the question) counts too. A foreign
//   id, a 完成, a second answer or a response that fails its check leaves
//   it as it is: a board that goes quiet under a drag reads silent however
//   fresh the newest command is.
//
// Use: feed() every event of the current connection, in order, then ask
// newly_overdue(now) and silent(); arm one single-shot timer for
// next_deadline() and ask again when it fires (feeding what came first). A
// fresh tracker for each connection. Not thread-safe: one thread uses it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "link/link_event.h"

namespace quenvaro {

class ResponseTracker {
 public:
  using Time = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds RESPONSE_TIMEOUT{500};

  // TX: the frame waits for its response from event.time; RX: the response
  // is matched. Other kinds change nothing.
  void feed(const LinkEvent& event);

  // Ids of the commands that became overdue by `now` since the last call,
  // oldest first; each command once.
  std::vector<std::uint8_t> newly_overdue(Time now);

  bool silent() const { return silent_; }

  // When the next waiting command becomes overdue; nothing while none waits.
  std::optional<Time> next_deadline() const;

 private:
  struct Waiting {
    std::uint8_t id;
    Time written;
  };

  std::deque<Waiting> waiting_;  // oldest first
  // When a response last answered a waiting command.
  std::optional<Time> last_answer_;
  bool silent_ = false;
};

}  // namespace quenvaro
