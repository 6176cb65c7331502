// The board's end of a pseudo-terminal pair, in raw mode: what a published
// port (published_port.h) leads to, held by the simulator and the bridge.
//
// The slave side (/dev/pts/N) is what the console opens as its serial port.
// We hold the slave open ourselves so that the master never sees a hang-up
// while no console is connected. Failures throw std::runtime_error carrying
// the system's reason. Not thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace quenvaro::ports {

class PtyMaster {
 public:
  PtyMaster();
  ~PtyMaster();
  PtyMaster(const PtyMaster&) = delete;
  PtyMaster& operator=(const PtyMaster&) = delete;

  int fd() const { return master_; }  // non-blocking; poll it for input
  const std::string& slave_path() const { return slave_path_; }

  // At most one chunk of what is waiting to be read, so that a flood is
  // taken in bounded pieces with answers between them; empty when nothing
  // is waiting. Valid until the next call. Never blocks.
  std::span<const std::uint8_t> read_chunk();
  // Writes what the line takes now and returns how many bytes that was
  // (0 when the console's side is full). Never blocks.
  std::size_t write_some(std::span<const std::uint8_t> bytes);

 private:
  static constexpr std::size_t CHUNK = 4096;

  int master_ = -1;
  int slave_keepalive_ = -1;
  std::string slave_path_;
  std::array<std::uint8_t, CHUNK> chunk_{};
};

}  // namespace quenvaro::ports
