#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "protocol/protocol.h"

namespace quenvaro {

// One queued command: id and payload; the frame is built just before writing.
struct Command {
  std::uint8_t id;
  Bytes payload;
  // Unsent commands this one replaced when it was queued (a stop).
  std::size_t replaced = 0;
};

// What the worker thread tells the window; the only way it reports anything.
struct LinkEvent {
  enum class Kind {
    TX,         // a command frame was written; bytes: the whole frame
    RX,         // a response frame was received; bytes: all 4 bytes, header included
    Error,      // a write failed; message: the port and the reason. The loop goes on.
    Lost,       // the port hung up or failed; message: the port and the reason.
                // The last event of its connection: the worker loop has ended.
    Discarded,  // count: unsent commands a stop replaced; posted just before its TX
  };

  Kind kind{};
  Bytes bytes{};
  // ERROR and LOST: the failure as the port's SerialError tells it (its
  // what(); in the operator's words for a port session::open_hand_port opened).
  std::string message{};
  std::size_t count = 0;  // DISCARDED
  // TX: the command the frame was built from, as it was queued, so that
  // nobody takes the frame apart again to learn what it set.
  Command command{};
  // Which connect() of the worker produced the event (1 for the first), so
  // that a failure of an earlier connection is not taken for the current one.
  std::uint64_t connection = 0;
  // When the worker wrote the frame, read the response or noticed the failure.
  std::chrono::steady_clock::time_point time{};
};

}  // namespace quenvaro
