// hand_ctl as a child process for tests: its own XDG_RUNTIME_DIR (where the
// simulator publishes), stdout and stderr into files, signals from the test.
// Killed, with its group, if still running at destruction.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/subprocess.h"

namespace quenvaro::testing {

class CtlProcess {
 public:
  // Starts `binary` with `args`, its standard input from `input`; its
  // output goes to files in `dir`. Throws std::runtime_error when it cannot
  // be started.
  CtlProcess(const std::string& binary, const std::filesystem::path& dir,
             const std::vector<std::string>& args,
             const std::filesystem::path& input = "/dev/null");

  void signal(int sig) const { process_.signal(sig); }
  // Its exit code once it has exited by itself; nothing if not in time or
  // killed by a signal.
  std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  std::string out() const;
  std::string err() const;

 private:
  std::filesystem::path out_;
  std::filesystem::path err_;
  Subprocess process_;
};

}  // namespace quenvaro::testing
