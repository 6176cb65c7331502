// hand_sim --headless as a child process, with its own XDG_RUNTIME_DIR and
// its stdout on a pipe, for tests and benchmarks that need the real board
// simulator. The process is killed if still running at destruction.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "protocol/protocol.h"
#include "support/temp_dir.h"  // what these tests run the process in

namespace quenvaro::testing {

// Reads from fd until `count` bytes or the deadline.
Bytes read_for(int fd, std::size_t count, std::chrono::milliseconds timeout);

class SimProcess {
 public:
  SimProcess(const std::string& binary, const std::filesystem::path& runtime_dir,
             std::vector<std::string> args);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  // The first line of stdout (the published port), or empty when none comes
  // in time.
  std::string first_line(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Signals the process and waits for it: its exit code, or nothing if it
  // did not exit normally in time.
  std::optional<int> stop(int sig, std::chrono::milliseconds timeout = std::chrono::seconds(5));
  std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(5));
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
};

// The lines of a text file, as far as it has been written.
std::vector<std::string> read_lines(const std::filesystem::path& file);

}  // namespace quenvaro::testing
