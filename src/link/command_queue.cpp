/*
 * Each operation runs under one mutex; push collapses a direct queued right behind a direct, and
 * runs the hook after unlocking, so a hook that locks the queue cannot deadlock.
 */
#include "link/command_queue.h"

namespace quenvaro {

void CommandQueue::push(Command command) {
  {
    const std::lock_guard guard(mutex_);
    const std::uint8_t direct = CMD.at("direct");
    // Only the last entry counts: [direct A, other] plus direct B appends B.
    if (command.id == direct && !items_.empty() && items_.back().id == direct) {
      items_.back() = std::move(command);
    } else {
      items_.push_back(std::move(command));
    }
  }
  if (on_push_) on_push_();
}

std::optional<Command> CommandQueue::try_pop() {
  const std::lock_guard guard(mutex_);
  if (items_.empty()) return std::nullopt;
  Command command = std::move(items_.front());
  items_.pop_front();
  return command;
}

std::deque<Command> CommandQueue::take_all() {
  const std::lock_guard guard(mutex_);
  std::deque<Command> removed;
  removed.swap(items_);
  return removed;
}

std::size_t CommandQueue::size() const {
  const std::lock_guard guard(mutex_);
  return items_.size();
}

}  // namespace quenvaro
