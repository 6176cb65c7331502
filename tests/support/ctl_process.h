// hand_ctl as a child process for tests: its own XDG_RUNTIME_DIR (where the
// simulator publishes), stdout and stderr into files, signals from the test.
// Killed if still running at destruction.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quenvaro::testing {

class CtlProcess {
 public:
  // Starts `binary` with `args`, its standard input from `input`; its
  // output goes to files in `dir`.
  CtlProcess(const std::string& binary, const std::filesystem::path& dir,
             const std::vector<std::string>& args,
             const std::filesystem::path& input = "/dev/null");
  ~CtlProcess();
  CtlProcess(const CtlProcess&) = delete;
  CtlProcess& operator=(const CtlProcess&) = delete;

  void signal(int sig) const;
  // Its exit code once it has exited by itself; nothing if not in time or
  // killed by a signal.
  std::optional<int> wait(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  std::string out() const;
  std::string err() const;

 private:
  pid_t pid_ = -1;
  std::filesystem::path out_;
  std::filesystem::path err_;
};

}  // namespace quenvaro::testing
