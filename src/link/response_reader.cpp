#include "link/response_reader.h"

namespace quenvaro {

std::optional<Bytes> read_response(SerialPort& port, const Clock& now) {
  using namespace std::chrono_literals;
  if (port.bytes_waiting() == 0) return std::nullopt;
  const Bytes first = port.read(1);
  if (first.empty() || first[0] != RESP_HEADER) return std::nullopt;  // noise: that byte is gone

  Bytes frame{RESP_HEADER};
  const auto deadline = now() + 100ms;
  while (frame.size() < RESPONSE_SIZE && now() < deadline) {
    const Bytes chunk = port.read(RESPONSE_SIZE - frame.size());
    frame.insert(frame.end(), chunk.begin(), chunk.end());
  }
  if (frame.size() != RESPONSE_SIZE) return std::nullopt;
  return frame;
}

}  // namespace quenvaro
