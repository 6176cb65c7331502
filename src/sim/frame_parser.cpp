/*
 * Gathers stream bytes in buf_ and cuts frames out of them. scan() discards noise up to the next
 * FRAME_HEADER, waits for the length byte and then for the whole frame, and reports each complete
 * frame as Good or BadChecksum. consumed_ tracks the stream offset of buf_[0], so each report
 * carries its header's position, while skipped_ counts only bytes dropped as noise.
 */
#include "sim/frame_parser.h"

#include <algorithm>

namespace quenvaro::sim {

namespace {
constexpr std::size_t FRAME_OVERHEAD = 4;  // header, id, length, checksum

std::ptrdiff_t signed_size(std::size_t n) { return static_cast<std::ptrdiff_t>(n); }
}  // namespace

std::vector<ParsedFrame> FrameParser::feed(ByteView bytes) {
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
  std::vector<ParsedFrame> out;
  scan(out);
  return out;
}

std::vector<ParsedFrame> FrameParser::abandon_partial() {
  std::vector<ParsedFrame> out;
  if (buf_.empty()) return out;
  ParsedFrame gone;
  gone.kind = ParsedFrame::Kind::Abandoned;
  // A buffer holding only the header has no id yet, so 0 is reported.
  gone.id = buf_.size() > 1 ? buf_[1] : 0;
  gone.raw = buf_;
  gone.offset = consumed_;
  out.push_back(std::move(gone));
  // Only the header goes; the rest is rescanned, and that header byte is not counted as skipped.
  drop_front(1);
  scan(out);
  return out;
}

void FrameParser::scan(std::vector<ParsedFrame>& out) {
  while (!buf_.empty()) {
    // Skip to the next header.
    const auto header = std::find(buf_.begin(), buf_.end(), FRAME_HEADER);
    // With no header, find returns end, so the whole buffer counts as noise and is emptied.
    const auto noise = static_cast<std::size_t>(header - buf_.begin());
    skipped_ += noise;
    drop_front(noise);
    // Header, id and length byte must all be present before the length can be read.
    if (buf_.size() < 3) return;

    const std::size_t length = buf_[2];
    // For example, length 0 gives a 4-byte frame, "AA 01 00 01", with its checksum at index 3.
    const std::size_t total = length + FRAME_OVERHEAD;
    if (buf_.size() < total) return;

    ParsedFrame frame;
    frame.id = buf_[1];
    // The payload is bytes 3 to 2 + length, and the checksum byte sits at total - 1.
    frame.payload.assign(buf_.begin() + 3, buf_.begin() + signed_size(3 + length));
    frame.raw.assign(buf_.begin(), buf_.begin() + signed_size(total));
    frame.offset = consumed_;
    const bool good = checksum(frame.id, frame.payload) == buf_[total - 1];
    frame.kind = good ? ParsedFrame::Kind::Good : ParsedFrame::Kind::BadChecksum;
    out.push_back(std::move(frame));
    // A bad frame may have swallowed the start of a good one: resume right
    // after its header instead of after its claimed end.
    drop_front(good ? total : 1);
  }
}

void FrameParser::drop_front(std::size_t n) {
  buf_.erase(buf_.begin(), buf_.begin() + signed_size(n));
  consumed_ += n;
}

}  // namespace quenvaro::sim
