// A serial port on another machine, reached over TCP: raw (socket://), or
// telnet with RFC 2217 line control (rfc2217://), as ser2net serves them.
// Behaves as the POSIX port does towards the worker: poll_fd() is the
// socket, read() honours the read timeout, write() the write timeout, and
// the peer closing the connection is a hang-up (bytes_waiting() or read()
// throws once what came before it has been read: LinkErrc::PeerClosed for a
// clean close, ECONNRESET for a reset). The rest of a response frame may
// take the whole response timeout (frame_rest()): one TCP retransmission
// takes 200 ms, a serial line's 100 ms would call it lost.
//
// Threads: as SerialPort. Bytes that came with telnet commands are kept in
// the port until read; poll_fd() does not show those, so a caller reads
// everything bytes_waiting() reports (the worker's read step does) before it
// sleeps on poll_fd() again. read() never takes more from the socket than
// it returns, so it leaves nothing behind.
#pragma once

#include <optional>

#include "link/network_address.h"
#include "link/port_descriptor.h"
#include "link/rfc2217.h"
#include "link/serial_port.h"
#include "link/telnet_codec.h"

namespace quenvaro {

class NetworkSerialPort final : public SerialPort {
 public:
  // Connects (at most 3 s, see connect_tcp); for RFC 2217 then negotiates
  // the options and sets the line, waiting at most 1 s in all for the
  // server's answers; raw, waits for a refusal (twice the connect's time,
  // 50 ms to 1 s). Until the line is set at most MAX_PENDING bytes of data
  // are kept, however much the server sends. Every wait ends early when
  // settings.cancel_fd turns readable (ECANCELED). Throws SerialError naming
  // the port: the connect's failure, a server that is not RFC 2217 (EPROTO,
  // PortOperation::Negotiate) or refuses the line settings (EINVAL,
  // PortOperation::LineSettings), or a server that closed the connection
  // (PortOperation::Open, what it said in peer_text: EBUSY when it says the
  // device is in use, as ser2net does, else LinkErrc::PeerClosed). Settings
  // the server does not acknowledge in time are taken as applied.
  NetworkSerialPort(std::string name, const NetworkAddress& address, const PortSettings& settings);
  ~NetworkSerialPort() override;
  NetworkSerialPort(const NetworkSerialPort&) = delete;
  NetworkSerialPort& operator=(const NetworkSerialPort&) = delete;

  std::size_t bytes_waiting() override;
  Bytes read(std::size_t max) override;
  void write(ByteView bytes) override;
  void close() override;
  int poll_fd() const override { return fd_.get(); }
  bool is_open() const override { return fd_.get() >= 0; }
  const std::string& name() const override { return fd_.port(); }
  std::chrono::milliseconds frame_rest() const override;

  // What is kept of the data at most; bytes_waiting() reads no further.
  static constexpr std::size_t MAX_PENDING = std::size_t{64} * 1024;

 private:
  void negotiate();
  // One wait for the server while the port opens, and what came; false
  // once `deadline` has passed. Throws once the server closed.
  bool receive_opening(std::chrono::steady_clock::time_point deadline);
  // The open failed with `e`: when the server closed or reset the
  // connection, what it said before that as the failure.
  std::optional<SerialError> refusal_behind(const SerialError& e);
  [[noreturn]] void closed_by_peer(PortOperation operation) const;
  // Takes up to `max` bytes off the socket without waiting; false when none
  // were there. Sets eof_ at the end of the stream.
  bool receive(std::size_t max);
  void take(ByteView raw);
  // All of `bytes`, within the write timeout.
  void send_all(ByteView bytes);

  PortDescriptor fd_;  // its name is the port's
  PortSettings settings_;
  bool telnet_;
  Bytes pending_;  // data received, not yet read
  bool eof_ = false;
  telnet::Codec codec_;
  rfc2217::TelnetOptions options_;
  rfc2217::LineSettings line_;
};

}  // namespace quenvaro
