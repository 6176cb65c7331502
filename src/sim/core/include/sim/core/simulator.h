// The simulated controller as seen from the line: bytes in, timed bytes out.
//
// Ties the frame parser, the board and the response faults together. Every
// complete frame gets one response at once; a finished move gets a second
// one, STATUS_DONE (完成), from the advance() that sees it end. The caller supplies
// the time to every call, so a run is reproducible from its inputs and seed.
// Plain C++, not thread-safe: one thread drives it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "protocol/frame_parser.h"
#include "sim/core/board.h"
#include "sim/core/response_faults.h"

namespace quenvaro::sim {

struct SimStats {
  std::uint64_t frames_received = 0;  // complete frames with a good checksum
  std::uint64_t bad_frames = 0;       // failed checksums and abandoned frames
  std::uint64_t responses_sent = 0;   // put on the line (faults aside from drop)
  std::uint64_t responses_dropped = 0;
};

struct SentResponse {
  Bytes response;  // as the board meant it, before any fault
  FaultsApplied faults;
  Bytes on_line;  // as it went on the line, without noise; empty when dropped
};

class Simulator {
 public:
  using Clock = std::chrono::steady_clock;
  using TimePoint = Clock::time_point;

  // A frame whose bytes stop coming for this long is given up (see
  // FrameParser::abandon_partial).
  static constexpr std::chrono::milliseconds PARTIAL_TIMEOUT{200};

  Simulator(std::uint32_t seed, TimePoint start);

  void set_faults(const FaultSettings& settings) { faults_ = settings; }

  // Called for every frame the parser reports, before it is answered; the
  // frame's bytes are valid only during the call.
  void on_frame(std::function<void(const ParsedFrame&)> observer) {
    frame_observer_ = std::move(observer);
  }
  // Called for every response the board gives, after its faults are drawn.
  void on_response(std::function<void(const SentResponse&)> observer) {
    response_observer_ = std::move(observer);
  }

  // Bytes read from the line at `now`; the hand is advanced to `now` first.
  void receive(ByteView bytes, TimePoint now);
  // Moves the hand to `now`, answers finished moves, gives up stale frames.
  void advance(TimePoint now);
  // Bytes due on the line by `now`, in order.
  Bytes take_output(TimePoint now) { return outbox_.take_due(now); }

  const Board& board() const { return board_; }
  const SimStats& stats() const { return stats_; }
  std::size_t skipped_bytes() const { return parser_.skipped_bytes(); }
  const FrameParser& parser() const { return parser_; }

 private:
  void handle(const ParsedFrame& frame, TimePoint now);
  void respond(std::uint8_t id, std::uint8_t status, TimePoint now);

  FrameParser parser_;
  Board board_;
  FaultScheduler scheduler_;
  FaultSettings faults_;
  Outbox outbox_;
  SimStats stats_;
  TimePoint clock_;
  TimePoint last_byte_;
  std::function<void(const ParsedFrame&)> frame_observer_;
  std::function<void(const SentResponse&)> response_observer_;
};

}  // namespace quenvaro::sim
