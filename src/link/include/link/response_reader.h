#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "link/serial_port.h"

namespace quenvaro {

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// The read step of the worker loop, on its own so that it can be tested and
// fuzzed over any SerialPort and clock. The caller holds the port lock.
//
// Takes every byte already waiting and returns the response frames among
// them, in order: each RESP_HEADER with the 3 bytes behind it. Bytes ahead
// of a header are dropped. A header whose 3 bytes are not all there yet
// waits for them until the port's frame_rest() after it was read (100 ms on
// a serial line, 500 ms on a network port, where one TCP retransmission
// takes 200 ms), and takes what is waiting by then too, since the thread
// may not have run meanwhile; if they do not come, the bytes up to the next
// header among what came are dropped, and that header gets its own wait.
//
// A frame that fails its check (response_valid) is returned as it is,
// unless a header among its 3 bytes starts 4 bytes that pass it (a stray
// 0xBB ahead of a response, or a response that lost a byte): then that
// frame is returned and the bytes ahead of it are dropped as noise. When
// no inner frame passes but one is all there, the bytes ahead of it are
// noise all the same and that frame is judged on its own (a stray 0xBB
// ahead of a damaged response reports the response's own bytes).
// Returns nothing when no byte is waiting. Takes at most `limit` of the
// bytes waiting (and the rest of a frame they end inside), so the caller
// bounds what one step brings; the others wait in the port. SerialError
// from the port propagates.
std::vector<Bytes> read_responses(SerialPort& port,
                                  const Clock& now = std::chrono::steady_clock::now,
                                  std::size_t limit = SIZE_MAX);

}  // namespace quenvaro
