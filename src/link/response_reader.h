#pragma once

#include <chrono>
#include <functional>
#include <vector>

#include "link/serial_port.h"

namespace quenvaro {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// The read step of the worker loop, on its own so that it can be tested and
// fuzzed over any SerialPort and clock. The caller holds the port lock.
//
// Takes every byte already waiting and returns the complete response frames
// among them, in order: each RESP_HEADER with the 3 bytes behind it. Bytes
// ahead of a header are dropped. A header whose 3 bytes are not all there
// yet waits for them at most 100 ms; if they do not come, the header and
// what came behind it are dropped. Returns nothing when no byte is waiting.
// SerialError from the port propagates.
std::vector<Bytes> read_responses(SerialPort& port,
                                  const Clock& now = std::chrono::steady_clock::now);

}  // namespace quenvaro
