#include "support/run_program.h"

#include <poll.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): kill is POSIX, declared here
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <string_view>

#include "support/eventually.h"

namespace quenvaro::testing {

namespace {
using Clock = std::chrono::steady_clock;

bool display_variable(std::string_view entry) {
  for (const std::string_view name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}) {
    if (entry.rfind(name, 0) == 0) return true;
  }
  return false;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  out.reserve(words.size() + 1);
  for (std::string& w : words) out.push_back(w.data());
  out.push_back(nullptr);
  return out;
}

// Reads both pipes until both are closed or the deadline passes.
void drain(std::array<int, 2> fds, std::array<std::string*, 2> into, Clock::time_point deadline) {
  std::array<pollfd, 2> p{{{fds[0], POLLIN, 0}, {fds[1], POLLIN, 0}}};
  const auto both_closed = [&] { return p[0].fd < 0 && p[1].fd < 0; };
  // poll(2) paces the loop.
  eventually(
      [&] {
        if (both_closed() || ::poll(p.data(), p.size(), 20) <= 0) return both_closed();
        for (std::size_t i = 0; i < p.size(); ++i) {
          if (p[i].fd < 0 || p[i].revents == 0) continue;
          std::array<char, 512> buf{};
          const ssize_t n = ::read(p[i].fd, buf.data(), buf.size());
          if (n > 0) {
            into[i]->append(buf.data(), static_cast<std::size_t>(n));
          } else {
            p[i].fd = -1;
          }
        }
        return both_closed();
      },
      deadline, std::chrono::milliseconds(0));
}
}  // namespace

Finished run_program(const std::string& binary, const std::vector<std::string>& args,
                     std::chrono::milliseconds timeout) {
  std::array<int, 2> out{};
  std::array<int, 2> err{};
  if (::pipe(out.data()) != 0 || ::pipe(err.data()) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);

  std::vector<std::string> argv_words = {binary};
  argv_words.insert(argv_words.end(), args.begin(), args.end());
  std::vector<std::string> env_words;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!display_variable(*e)) env_words.emplace_back(*e);
  }
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, binary.c_str(), &actions, nullptr, pointers(argv_words).data(),
                             pointers(env_words).data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) throw std::runtime_error("could not start " + binary);

  Finished done;
  const auto deadline = Clock::now() + timeout;
  drain({out[0], err[0]}, {&done.out, &done.err}, deadline);
  ::close(out[0]);
  ::close(err[0]);
  int status = 0;
  if (!eventually([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, deadline)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return done;
  }
  if (WIFEXITED(status)) done.exit_code = WEXITSTATUS(status);
  return done;
}

}  // namespace quenvaro::testing
