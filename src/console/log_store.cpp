#include "console/log_store.h"

#include <algorithm>

namespace quenvaro::console {

namespace {
constexpr std::size_t CHUNK_BYTES = std::size_t{64} * 1024;
}

void LogStore::append(std::string_view line) {
  if (_chunks.empty() || _chunks.back().capacity() - _chunks.back().size() < line.size()) {
    _chunks.emplace_back().reserve(std::max(CHUNK_BYTES, line.size()));
  }
  std::string& chunk = _chunks.back();
  _lines.push_back(Span{static_cast<std::uint32_t>(_chunks.size() - 1),
                        static_cast<std::uint32_t>(chunk.size()),
                        static_cast<std::uint32_t>(line.size())});
  chunk.append(line);
}

std::string_view LogStore::line(std::size_t index) const {
  const Span& span = _lines[index];
  return std::string_view(_chunks[span.chunk]).substr(span.offset, span.size);
}

}  // namespace quenvaro::console
