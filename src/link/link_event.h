#pragma once

#include <cstdint>
#include <string>

#include "protocol/protocol.h"

namespace quenvaro {

// What the worker thread tells the window; the only way it reports anything.
struct LinkEvent {
  enum class Kind {
    TX,     // a command frame was written; bytes: the whole frame
    RX,     // a response frame was received; bytes: all 4 bytes, header included
    ERROR,  // a write failed; bytes: the message (UTF-8), naming the port
  };

  Kind kind;
  Bytes bytes;
  // Which connect() of the worker produced the event (1 for the first), so
  // that a failure of an earlier connection is not taken for the current one.
  std::uint64_t connection = 0;

  std::string text() const { return {bytes.begin(), bytes.end()}; }
};

// One queued command: id and payload; the frame is built just before writing.
struct Command {
  std::uint8_t id;
  Bytes payload;
};

}  // namespace quenvaro
