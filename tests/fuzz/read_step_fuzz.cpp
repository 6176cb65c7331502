// Fuzz target for the read step. The input's first byte picks a mode:
//   arbitrary  - any bytes in chunks of any size (up to all of the input) at
//                any times: every delivered event is 4 bytes, starts with
//                0xBB and stands in the stream as a run of 4 bytes, in
//                stream order;
//   structured - noise of any bytes (0xBB and failing frames included) and
//                valid responses whose bytes all arrive within 100 ms of
//                their header: the delivered events that pass the check are
//                exactly those responses, in order. Not when the noise holds
//                a frame that passes the check itself (a 0xBB other than a
//                response's header starting 4 bytes that pass): no reader
//                can tell such a frame from a response.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "fuzz_input.h"

#include "link/response_reader.h"
#include "support/scripted_port.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using testing::FuzzInput;
using testing::ScriptedPort;

struct Script {
  std::vector<ScriptedPort::Arrival> arrivals;
  Bytes stream;
  std::vector<Bytes> responses;      // structured mode only
  std::vector<std::size_t> headers;  // where they start in the stream
};

void add(Script& script, std::chrono::milliseconds at, Bytes bytes) {
  script.stream.insert(script.stream.end(), bytes.begin(), bytes.end());
  script.arrivals.push_back({at, std::move(bytes)});
}

Script arbitrary_script(FuzzInput& in) {
  Script script;
  std::chrono::milliseconds at{0};
  while (!in.empty()) {
    at += std::chrono::milliseconds(in.next());
    // Mostly short pieces; now and then all the rest of the input at once.
    const std::uint8_t length = in.next();
    Bytes chunk(length >= 0xF0 ? in.remaining() : length % 16 + 1);
    for (std::uint8_t& b : chunk) b = in.next();
    add(script, at, std::move(chunk));
  }
  return script;
}

Script structured_script(FuzzInput& in) {
  Script script;
  std::chrono::milliseconds at{0};
  while (!in.empty()) {
    at += std::chrono::milliseconds(in.next() % 200);
    if (in.next() % 2 == 0) {
      Bytes noise(in.next() % 4 + 1);
      for (std::uint8_t& b : noise) b = in.next();
      add(script, at, std::move(noise));
      continue;
    }
    const Bytes response = response_frame(in.next(), in.next());
    const auto split = static_cast<std::ptrdiff_t>(in.next() % 4 + 1);
    const auto gap = std::chrono::milliseconds(in.next() % 90);  // within the 100 ms
    script.headers.push_back(script.stream.size());
    add(script, at, Bytes(response.begin(), response.begin() + split));
    if (split < 4) add(script, at + gap, Bytes(response.begin() + split, response.end()));
    at += gap;
    script.responses.push_back(response);
  }
  return script;
}

// A frame that passes the check starting anywhere but at a response's header.
bool noise_holds_a_frame(const Script& script) {
  const Bytes& s = script.stream;
  for (std::size_t i = 0; i + RESPONSE_SIZE <= s.size(); ++i) {
    if (s[i] != RESP_HEADER || !response_valid(ByteView(s).subspan(i, RESPONSE_SIZE))) continue;
    if (std::find(script.headers.begin(), script.headers.end(), i) == script.headers.end()) {
      return true;
    }
  }
  return false;
}

// The worker's read steps; it runs one whenever bytes come, modelled here as
// one every 10 ms (the pause between frames).
std::vector<Bytes> run_read_steps(ScriptedPort& port) {
  std::vector<Bytes> events;
  const Clock clock = [&port] { return port.now(); };
  while (!port.exhausted()) {
    std::vector<Bytes> frames = read_responses(port, clock);
    events.insert(events.end(), frames.begin(), frames.end());
    port.advance(10ms);
  }
  return events;
}

[[noreturn]] void violated(const char* property, const Script& script) {
  std::fprintf(stderr, "property violated: %s\nstream: %s\n", property,
               hex_bytes(script.stream).c_str());
  std::abort();
}

void check_shape(const std::vector<Bytes>& events, const Script& script) {
  std::size_t pos = 0;
  for (const Bytes& event : events) {
    if (event.size() != RESPONSE_SIZE || event[0] != RESP_HEADER) violated("event shape", script);
    bool found = false;
    for (; pos + RESPONSE_SIZE <= script.stream.size() && !found; ++pos) {
      found = std::equal(event.begin(), event.end(),
                         script.stream.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    if (!found) violated("event stands in the stream, in order", script);
    pos += RESPONSE_SIZE - 1;
  }
}

}  // namespace
}  // namespace quenvaro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quenvaro;
  FuzzInput in(data, size);
  const bool structured = in.next() % 2 == 1;
  const Script script = structured ? structured_script(in) : arbitrary_script(in);
  testing::ScriptedPort port(script.arrivals);
  const std::vector<Bytes> events = run_read_steps(port);
  check_shape(events, script);
  if (!structured || noise_holds_a_frame(script)) return 0;
  std::vector<Bytes> valid;
  std::copy_if(events.begin(), events.end(), std::back_inserter(valid),
               [](const Bytes& event) { return response_valid(event); });
  if (valid != script.responses) violated("every timely response delivered, none made up", script);
  return 0;
}
