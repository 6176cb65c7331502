// hand_sim --headless as a child process, with its own XDG_RUNTIME_DIR and
// its stdout on a pipe, for tests and benchmarks that need the real board
// simulator. The process (and its group) is killed if still running at
// destruction.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"  // what these tests run the process in

namespace quenvaro::testing {

// Reads from fd until `count` bytes or the deadline.
Bytes read_for(int fd, std::size_t count, std::chrono::milliseconds timeout);

class SimProcess {
 public:
  // Throws std::runtime_error when it cannot be started.
  SimProcess(const std::string& binary, const std::filesystem::path& runtime_dir,
             std::vector<std::string> args);

  // The first line of stdout (the published port), or empty when none comes
  // in time.
  std::string first_line(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Signals the process and waits for it: its exit code, or nothing if it
  // did not exit normally in time.
  std::optional<int> stop(int sig, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // A signal that does not stop it (SIGUSR1, SIGUSR2); false once reaped.
  bool signal(int sig) const { return process_.signal(sig); }
  pid_t pid() const { return process_.pid(); }

 private:
  Subprocess process_;
};

// The lines of a text file, as far as it has been written.
std::vector<std::string> read_lines(const std::filesystem::path& file);

}  // namespace quenvaro::testing
