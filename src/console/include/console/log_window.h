// The part of the log a screen reader is given, and the arithmetic between
// its int offsets and the log's 64-bit ones.
//
// Qt's accessibility API counts characters in int, and a log that is never
// trimmed passes 2^31 UTF-16 units after some 50 million lines. So screen
// readers get a window of the log: its last whole lines that fit in
// ACCESSIBLE_CHARACTERS (2^30) units, about 20 million lines of the
// console's traffic, most of a day at line rate. Below that the window is
// the whole log and its offsets are the log's own. Beyond it the window's
// start moves on by whole lines as lines come, and screen readers are told
// as if the log had been trimmed at the top (text removed at offset 0).
// The window is the tail because that is where a screen reader reads:
// every new line lands there and the view follows it. The view itself
// still shows, selects and copies every line; a caret or selection the
// mouse puts on a line older than the window reads as the window's start.
//
// Every int handed out lies in [0, size()] and size() is at most 2^30, so a
// screen reader's offset plus a length stays inside int as well.
#pragma once

#include <cstdint>

namespace quenvaro::console {

class LogStore;

inline constexpr std::uint64_t ACCESSIBLE_CHARACTERS = std::uint64_t{1} << 30;

struct TextWindow {
  std::uint64_t start = 0;  // the log's offsets [start, end)
  std::uint64_t end = 0;

  int size() const;
  int to_window(std::uint64_t offset) const;  // a log offset, clamped into [0, size()]
  std::uint64_t to_log(int offset) const;     // clamped into [start, end]
  bool holds(std::uint64_t offset) const { return offset >= start && offset <= end; }
};

// The store's last whole lines that fit in `limit` units (limit <= 2^30);
// the last `limit` units if its last line alone is longer.
TextWindow tail_window(const LogStore& store, std::uint64_t limit = ACCESSIBLE_CHARACTERS);

// What screen readers are told when lines are appended at log offset
// `appended_from` (the '\n' before them, or 0 in an empty log) and the
// window moves from `before` to `after`: `removed` units at offset 0 of the
// old window, then the log from `inserted_from` on, inserted at `inserted_at`.
struct WindowChange {
  int removed = 0;
  int inserted_at = 0;
  std::uint64_t inserted_from = 0;
};
WindowChange window_change(const TextWindow& before, const TextWindow& after,
                           std::uint64_t appended_from);

}  // namespace quenvaro::console
