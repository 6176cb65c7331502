/*
 * Starts a child process either by posix_spawn of a path or by forking this process to run a
 * callable, and owns it until it is reaped. Both paths build pipes with Ends, route each standard
 * stream (posix_spawn file actions, or redirect_in_fork in the fork), put the child in a group of
 * its own and open a pidfd for it, then take over our ends of the pipes. Waiting reaps with wait4
 * under WNOHANG, sleeping on the pidfd between tries until a deadline. Reaping sets reaped_ and
 * closes the pidfd, after which signal, kill and wait do nothing. The destructor kills the group
 * and reaps the child.
 */
#include "support/subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill is POSIX, declared here
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace quenvaro::testing {

namespace {

using Clock = std::chrono::steady_clock;

// Closes only a valid descriptor and always leaves -1, so a second call on the same field closes
// nothing.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The two ends of each piped stream: the child's (dup'ed onto 0, 1 or 2)
// and ours. Both close-on-exec, so that no other child inherits them.
struct Ends {
  std::array<int, 3> child{-1, -1, -1};  // by target: stdin, stdout, stderr
  std::array<int, 3> ours{-1, -1, -1};

  // Only Pipe streams get a pipe; the others keep -1 on both sides. A throwing constructor runs no
  // destructor, so a failed pipe2 closes the pipes already made itself.
  explicit Ends(const std::array<const Stream*, 3>& streams) {
    for (std::size_t i = 0; i < 3; ++i) {
      const int target = static_cast<int>(i);
      if (streams.at(i)->kind != Stream::Kind::Pipe) continue;
      std::array<int, 2> p{};
      if (::pipe2(p.data(), O_CLOEXEC) != 0) {
        close_all();
        throw std::runtime_error("pipe");
      }
      const bool is_stdin = target == STDIN_FILENO;
      // For stdin the child reads p[0] and we write p[1]; for stdout and stderr it is the other
      // way round.
      child.at(i) = is_stdin ? p[0] : p[1];
      ours.at(i) = is_stdin ? p[1] : p[0];
    }
  }
  // Only the child's ends: our copy of a child's write end would keep the pipe open, and our
  // reader would never see end of file. Ours are handed to the Subprocess.
  ~Ends() { close_children(); }
  Ends(const Ends&) = delete;
  Ends& operator=(const Ends&) = delete;
  void close_children() {
    for (int& fd : child) close_fd(fd);
  }
  void close_all() {
    close_children();
    for (int& fd : ours) close_fd(fd);
  }
};

int open_flags(int target) {
  // A stdin file is only read; an output file is created with mode 0600 or truncated.
  return target == STDIN_FILENO ? O_RDONLY : O_WRONLY | O_CREAT | O_TRUNC;
}

// The part before '=', or the whole entry when it has none.
std::string_view name_of(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// options.env comes first, then each inherited entry whose name is neither unset nor set there.
// For example env {"A=1"}, unset {"B"} and environ {A=0, B=2, C=3} give {A=1, C=3}.
std::vector<std::string> environment(const SpawnOptions& options) {
  std::vector<std::string> out = options.env;
  std::vector<std::string_view> dropped(options.unset.begin(), options.unset.end());
  for (const std::string& e : options.env) dropped.push_back(name_of(e));
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::find(dropped.begin(), dropped.end(), name_of(*e)) == dropped.end()) {
      out.emplace_back(*e);
    }
  }
  return out;
}

// A null-terminated array of pointers into `words`, valid only while `words` lives unchanged.
std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  out.reserve(words.size() + 1);
  for (std::string& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

// Redirections and the working directory as posix_spawn file actions; the
// directory last, so that relative file names are this process's.
class FileActions {
 public:
  FileActions(const SpawnOptions& options, const Ends& ends) {
    posix_spawn_file_actions_init(&actions_);
    const std::array<const Stream*, 3> streams{&options.in, &options.out, &options.err};
    for (std::size_t i = 0; i < 3; ++i) {
      const int target = static_cast<int>(i);
      const Stream& s = *streams.at(i);
      if (s.kind == Stream::Kind::Pipe) {
        // Our pipe ends are close-on-exec, so after the exec only the duplicate on 0, 1 or 2 is
        // left.
        posix_spawn_file_actions_adddup2(&actions_, ends.child.at(i), target);
      } else if (s.kind == Stream::Kind::Null) {
        // Read-write, so the same call serves any of the three streams.
        posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", O_RDWR, 0);
      } else if (s.kind == Stream::Kind::File) {
        posix_spawn_file_actions_addopen(&actions_, target, s.file.c_str(), open_flags(target),
                                         0600);
      }
    }
    // An empty cwd adds no action, and the child starts in this process's directory.
    if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions_, options.cwd.c_str());
  }
  ~FileActions() { posix_spawn_file_actions_destroy(&actions_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
};

// Its own process group, no signal blocked and every handler at its
// default, whatever this process has set for its own threads.
class SpawnAttributes {
 public:
  SpawnAttributes() {
    posix_spawnattr_init(&attr_);
    posix_spawnattr_setflags(
        &attr_, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Group 0 makes the new group's id the child's pid, which signal_group and kill rely on.
    posix_spawnattr_setpgroup(&attr_, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr_, &none);
    sigset_t all;
    sigfillset(&all);
    // These two can have no handler to reset; sigaction refuses them.
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    posix_spawnattr_setsigdefault(&attr_, &all);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  const posix_spawnattr_t* get() const { return &attr_; }

 private:
  posix_spawnattr_t attr_{};
};

int pidfd_of(pid_t pid) {
  // The child is unreaped here, so its pid cannot name another process yet. The descriptor turns
  // readable when the child ends, which is what wait sleeps on.
  const auto fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (fd < 0) throw std::runtime_error("pidfd_open: Linux 5.3 or later is needed");
  return fd;
}

// The fork's side of the redirections: only async-signal-safe calls.
void redirect_in_fork(const std::array<const Stream*, 3>& streams, const Ends& ends) {
  for (std::size_t i = 0; i < 3; ++i) {
    const int target = static_cast<int>(i);
    const Stream& s = *streams.at(i);
    if (s.kind == Stream::Kind::Pipe) {
      ::dup2(ends.child.at(i), target);
    } else if (s.kind != Stream::Kind::Inherit) {
      const char* path = s.kind == Stream::Kind::Null ? "/dev/null" : s.file.c_str();
      const int flags = s.kind == Stream::Kind::Null ? O_RDWR : open_flags(target);
      const int fd = ::open(path, flags, 0600);
      // A fork cannot throw into the parent; 127 is the only sign that a redirection failed.
      if (fd < 0) ::_exit(127);
      ::dup2(fd, target);
      ::close(fd);
    }
  }
  for (const int fd : ends.child) {
    // Ends at 0, 1 or 2 are left open, as closing one would close a stream just set up.
    if (fd > STDERR_FILENO) ::close(fd);
  }
  for (const int fd : ends.ours) {
    if (fd >= 0) ::close(fd);  // or the child would hold its own stdin open
  }
}

}  // namespace

// `words` is a copy because posix_spawn takes non-const strings. pid_ is written by posix_spawn.
Subprocess::Subprocess(const std::vector<std::string>& argv, const SpawnOptions& options) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  Ends ends({&options.in, &options.out, &options.err});
  const FileActions actions(options, ends);
  const SpawnAttributes attributes;
  std::vector<std::string> words = argv;
  std::vector<std::string> env = environment(options);
  // The arrays from pointers() live until the end of this statement, which is long enough. rc is
  // an error number, not errno.
  const int rc = ::posix_spawn(&pid_, words[0].c_str(), actions.get(), attributes.get(),
                               pointers(words).data(), pointers(env).data());
  if (rc != 0) {
    pid_ = 0;
    // pid_ was reset to 0, so nothing will later signal or wait for a child that never started.
    ends.close_all();
    throw std::runtime_error("could not start " + argv[0]);
  }
  pidfd_ = pidfd_of(pid_);
  // The exchange leaves -1 in `ends`, so its cleanup does not close the descriptors now held here.
  in_ = std::exchange(ends.ours[0], -1);
  out_ = std::exchange(ends.ours[1], -1);
  err_ = std::exchange(ends.ours[2], -1);
}

Subprocess Subprocess::fork(const std::function<int()>& body, const SpawnOptions& options) {
  const std::array<const Stream*, 3> streams{&options.in, &options.out, &options.err};
  Ends ends(streams);
  // Taken before the fork, so the child does not touch `options` to get it.
  const char* cwd = options.cwd.empty() ? nullptr : options.cwd.c_str();
  // A full Subprocess before the fork: if pidfd_of throws afterwards, its destructor kills and
  // reaps the child.
  Subprocess p;
  p.pid_ = ::fork();
  if (p.pid_ < 0) {
    p.pid_ = 0;
    ends.close_all();
    throw std::runtime_error("fork");
  }
  // The child's side. _exit runs no atexit handlers and flushes no stdio buffers copied from this
  // process. Only the low 8 bits of the body's value reach the exit code.
  if (p.pid_ == 0) {
    ::setpgid(0, 0);
    redirect_in_fork(streams, ends);
    // After the redirections, so relative stream paths resolve against this process's directory,
    // as with posix_spawn.
    if (cwd != nullptr && ::chdir(cwd) != 0) ::_exit(127);
    ::_exit(body());
  }
  ::setpgid(p.pid_, p.pid_);  // also here: whichever runs first, the group exists
  p.pidfd_ = pidfd_of(p.pid_);
  p.in_ = std::exchange(ends.ours[0], -1);
  p.out_ = std::exchange(ends.ours[1], -1);
  p.err_ = std::exchange(ends.ours[2], -1);
  return p;
}

// The source keeps pid 0, so owned() is false for it and its destructor neither signals nor waits.
Subprocess::Subprocess(Subprocess&& other) noexcept
    : pid_(std::exchange(other.pid_, 0)),
      reaped_(other.reaped_),
      pidfd_(std::exchange(other.pidfd_, -1)),
      in_(std::exchange(other.in_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)) {}

Subprocess::~Subprocess() {
  // kill also reaps, so the pipes are closed after the child has gone.
  kill();
  close_fd(in_);
  close_fd(out_);
  close_fd(err_);
}

void Subprocess::close_in() { close_fd(in_); }

bool Subprocess::signal(int sig) const { return owned() && ::kill(pid_, sig) == 0; }

// The group id is the child's pid, so -pid_ reaches the child and everything it started in its
// group.
bool Subprocess::signal_group(int sig) const { return owned() && ::kill(-pid_, sig) == 0; }

std::optional<Ended> Subprocess::reap(int options) {
  int status = 0;
  rusage usage{};
  pid_t rc = 0;
  // Retried when a signal interrupts it. With options 0 it blocks, and it returns only once the
  // child has ended or on error.
  while ((rc = ::wait4(pid_, &status, options, &usage)) < 0 && errno == EINTR) {
  }
  if (rc == 0) return std::nullopt;  // WNOHANG, still running
  // Set on error too, so that a pid that may be another process's is never signalled.
  reaped_ = true;
  close_fd(pidfd_);
  Ended ended;
  if (rc < 0) return ended;  // reaped by someone else (SIGCHLD ignored): nothing known
  // Without WUNTRACED a stopped child is never reported, so a result has an exit code or a signal,
  // not both.
  if (WIFEXITED(status)) ended.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  // For example 1 s and 250000 µs give 1250000 µs.
  const auto us = [](const timeval& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::microseconds(t.tv_usec);
  };
  ended.cpu = us(usage.ru_utime) + us(usage.ru_stime);
  return ended;
}

std::optional<Ended> Subprocess::wait(Clock::time_point deadline) {
  // A moved-from or reaped Subprocess reports nothing at once, without sleeping.
  if (!owned()) return std::nullopt;
  for (;;) {
    // Reaping comes first, so a child that has already ended returns without a poll.
    if (std::optional<Ended> ended = reap(WNOHANG)) return ended;
    // Rounded up, so 0.4 ms left waits 1 ms rather than ending early. The poll timeout is capped
    // at INT_MAX, as poll takes an int. Poll's result is ignored: a wakeup, a timeout or an
    // interruption all go back to the reap.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    // Past the deadline the child stays unreaped, and a later wait or the destructor can still
    // reap it.
    if (left.count() <= 0) return std::nullopt;
    // Readable once the child has ended.
    pollfd p{pidfd_, POLLIN, 0};
    ::poll(&p, 1,
           static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), INT_MAX)));
  }
}

