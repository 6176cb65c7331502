// The board's end of a pseudo-terminal pair, in raw mode: what a published
// port (published_port.h) leads to, held by the simulator and the bridge.
//
// The slave side (/dev/pts/N) is what the console opens as its serial port.
// We hold the slave open ourselves so that the master never sees a hang-up
// while no console is connected. The slave lives as long as the master, and
// with it the exclusive mode (TIOCEXCL) a console set: a console that ended
// without clearing it (SIGKILL, an immediate exit) would leave the port
// busy to everyone but root, so we watch the slave's closes and clear it
// after the last one (clear_exclusive_after_close). Failures throw
// std::runtime_error carrying the system's reason. Not thread-safe.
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
  // Readable (POLLIN) after a descriptor on the slave was closed.
  int closes_fd() const { return closes_; }
  const std::string& slave_path() const { return slave_path_; }

  // At most one chunk of what is waiting to be read, so that a flood is
  // taken in bounded pieces with answers between them; empty when nothing
  // is waiting. Valid until the next call. Never blocks.
  std::span<const std::uint8_t> read_chunk();
  // Writes what the line takes now and returns how many bytes that was
  // (0 when the console's side is full). Never blocks.
  std::size_t write_some(std::span<const std::uint8_t> bytes);
  // After a close on the slave (closes_fd() readable), clears its exclusive
  // mode once no other process holds the slave open, as far as /proc shows
  // (this user's processes; all of them for root). Call when closes_fd() is
  // readable, or on every pass. Does nothing when no close came. Never
  // blocks; scans /proc only after a close.
  void clear_exclusive_after_close();

 private:
  static constexpr std::size_t CHUNK = 4096;

  int master_ = -1;
  int slave_keepalive_ = -1;
  int closes_ = -1;  // inotify on the slave's closes
  std::string slave_path_;
  std::array<std::uint8_t, CHUNK> chunk_{};
};

}  // namespace quenvaro::ports
