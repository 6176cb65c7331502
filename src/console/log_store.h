// The log's lines, kept as compactly as their text allows: UTF-8 in large
// chunks and one small record per line, so a log that is never trimmed
// costs little more than its bytes. Lines are only ever appended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

namespace quenvaro::console {

class LogStore {
 public:
  void append(std::string_view line);  // a line holds no '\n'
  std::size_t size() const { return _lines.size(); }
  bool empty() const { return _lines.empty(); }
  std::string_view line(std::size_t index) const;  // index < size()

 private:
  // Where a line's bytes are: chunk, offset in it, length.
  struct Span {
    std::uint32_t chunk;
    std::uint32_t offset;
    std::uint32_t size;
  };
  // Chunks are never reallocated once started, so a growing log never
  // copies its text; a deque grows without copying the spans either.
  std::vector<std::string> _chunks;
  std::deque<Span> _lines;
};

}  // namespace quenvaro::console
