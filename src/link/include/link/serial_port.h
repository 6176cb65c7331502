// What the link needs of a serial port, kept small so that an implementation
// for another platform can sit beside the POSIX one.
//
// Threads: a port is opened and closed on one thread and read and written on
// another, always under the caller's own lock; only is_open() may be asked
// concurrently with the other calls.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "link/serial_error.h"
#include "protocol/protocol.h"

namespace quenvaro {

struct PortSettings {
  int baud = 115200;
  std::chrono::milliseconds read_timeout{100};
  // A write that cannot complete within this time fails rather than hang the
  // worker (a board that stopped reading, a wedged adapter).
  std::chrono::milliseconds write_timeout{500};
  // A descriptor whose turning readable ends the open's own waits (a
  // network port's connect and negotiation): the open then throws
  // SerialError with ECANCELED. hand_ctl passes its signalfd; -1: none.
  int cancel_fd = -1;
};

// How long the rest of a response frame may take behind its header on a
// serial line, where a frame's bytes follow each other within microseconds.
inline constexpr std::chrono::milliseconds SERIAL_FRAME_REST{100};

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // Number of received bytes waiting to be read. Throws SerialError.
  virtual std::size_t bytes_waiting() = 0;
  // Up to max bytes: what is waiting, or what arrives within the read
  // timeout; may be empty. Throws SerialError.
  virtual Bytes read(std::size_t max) = 0;
  // All of the bytes, or SerialError. Partial writes are continued.
  virtual void write(ByteView bytes) = 0;
  // Idempotent; calls after close() throw SerialError (EBADF).
  virtual void close() = 0;
  // A descriptor that poll() shows readable while bytes are waiting and with
  // POLLHUP/POLLERR once the device hung up or failed (a read then fails
  // with the system's reason), so the worker can sleep on it; -1 when closed, or for a port that
  // has none. Safe to call from any thread at any time.
  virtual int poll_fd() const = 0;
  // Bytes the system lost on the way in since the last call (the UART or its
  // driver's buffer overran), as the port's counters tell; 0 for a port that
  // keeps none (a pseudo-terminal, a network port). Never throws.
  virtual std::size_t overruns() { return 0; }
  // Safe to call from any thread at any time.
  virtual bool is_open() const = 0;
  // How long the read step waits for the rest of a frame whose header came
  // (SERIAL_FRAME_REST unless the port says otherwise).
  virtual std::chrono::milliseconds frame_rest() const { return SERIAL_FRAME_REST; }
  virtual const std::string& name() const = 0;
};

}  // namespace quenvaro
