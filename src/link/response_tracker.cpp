/*
 * Tracks which written command frames still wait for an answer and when they become overdue. feed
 * records each TX frame's id and write time in a FIFO, and a matching RX response removes the
 * oldest entry with that id. newly_overdue pops the entries whose RESPONSE_TIMEOUT has passed and
 * flags the link as silent when nothing was answered in time.
 */
#include "link/response_tracker.h"

#include <algorithm>

namespace quenvaro {

void ResponseTracker::feed(const LinkEvent& event) {
  switch (event.kind) {
    case LinkEvent::Kind::TX:
      // A frame is AA id N ...: the id is its second byte.
      if (event.bytes.size() > 1) waiting_.push_back({event.bytes[1], event.time});
      return;
    case LinkEvent::Kind::RX: {
      // An invalid response, or one carrying STATUS_DONE, settles no entry.
      if (!response_valid(event.bytes) || event.bytes[2] == STATUS_DONE) return;
      const std::uint8_t id = event.bytes[1];
      // With several writes of the same id waiting, the oldest one is settled first.
      const auto oldest = std::find_if(waiting_.begin(), waiting_.end(),
                                       [id](const Waiting& w) { return w.id == id; });
      if (oldest == waiting_.end()) return;
      waiting_.erase(oldest);
      last_answer_ = event.time;
      silent_ = false;
      return;
    }
    default:
      return;
  }
}

std::vector<std::uint8_t> ResponseTracker::newly_overdue(Time now) {
  std::vector<std::uint8_t> ids;
  // Entries are popped from the front only, so this relies on TX events arriving in time order.
  while (!waiting_.empty() && waiting_.front().written + RESPONSE_TIMEOUT <= now) {
    const Time due = waiting_.front().written + RESPONSE_TIMEOUT;
    ids.push_back(waiting_.front().id);
    // Silent is set when no answer came before the due time. If the last answer came at 5 ms and
    // an entry is due at 10 ms, silent becomes true; an answer exactly at the due time does not
    // count as late.
    if (!last_answer_ || *last_answer_ < due) silent_ = true;
    waiting_.pop_front();
  }
  return ids;
}

std::optional<ResponseTracker::Time> ResponseTracker::next_deadline() const {
  if (waiting_.empty()) return std::nullopt;
  return waiting_.front().written + RESPONSE_TIMEOUT;
}

}  // namespace quenvaro
