#include "support/sim_process.h"

#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill is POSIX, declared here
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <stdexcept>

#include "support/eventually.h"

namespace quenvaro::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Bytes read_for(int fd, std::size_t count, std::chrono::milliseconds timeout) {
  Bytes out;
  // poll(2) paces the loop; an end of file or a failed read ends it.
  eventually(
      [&] {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) return false;
        std::array<std::uint8_t, 256> buf;  // filled by read
        const ssize_t n = ::read(fd, buf.data(), std::min(buf.size(), count - out.size()));
        if (n <= 0) return true;
        out.insert(out.end(), buf.begin(), buf.begin() + n);
        return out.size() >= count;
      },
      timeout, 0ms);
  return out;
}

SimProcess::SimProcess(const std::string& binary, const fs::path& runtime_dir,
                       std::vector<std::string> args) {
  std::array<int, 2> out{};
  if (::pipe(out.data()) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);

  args.insert(args.begin(), {binary, "--headless"});
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = {"XDG_RUNTIME_DIR=" + runtime_dir.string()};
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) env_strings.emplace_back(*e);
  }
  std::vector<char*> envp;
  envp.reserve(env_strings.size() + 1);
  for (std::string& e : env_strings) envp.push_back(e.data());
  envp.push_back(nullptr);

  const int rc = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  stdout_ = out[0];
  if (rc != 0) throw std::runtime_error("could not start " + binary);
}

SimProcess::~SimProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(stdout_);
}

std::string SimProcess::first_line(std::chrono::milliseconds timeout) {
  std::string line;
  for (;;) {
    const Bytes b = read_for(stdout_, 1, timeout);
    if (b.empty() || b[0] == '\n') return line;
    line += static_cast<char>(b[0]);
  }
}

std::optional<int> SimProcess::stop(int sig, std::chrono::milliseconds timeout) {
  // Once reaped, pid_ is -1, and kill(-1) would signal every process we may.
  if (pid_ > 0) ::kill(pid_, sig);
  return wait(timeout);
}

std::optional<int> SimProcess::wait(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;  // reaped already: waitpid(-1) would reap another child
  int status = 0;
  if (!eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, timeout)) {
    return std::nullopt;
  }
  pid_ = -1;
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

std::vector<std::string> read_lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace quenvaro::testing
