// Picks command frames (AA id N payload[N] checksum) out of a byte stream.
//
// Bytes before a header are noise and are skipped. A frame whose checksum
// fails is reported and scanning resumes right after its header byte, so a
// valid frame hidden behind garbage is still found. Plain C++, not
// thread-safe: one parser per stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/protocol.h"

namespace quenvaro::sim {

struct ParsedFrame {
  enum class Kind {
    Good,         // checksum matches
    BadChecksum,  // complete frame, checksum fails
    Abandoned,    // started but never completed (see FrameParser::abandon_partial)
  };
  Kind kind = Kind::Good;
  std::uint8_t id = 0;
  Bytes payload;
  Bytes raw;               // every byte of the frame, header and checksum included
  std::size_t offset = 0;  // of the header, counted from the stream's first byte
};

class FrameParser {
 public:
  // Appends bytes to the stream; returns the frames they completed, in order.
  std::vector<ParsedFrame> feed(ByteView bytes);

  // Gives up on the frame that has begun but not ended (its length byte may
  // have been noise and promise bytes that never come): reports it as
  // Abandoned and rescans the bytes after its header. Returns that report
  // followed by any frames the rescan completes; empty when nothing is pending.
  std::vector<ParsedFrame> abandon_partial();

  // A header has been seen and its frame is not complete yet.
  bool has_partial() const { return !buf_.empty(); }

  // Noise bytes skipped so far (bytes that could not start a frame).
  std::size_t skipped_bytes() const { return skipped_; }

 private:
  void scan(std::vector<ParsedFrame>& out);
  void drop_front(std::size_t n);

  Bytes buf_;  // starts with FRAME_HEADER whenever it is not empty
  std::size_t skipped_ = 0;
  std::size_t consumed_ = 0;  // stream offset of buf_[0]
};

}  // namespace quenvaro::sim
