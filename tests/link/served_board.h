// The simulated board (hand_sim --headless, recording what it receives and
// sends) served by a real ser2net in both modes, and a worker's events
// collected against those records.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "link/serial_worker.h"
#include "support/ser2net_process.h"
#include "support/sim_process.h"

namespace quenvaro::testing {

class ServedBoard {
 public:
  // Throws std::runtime_error when the simulator or ser2net does not start
  // (ser2net not installed: scripts/setup installs it).
  ServedBoard();

  Ser2netProcess& ser2net() { return *ser2net_; }
  // A new ser2net on the ports of the last one, after that one was killed:
  // the far side back after a crash.
  void restart_ser2net();
  std::vector<std::string> received() const { return read_lines(received_); }
  std::vector<std::string> sent() const { return read_lines(sent_); }

 private:
  TempDir dir_;
  std::filesystem::path received_;
  std::filesystem::path sent_;
  std::string device_;  // the simulator's pty, which ser2net serves
  std::optional<SimProcess> sim_;
  std::optional<Ser2netProcess> ser2net_;
};

// The two ways ser2net serves the board, for tests run in both.
enum class Ser2netMode { Raw, Rfc2217 };
std::string url_of(const Ser2netProcess& ser2net, Ser2netMode mode);
std::string mode_name(Ser2netMode mode);  // "Raw", "Rfc2217": for test names

// Every kind of frame the console sends, 0xFF as an id and as a checksum
// included: stop is AA FF 00 FF, and the second direct frame's checksum is
// 0xFF.
std::vector<Command> every_frame_kind();

// A worker's TX and RX events, as hex; any other event is kept as its text.
struct Traffic {
  std::vector<std::string> tx;
  std::vector<std::string> rx;
  std::vector<std::string> other;
};

// The worker's next event, waiting for it at most `timeout`.
std::optional<LinkEvent> next_event(SerialWorker& worker, std::chrono::milliseconds timeout);

// Collects events until the board has received `frames` frames and every
// response it sent has come back as an event, with nothing new for 1.5 s
// (a gesture's 完成 comes later), or until `deadline`.
Traffic collect_until_settled(SerialWorker& worker, const ServedBoard& board, std::size_t frames,
                              std::chrono::steady_clock::time_point deadline);

}  // namespace quenvaro::testing
