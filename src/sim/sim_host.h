// One running simulated board: the pty, its published link, the simulator
// and the optional record file. Both the window and the headless loop drive
// it from a single thread: pump_input() when the pty is readable, tick()
// every few milliseconds.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "sim/options.h"
#include "sim/pty_master.h"
#include "sim/published_port.h"
#include "sim/simulator.h"

namespace quenvaro::sim {

class SimHost {
 public:
  using TimePoint = Simulator::TimePoint;

  // Opens the pty, publishes it as hand-sim-<pid> and opens the record file.
  // Throws std::runtime_error with the reason when any of it fails.
  explicit SimHost(const SimOptions& options);
  ~SimHost();
  SimHost(const SimHost&) = delete;
  SimHost& operator=(const SimHost&) = delete;

  int fd() const { return pty_.fd(); }
  const std::string& slave_path() const { return pty_.slave_path(); }
  std::string published_path() const { return published_->path().string(); }

  // Reads whatever the console has written and answers it.
  void pump_input(TimePoint now);
  // Moves the hand on and writes the responses that are due.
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

  PtyMaster pty_;
  std::optional<PublishedPort> published_;
  Simulator sim_;
  std::FILE* record_ = nullptr;
  std::FILE* record_sent_ = nullptr;
  bool verbose_ = false;
  Bytes unsent_;  // due but not yet taken by the line
  std::optional<ParsedFrame> last_frame_;
  std::optional<SentResponse> last_response_;
};

// "+noise +split", ...: the faults a response met, for logs and labels;
// empty when it met none.
std::string describe(const FaultsApplied& faults);

}  // namespace quenvaro::sim
