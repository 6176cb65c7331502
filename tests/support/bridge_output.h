// What `hand_ctl bridge` prints: one "bridge: URL published as PATH" line
// per pseudo-terminal it publishes, read from its output as it runs.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "support/ctl_process.h"

namespace quenvaro::testing {

// How many times `part` occurs in `text`.
std::size_t count_of(const std::string& text, const std::string& part);

// The PATH of the bridge's `nth` publish (1 for the first), waiting for it
// up to `timeout`; empty when it does not come.
std::string published_path(const CtlProcess& bridge, std::size_t nth,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace quenvaro::testing
