// Command-line options of hand_sim.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/response_faults.h"

namespace quenvaro::sim {

struct SimOptions {
  bool headless = false;
  bool help = false;
  bool version = false;
  bool verbose = false;
  std::uint32_t seed = 1;
  FaultSettings faults;
  bool silent = false;  // 不应答 from the start
  // 断开 by itself this long after the first frame; nothing: only when asked.
  std::optional<std::chrono::milliseconds> hang_up_after;
  std::string record;       // frames received; empty: no record
  std::string record_sent;  // responses put on the line; empty: no record
};

// Parses the arguments after the program name, Qt's own options already
// taken out. Throws std::invalid_argument naming the offending option.
SimOptions parse_options(std::vector<std::string> args);

// The --help text.
std::string usage();

}  // namespace quenvaro::sim
