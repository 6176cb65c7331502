/*
 * Drives the simulated board from incoming bytes and the passing time. receive() first advances
 * the clock, then feeds the bytes to the parser, whose frames go through handle() to the board and
 * back out through respond(). advance() steps the board by the elapsed time, answers a finished
 * move with STATUS_DONE, and abandons a partial frame once no byte has come for PARTIAL_TIMEOUT.
 * respond() has the scheduler plan the response's faults and queues each planned piece in the
 * outbox at its due time.
 */
#include "sim/core/simulator.h"

namespace quenvaro::sim {

Simulator::Simulator(std::uint32_t seed, TimePoint start)
    : scheduler_(seed), clock_(start), last_byte_(start) {}

void Simulator::receive(ByteView bytes, TimePoint now) {
  // Advancing before last_byte_ is updated lets a stale partial frame be abandoned first, so a
  // late byte cannot revive it.
  advance(now);
  // Empty input still moves time on but leaves last_byte_ alone, so it cannot postpone the partial
  // timeout.
  if (bytes.empty()) return;
  last_byte_ = now;
  parser_.feed(bytes, [this, now](const ParsedFrame& frame) { handle(frame, now); });
}

void Simulator::advance(TimePoint now) {
  if (now > clock_) {
    // The cast truncates, and clock_ only grows by the truncated amount, so the leftover fraction
    // of a microsecond stays in now - clock_ for the next call.
    const auto dt = std::chrono::duration_cast<std::chrono::microseconds>(now - clock_);
    clock_ += dt;
    if (const auto done = board_.advance(dt)) respond(*done, STATUS_DONE, now);
  }
  if (parser_.has_partial() && now - last_byte_ >= PARTIAL_TIMEOUT) {
    parser_.abandon_partial([this, now](const ParsedFrame& frame) { handle(frame, now); });
  }
}

void Simulator::handle(const ParsedFrame& frame, TimePoint now) {
  if (frame_observer_) frame_observer_(frame);
  if (frame.kind == ParsedFrame::Kind::Abandoned) {
    ++stats_.bad_frames;  // never complete, so nothing to answer
    return;
  }
  if (frame.kind == ParsedFrame::Kind::BadChecksum) {
    ++stats_.bad_frames;
  } else {
    ++stats_.frames_received;
  }
  // A BadChecksum frame is still passed to the board and answered with whatever status the board
  // returns.
  respond(frame.id, board_.handle(frame), now);
}

void Simulator::respond(std::uint8_t id, std::uint8_t status, TimePoint now) {
  SentResponse sent{response_frame(id, status), {}, {}};
  Delivery delivery = scheduler_.plan(sent.response, faults_);
  sent.faults = delivery.applied;
  sent.on_line = delivery.on_line;
  // Every planned piece can be dropped; the observer still sees the response with its faults.
  if (delivery.pieces.empty()) {
    ++stats_.responses_dropped;
  } else {
    ++stats_.responses_sent;
  }
  for (Piece& piece : delivery.pieces) outbox_.push(now + piece.after, std::move(piece.bytes));
  if (response_observer_) response_observer_(sent);
}

}  // namespace quenvaro::sim
