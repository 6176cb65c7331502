#include "protocol/frame_parser.h"

#include <algorithm>

namespace quenvaro {

namespace {
constexpr std::size_t FRAME_OVERHEAD = 4;  // header, id, length, checksum
}  // namespace

void FrameParser::feed(ByteView bytes, const Sink& sink) {
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
  steps_ += bytes.size();
  scan(sink);
  compact();
}

void FrameParser::abandon_partial(const Sink& sink) {
  while (has_partial()) {
    ParsedFrame gone;
    gone.kind = ParsedFrame::Kind::Abandoned;
    gone.id = buf_.size() - start_ > 1 ? buf_[start_ + 1] : 0;
    gone.raw = ByteView(buf_).subspan(start_);
    gone.offset = consumed_ + start_;
    sink(gone);
    ++start_;
    scan(sink);
  }
  compact();
}

void FrameParser::scan(const Sink& sink) {
  const ByteView buf(buf_);
  while (start_ < buf.size()) {
    // Skip to the next header.
    const auto header =
        std::find(buf.begin() + static_cast<std::ptrdiff_t>(start_), buf.end(), FRAME_HEADER);
    const auto noise = static_cast<std::size_t>(header - buf.begin()) - start_;
    steps_ += noise;
    skipped_ += noise;
    start_ += noise;
    const std::size_t left = buf.size() - start_;
    if (left < 3) return;

    const std::size_t length = buf[start_ + 2];
    if (length > MAX_FRAME_PAYLOAD) {
      ++skipped_;
      ++start_;
      continue;
    }
    const std::size_t total = length + FRAME_OVERHEAD;
    if (left < total) return;

    ParsedFrame frame;
    frame.id = buf[start_ + 1];
    frame.raw = buf.subspan(start_, total);
    frame.payload = frame.raw.subspan(3, length);
    frame.offset = consumed_ + start_;
    steps_ += total;
    const bool good = checksum(frame.id, frame.payload) == frame.raw.back();
    frame.kind = good ? ParsedFrame::Kind::Good : ParsedFrame::Kind::BadChecksum;
    sink(frame);
    // A bad frame may have swallowed the start of a good one: resume right
    // after its header instead of after its claimed end.
    start_ += good ? total : 1;
  }
}

// Drops what has been scanned; what stays is less than one frame.
void FrameParser::compact() {
  if (start_ == 0) return;
  buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(start_));
  steps_ += buf_.size();
  consumed_ += start_;
  start_ = 0;
}

}  // namespace quenvaro
