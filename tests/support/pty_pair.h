// A pseudo-terminal pair standing in for a serial cable: the code under test
// opens slave_path() like a serial device, the test plays the board on the
// master side.
#pragma once

#include <chrono>
#include <string>

#include "protocol/protocol.h"

namespace quenvaro::testing {

class PtyPair {
 public:
  PtyPair();  // raw mode on both ends; throws std::runtime_error
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  const std::string& slave_path() const { return slave_path_; }
  int master_fd() const { return master_; }

  void write(ByteView bytes);
  // Reads until `count` bytes have arrived or `timeout` has passed.
  Bytes read(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(3));
  // Whatever arrives within `quiet` (used to assert that nothing was sent).
  Bytes drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(200));
  // The board goes away: the slave side then sees hang-ups and write errors.
  void close_master();

 private:
  int master_ = -1;
  int slave_keepalive_ = -1;  // keeps the slave usable before the code under test opens it
  std::string slave_path_;
};

}  // namespace quenvaro::testing
