#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "link/serial_port.h"

namespace quenvaro {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// The read step of the worker loop, on its own so that it can be tested and
// fuzzed over any SerialPort and clock. The caller holds the port lock.
//
// If a byte is waiting and it is RESP_HEADER, collects the 3 bytes behind it
// for at most 100 ms and returns the whole 4-byte frame. Returns nothing when
// no byte is waiting, when the byte is not a header (that byte is consumed),
// or when the frame stays incomplete (the bytes collected are dropped).
// SerialError from the port propagates.
std::optional<Bytes> read_response(SerialPort& port,
                                   const Clock& now = std::chrono::steady_clock::now);

}  // namespace quenvaro
