// A busy operator at the console against the simulator with every line fault
// on: servo and finger sliders, gestures, sides, stop and repeat, a command
// every 10 ms. Shared by the soak test (what happened) and the soak
// benchmark (how long it took the GUI thread), so both drive the same run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sim_console.h"

namespace e2e {

// The simulator's faults for the run: noise, split, corrupted, dropped and
// delayed responses, from a fixed seed.
std::vector<std::string> soak_faults();

// Sends `commands` commands and lets the log catch up now and then, as
// between an operator's moves. The frames the console owes the line, in
// order, the connect's nop first; nothing when the log did not catch up at a
// pause within 60 s. Runs the event loop; the console must be connected.
std::optional<std::vector<std::string>> drive_busy_operator(SimConsole& link, int commands);

}  // namespace e2e