std::optional<Ended> Subprocess::wait(std::chrono::milliseconds timeout) {
  // Turned into one deadline, so every retry shares the same end.
  return wait(Clock::now() + timeout);
}

Ended Subprocess::wait() {
  // Not owned: no exit code and signal 0.
  if (!owned()) return {};
  // A blocking reap never returns nothing, so the dereference holds.
  return *reap(0);
}

void Subprocess::kill() {
  if (!owned()) return;
  // Unreaped, the child still holds its number and its group's. The child
  // too, in case it has left the group.
  ::kill(-pid_, SIGKILL);
  ::kill(pid_, SIGKILL);
  // Blocks, but not for long: SIGKILL cannot be caught or ignored.
  wait();
}

// Each round polls with the time left. It returns what has come so far on timeout, on a poll or
// read failure, or at end of file, where read gives 0.
std::string read_until_closed(int fd, std::chrono::milliseconds timeout) {
  std::string text;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    pollfd p{fd, POLLIN, 0};
    // A result of 0 is a timeout, and a negative one includes an interruption by a signal; both
    // end the read.
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return text;
    std::array<char, 4096> buf{};
    const ssize_t n = ::read(fd, buf.data(), buf.size());
    if (n <= 0) return text;
    text.append(buf.data(), static_cast<std::size_t>(n));
  }
}

}  // namespace quenvaro::testing
