/*
 * Translates between whole-log character offsets and offsets inside a window on the log's tail. It
 * picks that tail so it starts on a line when it can, and works out, when the window moves, how
 * much left the front and where appended text goes in.
 */
#include "console/log_window.h"

#include <algorithm>

#include "console/log_store.h"

namespace quenvaro::console {

int TextWindow::size() const { return static_cast<int>(end - start); }

int TextWindow::to_window(std::uint64_t offset) const {
  // Offsets outside the window are pinned to its edges, so the result is always within 0..size().
  return static_cast<int>(std::clamp(offset, start, end) - start);
}

std::uint64_t TextWindow::to_log(int offset) const {
  return start + static_cast<std::uint64_t>(std::clamp(offset, 0, size()));
}

TextWindow tail_window(const LogStore& store, std::uint64_t limit) {
  const std::uint64_t total = store.characters();
  if (total <= limit) return {0, total};
  const std::uint64_t from = total - limit;
  const std::size_t line = store.line_at(from);
  // Example: 1000 characters, limit 300, so from is 700; a line starting at 650 moves the start to
  // the next line, at say 720.
  if (store.line_start(line) >= from) return {store.line_start(line), total};
  if (line + 1 < store.size()) return {store.line_start(line + 1), total};
  return {from, total};
}

WindowChange window_change(const TextWindow& before, const TextWindow& after,
                           std::uint64_t appended_from) {
  // If the new window starts past the old end, all of the old one is removed.
  const std::uint64_t kept_from = std::min(after.start, before.end);
  const std::uint64_t inserted_from = std::max(appended_from, after.start);
  return {.removed = static_cast<int>(kept_from - before.start),
          .inserted_at = after.to_window(inserted_from),
          .inserted_from = inserted_from};
}

}  // namespace quenvaro::console
