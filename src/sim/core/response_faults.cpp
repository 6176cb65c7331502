#include "sim/core/response_faults.h"

#include <algorithm>

namespace quenvaro::sim {

bool FaultScheduler::chance(double p) {
  // mt19937's output is fixed by the standard; the distributions are not.
  const double draw = static_cast<double>(rng_()) / 4294967296.0;
  return draw < p;
}

Bytes FaultScheduler::noise_bytes() {
  const std::uint32_t count = 1 + below(4);
  Bytes noise;
  for (std::uint32_t i = 0; i < count; ++i) {
    // One draw a byte: a stray header one time in four where it may stand
    // (see response_faults.h), any other byte alike otherwise.
    const auto draw = static_cast<std::uint32_t>(rng_());
    const bool header_may_stand = count - i <= RESPONSE_SIZE - 1;
    if (header_may_stand && draw % 4 == 0) {
      noise.push_back(RESP_HEADER);
      continue;
    }
    auto b = static_cast<std::uint8_t>((draw / 4) % 255);
    if (b >= RESP_HEADER) ++b;
    noise.push_back(b);
  }
  return noise;
}

void FaultScheduler::no_response_in_noise(Bytes& noise, const Bytes& body) {
  Bytes line = noise;
  line.insert(line.end(), body.begin(), body.end());
  // From the back, so that a byte changed here is final for every frame
  // that starts before it.
  for (std::size_t i = noise.size(); i-- > 0;) {
    if (line[i] != RESP_HEADER) continue;
    if (response_valid(ByteView(line).subspan(i, RESPONSE_SIZE))) {
      noise[i] = line[i] = static_cast<std::uint8_t>(RESP_HEADER ^ 1);
    }
  }
}

std::uint8_t FaultScheduler::wrong_check(std::uint8_t check) {
  // Never a header: a reader could take it for the start of the next frame.
  std::uint8_t wrong = check;
  while (wrong == check || wrong == RESP_HEADER) {
    wrong = static_cast<std::uint8_t>(check ^ (1 + below(255)));
  }
  return wrong;
}

Delivery FaultScheduler::plan(const Bytes& response, const FaultSettings& settings) {
  Delivery out;
  FaultsApplied& f = out.applied;
  f.drop = chance(settings.drop);
  f.noise = chance(settings.noise);
  f.corrupt = chance(settings.corrupt);
  f.split = chance(settings.split) && response.size() > 1;
  f.delay = chance(settings.delay);
  if (f.drop) {
    out.applied = FaultsApplied{.drop = true};
    return out;
  }

  Bytes first = f.noise ? noise_bytes() : Bytes{};
  Bytes body = response;
  if (f.corrupt) body.back() = wrong_check(body.back());
  out.on_line = body;
  if (f.noise) no_response_in_noise(first, body);

  const std::chrono::milliseconds start =
      f.delay ? settings.delay_by : std::chrono::milliseconds(0);
  const std::size_t cut =
      f.split ? 1 + below(static_cast<std::uint32_t>(body.size() - 1)) : body.size();
  const auto cut_at = body.begin() + static_cast<std::ptrdiff_t>(cut);
  first.insert(first.end(), body.begin(), cut_at);
  out.pieces.push_back({start, std::move(first)});
  if (f.split) out.pieces.push_back({start + settings.split_gap, Bytes(cut_at, body.end())});
  return out;
}

void Outbox::push(TimePoint due, Bytes bytes) {
  if (!queue_.empty()) due = std::max(due, queue_.back().due);
  queue_.push_back({due, std::move(bytes)});
}

Bytes Outbox::take_due(TimePoint now) {
  Bytes out;
  while (!queue_.empty() && queue_.front().due <= now) {
    out.insert(out.end(), queue_.front().bytes.begin(), queue_.front().bytes.end());
    queue_.pop_front();
  }
  return out;
}

}  // namespace quenvaro::sim
