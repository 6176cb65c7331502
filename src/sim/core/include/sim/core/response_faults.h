// Line faults applied to the controller's responses, and the queue of timed
// writes that puts them on the line.
//
// Each response draws five chances in a fixed order (drop, noise, corrupt,
// split, delay), whatever the settings, so one seed gives one sequence of
// faults for any mix of settings. Plain C++, not thread-safe.
//
// Noise may hold stray response headers (RESP_HEADER), but only within the
// 3 bytes before the response's own header, so that the 4 bytes from a
// stray one always run into the real response, and never so that they pass
// the response check; a damaged check byte is never a header either. So a
// reader that, when 4 bytes from a header fail the check, looks again from
// the next header among them (and otherwise shows them as a damaged frame)
// loses no response and shows no extra one, while a reader that takes every
// header's 4 bytes as a frame loses the response behind a stray one.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <vector>

#include "protocol/protocol.h"

namespace quenvaro::sim {

struct FaultSettings {
  // Chance per response, 0 (never) to 1 (always).
  double noise = 0;    // 1 to 4 stray bytes ahead of the response (see below)
  double split = 0;    // sent in two pieces, split_gap apart
  double corrupt = 0;  // check byte altered (never to RESP_HEADER)
  double drop = 0;     // not sent at all
  double delay = 0;    // sent delay_by late
  std::chrono::milliseconds split_gap{40};
  std::chrono::milliseconds delay_by{300};
};

struct FaultsApplied {
  bool noise = false;
  bool split = false;
  bool corrupt = false;
  bool drop = false;
  bool delay = false;
};

struct Piece {
  std::chrono::milliseconds after{0};  // from the moment the response is due
  Bytes bytes;
};

struct Delivery {
  std::vector<Piece> pieces;  // empty when dropped
  FaultsApplied applied;
  Bytes on_line;  // the response as sent, without noise; empty when dropped
};

class FaultScheduler {
 public:
  explicit FaultScheduler(std::uint32_t seed) : rng_(seed) {}
  Delivery plan(const Bytes& response, const FaultSettings& settings);

 private:
  bool chance(double p);
  Bytes noise_bytes();
  std::uint8_t wrong_check(std::uint8_t check);
  // Turns every stray header in `noise` whose 4 bytes, with `body` behind
  // the noise, would pass the response check into another byte.
  static void no_response_in_noise(Bytes& noise, const Bytes& body);
  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

  std::mt19937 rng_;
};

// Writes due at given times. A write never overtakes one queued before it,
// as on a real line: a late response holds back those behind it.
class Outbox {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  void push(TimePoint due, Bytes bytes);
  // All bytes whose time has come, in order; empty when none.
  Bytes take_due(TimePoint now);
  bool empty() const { return queue_.empty(); }

 private:
  struct Entry {
    TimePoint due;
    Bytes bytes;
  };
  std::deque<Entry> queue_;
};

}  // namespace quenvaro::sim
