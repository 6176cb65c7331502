#include "link/response_reader.h"

#include <algorithm>
#include <optional>

namespace quenvaro {

namespace {

using Time = std::chrono::steady_clock::time_point;

// The bytes of one read step with the time each piece was read, so that
// every header waits for its rest from its own arrival.
class Stream {
 public:
  Stream(SerialPort& port, const Clock& now) : port_(port), now_(now) {}

  // Takes what is waiting in one read: a burst of noise costs one call.
  void take_waiting(std::size_t limit) {
    const std::size_t waiting = std::min(port_.bytes_waiting(), limit);
    if (waiting > 0) append(port_.read(waiting));
  }

  // Whether the 4 bytes from `header` are there, reading (never past them)
  // until the port's frame_rest() after the header came. What is waiting
  // then is taken too: this thread may not have run for a while (a busy
  // machine), and bytes that came meanwhile are not late.
  bool frame_at(std::size_t header) {
    const std::size_t end = header + RESPONSE_SIZE;
    const Time deadline = arrival(header) + port_.frame_rest();
    while (bytes_.size() < end && now_() < deadline) append(port_.read(end - bytes_.size()));
    if (bytes_.size() < end) take_waiting(end - bytes_.size());
    return bytes_.size() >= end;
  }

  bool valid_at(std::size_t header) const {
    return response_valid(ByteView(bytes_).subspan(header, RESPONSE_SIZE));
  }

  std::optional<std::size_t> next_header(std::size_t from) const {
    const auto it =
        std::find(bytes_.begin() + static_cast<std::ptrdiff_t>(from), bytes_.end(), RESP_HEADER);
    if (it == bytes_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - bytes_.begin());
  }

  bool header_at(std::size_t index) const {
    return index < bytes_.size() && bytes_[index] == RESP_HEADER;
  }

  Bytes frame(std::size_t header) const {
    const auto first = bytes_.begin() + static_cast<std::ptrdiff_t>(header);
    return Bytes(first, first + static_cast<std::ptrdiff_t>(RESPONSE_SIZE));
  }

 private:
  struct Piece {
    std::size_t start;
    Time read_at;
  };

  void append(const Bytes& chunk) {
    if (chunk.empty()) return;
    pieces_.push_back({bytes_.size(), now_()});
    bytes_.insert(bytes_.end(), chunk.begin(), chunk.end());
  }

  Time arrival(std::size_t index) const {
    const auto piece = std::upper_bound(pieces_.begin(), pieces_.end(), index,
                                        [](std::size_t i, const Piece& p) { return i < p.start; });
    return std::prev(piece)->read_at;
  }

  SerialPort& port_;
  const Clock& now_;
  Bytes bytes_;
  std::vector<Piece> pieces_;  // in the order read
};

// Where to go on from a frame at `header` that failed its check: a header
// among its 3 bytes whose frame passes; else the first one whose frame is
// all there (its own check decides); else nothing, and the failing frame
// stands. A response never holds 0xBB behind its header unless it is
// damaged, so a header inside a failing frame is likelier the real one.
std::optional<std::size_t> resync_inside(Stream& stream, std::size_t header) {
  std::optional<std::size_t> complete;
  for (std::size_t inner = header + 1; inner < header + RESPONSE_SIZE; ++inner) {
    if (!stream.header_at(inner) || !stream.frame_at(inner)) continue;
    if (stream.valid_at(inner)) return inner;
    if (!complete) complete = inner;
  }
  return complete;
}

}  // namespace

std::vector<Bytes> read_responses(SerialPort& port, const Clock& now, std::size_t limit) {
  std::vector<Bytes> frames;
  Stream stream(port, now);
  stream.take_waiting(limit);
  std::size_t from = 0;
  while (const auto header = stream.next_header(from)) {
    if (!stream.frame_at(*header)) {
      from = *header + 1;  // the next header among what came waits on its own
      continue;
    }
    if (!stream.valid_at(*header)) {
      if (const auto inner = resync_inside(stream, *header)) {
        from = *inner;  // the bytes ahead of it are noise
        continue;
      }
    }
    frames.push_back(stream.frame(*header));
    from = *header + RESPONSE_SIZE;
  }
  return frames;
}

}  // namespace quenvaro
