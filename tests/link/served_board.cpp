/*
 * Starts the simulated board and a ser2net serving its pseudo-terminal, and compares a worker's
 * events with the simulator's records of what it received and sent. The constructor starts the
 * simulator with both record files in a temporary directory, resolves the port it publishes and
 * hands that device to ser2net. restart_ser2net reuses the old process's ports.
 * collect_until_settled polls the worker's queue and both records until they agree and stay
 * unchanged.
 */
#include "served_board.h"
#include "support/built_programs.h"

#include <stdexcept>
#include <thread>

namespace quenvaro::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// dir_ is declared before received_ and sent_, so the directory exists when their paths are built
// here.
ServedBoard::ServedBoard()
    : received_(dir_.path() / "received.txt"), sent_(dir_.path() / "sent.txt") {
  sim_.emplace(
      quenvaro::testing::hand_sim_path(), dir_.path(),
      std::vector<std::string>{"--record", received_.string(), "--record-sent", sent_.string()});
  const std::string published = sim_->first_line();
  // An empty first line means the simulator gave no path, so construction fails rather than
  // starting ser2net on nothing.
  if (published.empty()) throw std::runtime_error("hand_sim published no port");
  // ser2net opens the pseudo-terminal itself, not the published link to it.
  device_ = fs::read_symlink(published).string();
  ser2net_.emplace(dir_.path(), device_);
}

void ServedBoard::restart_ser2net() {
  // The ports are read before reset destroys the old process. The new one binds the same raw and
  // RFC 2217 ports, so URLs a test already holds still work.
  const int raw = ser2net_->raw_port();
  const int rfc2217 = ser2net_->rfc2217_port();
  ser2net_.reset();
  ser2net_.emplace(dir_.path(), device_, raw, rfc2217);
}

std::string url_of(const Ser2netProcess& ser2net, Ser2netMode mode) {
  return mode == Ser2netMode::Raw ? ser2net.raw_url() : ser2net.rfc2217_url();
}

std::string mode_name(Ser2netMode mode) { return mode == Ser2netMode::Raw ? "Raw" : "Rfc2217"; }

std::vector<Command> every_frame_kind() {
  std::vector<Command> commands = {{CMD.at("nop"), {}}};
  for (const CommandInfo& c : CMD) {
    if (c.kind == CommandKind::Gesture) commands.push_back({c.id, {}});
  }
  const Bytes straight(hand::SERVO_COUNT, 90);
  Bytes checksum_ff = straight;
  checksum_ff[6] = 3;
  checksum_ff[7] = 4;  // the angles XOR to 0x07
  // A side between the two direct frames, so the second does not replace
  // the first in the queue.
  commands.push_back({CMD.at("direct"), straight});
  commands.push_back({CMD.at("set_side"), {static_cast<std::uint8_t>(Side::Left)}});
  commands.push_back({CMD.at("direct"), checksum_ff});
  commands.push_back({CMD.at("set_side"), {static_cast<std::uint8_t>(Side::Right)}});
  commands.push_back({CMD.at("repeat"), {}});
  commands.push_back({CMD.at("stop"), {}});
  return commands;
}

std::optional<LinkEvent> next_event(SerialWorker& worker, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    if (std::optional<LinkEvent> e = worker.rx_queue.try_pop()) return e;
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(2ms);
  }
}

Traffic collect_until_settled(SerialWorker& worker, const ServedBoard& board, std::size_t frames,
                              Clock::time_point deadline) {
  Traffic traffic;
  // settled_at holds the response count at which everything last matched, or SIZE_MAX while
  // incomplete. Any change in that count, or falling out of completeness, restarts the quiet
  // timer.
  std::size_t settled_at = SIZE_MAX;
  auto quiet_since = Clock::now();
  while (Clock::now() < deadline) {
    while (std::optional<LinkEvent> e = worker.rx_queue.try_pop()) {
      if (e->kind == LinkEvent::Kind::TX) {
        traffic.tx.push_back(hex_bytes(e->bytes));
      } else if (e->kind == LinkEvent::Kind::RX) {
        traffic.rx.push_back(hex_bytes(e->bytes));
      } else {
        traffic.other.push_back(e->message);
      }
    }
    const std::size_t on_line = board.sent().size();
    // Complete means the board has received at least `frames` commands and there is one RX event
    // per response it sent. For example, 10,000 received and 9,990 sent with 9,990 RX events is
    // complete.
    const bool complete = board.received().size() >= frames && traffic.rx.size() == on_line;
    if (!complete || on_line != settled_at) {
      settled_at = complete ? on_line : SIZE_MAX;
      quiet_since = Clock::now();
    } else if (Clock::now() - quiet_since > 1500ms) {
      break;
    }
    std::this_thread::sleep_for(100ms);  // the records are read whole each time
  }
  // At the deadline, whatever was gathered is returned, and the caller's comparisons show what is
  // missing.
  return traffic;
}

}  // namespace quenvaro::testing
