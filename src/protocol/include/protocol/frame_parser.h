// Picks command frames (AA id N payload[N] checksum) out of a byte stream.
//
// Bytes before a header are noise and are skipped, and so is a header whose
// length byte is more than the board's receive buffer holds. A frame whose
// checksum fails is reported and scanning resumes right after its header
// byte, so a valid frame hidden behind garbage is still found. Work and
// memory stay linear in the bytes fed: the parser keeps at most one frame's
// worth of bytes between calls and reports frames as views into them, so a
// flood of garbage costs a count, not a copy. Plain C++, not thread-safe:
// one parser per stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "protocol/protocol.h"

namespace quenvaro {

// Payload bytes the board can take in one frame (its commands need at most
// 8). A longer length byte is noise or a damaged frame; waiting for it would
// hold up the frames behind it, up to 255 bytes at a time.
inline constexpr std::size_t MAX_FRAME_PAYLOAD = 64;

struct ParsedFrame {
  enum class Kind {
    Good,         // checksum matches
    BadChecksum,  // complete frame, checksum fails
    Abandoned,    // started but never completed (see FrameParser::abandon_partial)
  };
  Kind kind = Kind::Good;
  std::uint8_t id = 0;
  // Both point into the parser's buffer and are valid only while the frame
  // is being reported; copy what must outlive that.
  ByteView payload;
  ByteView raw;            // every byte of the frame, header and checksum included
  std::size_t offset = 0;  // of the header, counted from the stream's first byte
};

class FrameParser {
 public:
  using Sink = std::function<void(const ParsedFrame&)>;

  // Appends bytes to the stream and reports the frames they complete, in
  // order. `sink` must not feed this parser.
  void feed(ByteView bytes, const Sink& sink);

  // Gives up on every frame that has begun but not ended (a length byte may
  // have been noise and promise bytes that never come): reports each as
  // Abandoned and rescans the bytes after its header, reporting the frames
  // the rescan completes. Nothing is pending afterwards.
  void abandon_partial(const Sink& sink);

  // A header has been seen and its frame is not complete yet.
  bool has_partial() const { return start_ < buf_.size(); }

  // Noise bytes skipped so far (bytes that could not start a frame).
  std::size_t skipped_bytes() const { return skipped_; }

  // Bytes looked at or moved so far; at most a constant times the bytes
  // fed, whatever they are and however they are split (the fuzzer checks).
  std::uint64_t steps() const { return steps_; }

 private:
  void scan(const Sink& sink);
  void compact();

  Bytes buf_;                 // buf_[start_..] is the frame begun and not ended
  std::size_t start_ = 0;     // always at a header, or at the end
  std::size_t consumed_ = 0;  // stream offset of buf_[0]
  std::size_t skipped_ = 0;
  std::uint64_t steps_ = 0;
};

}  // namespace quenvaro
