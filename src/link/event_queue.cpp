/*
 * Counts the RX events in items_ and latches full_ when they reach capacity, clearing it only once
 * removals bring them down to half. Each removal path updates the count and checks reopening under
 * the lock, then calls on_room outside it.
 */
#include "link/event_queue.h"

#include <algorithm>
#include <utility>

namespace quenvaro {

namespace {

bool is_response(const LinkEvent& event) { return event.kind == LinkEvent::Kind::RX; }

}  // namespace

void EventQueue::push(LinkEvent event) {
  const std::lock_guard guard(mutex_);
  // Pre-increment: with capacity 2048, the 2048th waiting RX event sets full_.
  if (is_response(event) && ++responses_ >= capacity_) full_ = true;
  items_.push_back(std::move(event));
}

std::size_t EventQueue::room() const {
  const std::lock_guard guard(mutex_);
  // While full_ is clear, responses_ stays below capacity_, so this subtraction cannot wrap; once
  // set, responses_ may grow past it.
  return full_ ? 0 : capacity_ - responses_;
}

void EventQueue::count_lost(std::size_t count) {
  const std::lock_guard guard(mutex_);
  lost_ += count;
}

void EventQueue::removed(const LinkEvent& event) {
  if (is_response(event)) --responses_;
}

bool EventQueue::reopened() {
  // With capacity 2048, full_ stays set until at most 1024 RX events wait.
  if (!full_ || responses_ > capacity_ / 2) return false;
  full_ = false;
  return true;
}

std::optional<LinkEvent> EventQueue::try_pop() {
  std::optional<LinkEvent> event;
  bool resume = false;
  {
    const std::lock_guard guard(mutex_);
    if (items_.empty()) return std::nullopt;
    event = std::move(items_.front());
    items_.pop_front();
    removed(*event);
    resume = reopened();
  }
  if (resume && on_room_) on_room_();
  return event;
}

EventQueue::Batch EventQueue::take(std::size_t max) {
  Batch batch;
  bool resume = false;
  {
    const std::lock_guard guard(mutex_);
    const std::size_t n = std::min(max, items_.size());
    batch.events.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      removed(items_.front());
      batch.events.push_back(std::move(items_.front()));
      items_.pop_front();
    }
    batch.dropped = std::exchange(lost_, 0);
    batch.more = !items_.empty();
    resume = reopened();
  }
  if (resume && on_room_) on_room_();
  return batch;
}

std::deque<LinkEvent> EventQueue::take_all() {
  std::deque<LinkEvent> removed_events;
  bool resume = false;
  {
    const std::lock_guard guard(mutex_);
    removed_events.swap(items_);
    // Everything was removed, so the count restarts at zero and a full queue reopens.
    responses_ = 0;
    resume = reopened();
  }
  if (resume && on_room_) on_room_();
  return removed_events;
}

std::size_t EventQueue::size() const {
  const std::lock_guard guard(mutex_);
  return items_.size();
}

}  // namespace quenvaro
