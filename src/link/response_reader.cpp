#include "link/response_reader.h"

#include <algorithm>

namespace quenvaro {

namespace {

// Reads the rest of a frame whose header has just been seen, for at most
// 100 ms; each read returns what arrives within the port's read timeout.
void complete_frame(SerialPort& port, Bytes& frame, const Clock& now) {
  using namespace std::chrono_literals;
  const auto deadline = now() + 100ms;
  while (frame.size() < RESPONSE_SIZE && now() < deadline) {
    const Bytes chunk = port.read(RESPONSE_SIZE - frame.size());
    frame.insert(frame.end(), chunk.begin(), chunk.end());
  }
}

}  // namespace

std::vector<Bytes> read_responses(SerialPort& port, const Clock& now) {
  std::vector<Bytes> frames;
  const std::size_t waiting = port.bytes_waiting();
  if (waiting == 0) return frames;
  // One read for everything waiting: a burst of noise costs one call, not one per byte.
  const Bytes bytes = port.read(waiting);
  auto next = bytes.begin();
  for (;;) {
    next = std::find(next, bytes.end(), RESP_HEADER);
    if (next == bytes.end()) return frames;
    const auto take = std::min(static_cast<std::ptrdiff_t>(RESPONSE_SIZE), bytes.end() - next);
    Bytes frame(next, next + take);
    next += take;
    if (frame.size() < RESPONSE_SIZE) complete_frame(port, frame, now);
    if (frame.size() == RESPONSE_SIZE) frames.push_back(std::move(frame));
  }
}

}  // namespace quenvaro
