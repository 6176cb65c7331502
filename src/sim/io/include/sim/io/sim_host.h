// One running simulated board: the pty, its published link, the simulator
// and the optional record file. Both the window and the headless loop drive
// it from a single thread: pump_input() when the pty is readable, tick()
// every few milliseconds. Two board faults sit here, on the line itself:
// 不应答 (silent) and 断开 (hung up).
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "ports/pty_master.h"
#include "ports/published_port.h"
#include "sim/core/simulator.h"
#include "sim/io/frame_record.h"
#include "sim/io/options.h"

namespace quenvaro::sim {

class SimHost {
 public:
  using TimePoint = Simulator::TimePoint;

  // Opens the pty, publishes it as hand-sim-<pid>, removes the links of dead
  // boards beside it and opens the record file.
  // Throws std::runtime_error with the reason when any of it fails.
  explicit SimHost(const SimOptions& options);
  ~SimHost();
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  // The pty to poll; -1 while hung up.
  int fd() const { return pty_ ? pty_->fd() : -1; }
  // Both empty while hung up.
  std::string slave_path() const { return pty_ ? pty_->slave_path() : std::string(); }
  std::string published_path() const { return published_ ? published_->path().string() : ""; }

  // 不应答: what the console writes is read and thrown away, and nothing is
  // sent, not even responses already due: a wrong port or a dead board.
  void set_silent(bool on) { silent_ = on; }
  bool silent() const { return silent_; }
  // 断开: closes the pty (the console's side hangs up) and withdraws the
  // published link. Switched back, a fresh pty is published under the same
  // name. Throws std::runtime_error when the fresh one cannot be made.
  void set_hung_up(bool on);
  bool hung_up() const { return !pty_; }

  // Reads one chunk of what the console has written and answers it; call
  // again while the pty stays readable.
  void pump_input(TimePoint now);
  // Moves the hand on and writes the responses that are due; clears the
  // exclusive mode a console that ended left on the pty.
  void tick(TimePoint now);

  Simulator& simulator() { return sim_; }
  const Simulator& simulator() const { return sim_; }
  const std::optional<ParsedFrame>& last_frame() const { return last_frame_; }
  const std::optional<SentResponse>& last_response() const { return last_response_; }

 private:
  void record(const ParsedFrame& frame);
  void record_sent(const SentResponse& sent);
  void log_response(const SentResponse& sent) const;
  void flush_output();
  void open_line();

  std::optional<ports::PtyMaster> pty_;
  std::optional<ports::PublishedPort> published_;
  Simulator sim_;
  FrameRecord record_;
  std::FILE* record_sent_ = nullptr;
  bool verbose_ = false;
  bool silent_ = false;
  std::optional<std::chrono::milliseconds> hang_up_after_;  // from the first frame
  std::optional<TimePoint> hang_up_at_;
  Bytes unsent_;                           // due but not yet taken by the line
  std::optional<ParsedFrame> last_frame_;  // its bytes are in last_frame_raw_
  Bytes last_frame_raw_;
  std::optional<SentResponse> last_response_;
};

// "+noise +split", ...: the faults a response met, for logs and labels;
// empty when it met none.
std::string describe(const FaultsApplied& faults);

}  // namespace quenvaro::sim
