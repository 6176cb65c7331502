// Fuzz target for the simulated board's input side. The first byte picks a
// mode, the next two the size of the chunks the stream is fed in (1 byte up
// to the whole stream):
//   arbitrary  - any bytes: no crash; every frame reported stands in the
//                stream at its offset, in order, and each complete one is
//                answered at once with exactly one response; once the line
//                goes quiet nothing stays pending;
//   structured - noise without 0xAA around well-formed frames: exactly those
//                frames are reported, good, in order, and each is answered.
// In both, the parser's work stays within a constant per byte fed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"

#include "sim/core/simulator.h"

namespace quenvaro::sim {
namespace {

using testing::FuzzInput;

// Looking at each byte, checking each frame that starts at it (at most
// MAX_FRAME_PAYLOAD + 4 bytes) and moving the unfinished frame along once per
// chunk: work that grows faster than the input, as resynchronising by
// erasing from the front would, breaks this.
constexpr std::uint64_t STEPS_PER_BYTE = 2 * (MAX_FRAME_PAYLOAD + 4) + 2;

// A reported frame with its bytes copied out of the parser.
struct Seen {
  ParsedFrame::Kind kind;
  std::size_t offset;
  Bytes raw;
};

struct Stream {
  Bytes bytes;
  std::vector<Bytes> frames;  // structured mode only
};

Stream arbitrary_stream(FuzzInput& in) {
  Stream s;
  while (!in.empty()) s.bytes.push_back(in.next());
  return s;
}

Stream structured_stream(FuzzInput& in) {
  Stream s;
  while (!in.empty()) {
    if (in.next() % 2 == 0) {
      for (int n = in.next() % 4 + 1; n > 0; --n) {
        const std::uint8_t b = in.next();
        s.bytes.push_back(b == FRAME_HEADER ? 0x00 : b);
      }
      continue;
    }
    Bytes payload(in.next() % 10);
    for (std::uint8_t& b : payload) b = in.next();
    const Bytes frame = build_frame(in.next(), payload);
    s.bytes.insert(s.bytes.end(), frame.begin(), frame.end());
    s.frames.push_back(frame);
  }
  return s;
}

[[noreturn]] void violated(const char* property, const Stream& s) {
  std::fprintf(stderr, "property violated: %s\nstream: %s\n", property, hex_bytes(s.bytes).c_str());
  std::abort();
}

}  // namespace
}  // namespace quenvaro::sim

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quenvaro;
  using namespace quenvaro::sim;
  FuzzInput in(data, size);
  const bool structured = in.next() % 2 == 1;
  const std::size_t chunk_choice = std::size_t{in.next()} << 8 | in.next();
  const Stream stream = structured ? structured_stream(in) : arbitrary_stream(in);
  const std::size_t chunk =
      std::min(chunk_choice + 1, std::max<std::size_t>(stream.bytes.size(), 1));

  // One moment for the whole stream: no move finishes and no frame goes
  // stale, so every response is the immediate answer to a frame.
  const Simulator::TimePoint now{};
  Simulator sim(1, now);
  std::vector<Seen> frames;
  std::size_t responses = 0;
  sim.on_frame([&frames](const ParsedFrame& f) {
    frames.push_back({f.kind, f.offset, Bytes(f.raw.begin(), f.raw.end())});
  });
  sim.on_response([&responses](const SentResponse&) { ++responses; });
  for (std::size_t at = 0; at < stream.bytes.size(); at += chunk) {
    const std::size_t n = std::min(chunk, stream.bytes.size() - at);
    sim.receive(ByteView(stream.bytes).subspan(at, n), now);
  }
  if (responses != frames.size()) violated("one response per frame", stream);
  // The line goes quiet: whatever is still pending is given up.
  sim.advance(now + Simulator::PARTIAL_TIMEOUT);
  if (sim.parser().has_partial()) violated("nothing pending once the line is quiet", stream);
  if (sim.parser().steps() > STEPS_PER_BYTE * (stream.bytes.size() + 1)) {
    violated("work grows at most linearly with the input", stream);
  }

  std::size_t next_offset = 0;
  for (const Seen& f : frames) {
    if (f.offset < next_offset || f.offset + f.raw.size() > stream.bytes.size() ||
        !std::equal(f.raw.begin(), f.raw.end(),
                    stream.bytes.begin() + static_cast<long>(f.offset))) {
      violated("frame stands in the stream at its offset, in order", stream);
    }
    next_offset = f.kind == ParsedFrame::Kind::Good ? f.offset + f.raw.size() : f.offset + 1;
  }
  if (structured) {
    std::vector<Bytes> got;
    for (const Seen& f : frames) {
      if (f.kind != ParsedFrame::Kind::Good) violated("well-formed frames are good", stream);
      got.push_back(f.raw);
    }
    if (got != stream.frames) violated("every frame reported, in order", stream);
  }
  return 0;
}
