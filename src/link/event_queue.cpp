#include "link/event_queue.h"

#include <algorithm>
#include <utility>

namespace quenvaro {

namespace {

bool is_response(const LinkEvent& event) { return event.kind == LinkEvent::Kind::RX; }

}  // namespace

bool EventQueue::push(LinkEvent event) {
  const std::lock_guard guard(mutex_);
  if (is_response(event)) {
    if (responses_ >= capacity_) {
      ++dropped_;
      return false;
    }
    ++responses_;
  }
  items_.push_back(std::move(event));
  return true;
}

std::optional<LinkEvent> EventQueue::try_pop() {
  const std::lock_guard guard(mutex_);
  if (items_.empty()) return std::nullopt;
  LinkEvent event = std::move(items_.front());
  items_.pop_front();
  if (is_response(event)) --responses_;
  return event;
}

EventQueue::Batch EventQueue::take(std::size_t max) {
  Batch batch;
  const std::lock_guard guard(mutex_);
  const std::size_t n = std::min(max, items_.size());
  batch.events.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (is_response(items_.front())) --responses_;
    batch.events.push_back(std::move(items_.front()));
    items_.pop_front();
  }
  batch.dropped = std::exchange(dropped_, 0);
  batch.more = !items_.empty();
  return batch;
}

std::deque<LinkEvent> EventQueue::take_all() {
  const std::lock_guard guard(mutex_);
  std::deque<LinkEvent> removed;
  removed.swap(items_);
  responses_ = 0;
  return removed;
}

std::size_t EventQueue::size() const {
  const std::lock_guard guard(mutex_);
  return items_.size();
}

}  // namespace quenvaro
