// Command-line options of hand_sim.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sim/response_faults.h"

namespace quenvaro::sim {

struct SimOptions {
  bool headless = false;
  bool help = false;
  bool verbose = false;
  std::uint32_t seed = 1;
  FaultSettings faults;
  std::string record;       // frames received; empty: no record
  std::string record_sent;  // responses put on the line; empty: no record
};

// Parses the arguments after the program name. Throws std::invalid_argument
// naming the offending argument.
SimOptions parse_options(std::span<const std::string_view> args);

// The --help text.
std::string usage();

}  // namespace quenvaro::sim
