// A child process for tests and benchmarks, the one place that spawns,
// signals and reaps: argv, environment and working directory; each standard
// stream inherited, /dev/null, a file or a pipe; its own process group, so
// that its children go with it; a wait against a deadline that sleeps on
// the process's pidfd rather than polling. The destructor sends SIGKILL to
// the group and reaps the child, unless it was reaped already.
//
// Signals go only to a child not yet reaped: a reaped or moved-from
// Subprocess signals nothing, as kill(2) with 0 or -1 would reach this
// process's group or every process we may signal.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quenvaro::testing {

// Where one of the child's standard streams goes.
struct Stream {
  enum class Kind { Inherit, Null, Pipe, File };
  Kind kind = Kind::Inherit;
  std::filesystem::path file = {};  // File: read for stdin, else created or truncated

  static Stream null() { return {Kind::Null, {}}; }
  static Stream pipe() { return {Kind::Pipe, {}}; }
  static Stream to_file(std::filesystem::path path) { return {Kind::File, std::move(path)}; }
};

struct SpawnOptions {
  std::vector<std::string> env = {};    // "NAME=value", set over this process's environment
  std::vector<std::string> unset = {};  // names left out of it
  std::filesystem::path cwd = {};       // empty: this process's
  Stream in = {};
  Stream out = {};
  Stream err = {};
};

// How a reaped child ended.
struct Ended {
  std::optional<int> exit_code;      // nothing when a signal ended it
  int signal = 0;                    // the signal that did, else 0
  std::chrono::microseconds cpu{0};  // user plus system, from the kernel's accounting
};

class Subprocess {
 public:
  // Starts argv[0] (a path, not looked up on PATH) with argv. Throws
  // std::runtime_error naming the program when it cannot be started.
  explicit Subprocess(const std::vector<std::string>& argv, const SpawnOptions& options = {});
  // A fork of this process that runs `body` and exits with what it returns.
  // The streams and cwd apply, the environment options do not. In a
  // threaded process the body may only make async-signal-safe calls.
  static Subprocess fork(const std::function<int()>& body, const SpawnOptions& options = {});
  ~Subprocess();
  Subprocess(Subprocess&& other) noexcept;
  Subprocess& operator=(Subprocess&&) = delete;
  Subprocess(const Subprocess&) = delete;
  Subprocess& operator=(const Subprocess&) = delete;

  // The child's pid, also its process group; kept once reaped, for a test
  // that needs the number of a process that has ended.
  pid_t pid() const { return pid_; }
  bool reaped() const { return !owned(); }
  // This end of a piped stream, -1 when it is not piped or closed.
  int in_fd() const { return in_; }
  int out_fd() const { return out_; }
  int err_fd() const { return err_; }
  void close_in();  // an end of file for the child

  // Sends `sig` to the child (or to its whole group); false once reaped.
  bool signal(int sig) const;
  bool signal_group(int sig) const;
  // Reaps the child if it ends before the deadline; nothing if it is still
  // running then (or was reaped before).
  std::optional<Ended> wait(std::chrono::steady_clock::time_point deadline);
  std::optional<Ended> wait(std::chrono::milliseconds timeout);
  // Blocks until it ends.
  Ended wait();
  // SIGKILL to the group, then reaps the child; nothing once reaped.
  void kill();

 private:
  Subprocess() = default;
  bool owned() const { return pid_ > 0 && !reaped_; }
  std::optional<Ended> reap(int options);  // nothing while still running (WNOHANG)

  pid_t pid_ = 0;
  bool reaped_ = false;
  int pidfd_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
};

// Reads `fd` until its end of file or the deadline: what came.
std::string read_until_closed(int fd, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace quenvaro::testing
