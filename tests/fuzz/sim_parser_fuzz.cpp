// Fuzz target for the simulated board's input side. The first byte picks a
// mode:
//   arbitrary  - any bytes in any chunks: no crash; every frame reported
//                stands in the stream at its offset, in order, and each is
//                answered at once with exactly one response;
//   structured - noise without 0xAA around well-formed frames: exactly those
//                frames are reported, good, in order, and each is answered.
#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"

#include "sim/simulator.h"

namespace quenvaro::sim {
namespace {

using testing::FuzzInput;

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
  const std::size_t chunk = in.next() % 7 + 1;
  const Stream stream = structured ? structured_stream(in) : arbitrary_stream(in);

  // One moment for the whole stream: no move finishes and no frame goes
  // stale, so every response is the immediate answer to a frame.
  const Simulator::TimePoint now{};
  Simulator sim(1, now);
  std::vector<ParsedFrame> frames;
  std::size_t responses = 0;
  sim.on_frame([&frames](const ParsedFrame& f) { frames.push_back(f); });
  sim.on_response([&responses](const SentResponse&) { ++responses; });
  for (std::size_t at = 0; at < stream.bytes.size(); at += chunk) {
    const std::size_t n = std::min(chunk, stream.bytes.size() - at);
    sim.receive(ByteView(stream.bytes).subspan(at, n), now);
  }

  std::size_t next_offset = 0;
  for (const ParsedFrame& f : frames) {
    if (f.offset < next_offset || f.offset + f.raw.size() > stream.bytes.size() ||
        !std::equal(f.raw.begin(), f.raw.end(),
                    stream.bytes.begin() + static_cast<long>(f.offset))) {
      violated("frame stands in the stream at its offset, in order", stream);
    }
    if (f.kind == ParsedFrame::Kind::Good) next_offset = f.offset + f.raw.size();
    if (f.kind == ParsedFrame::Kind::BadChecksum) next_offset = f.offset + 1;
  }
  if (responses != frames.size()) violated("one response per frame", stream);
  if (structured) {
    std::vector<Bytes> got;
    for (const ParsedFrame& f : frames) {
      if (f.kind != ParsedFrame::Kind::Good) violated("well-formed frames are good", stream);
      got.push_back(f.raw);
    }
    if (got != stream.frames) violated("every frame reported, in order", stream);
  }
  return 0;
}
