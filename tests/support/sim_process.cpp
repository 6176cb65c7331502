/*
 * Starts the simulator headless, with its runtime directory in the environment and stdout on a
 * pipe. It reads that pipe one byte at a time for the first line, and delegates stopping and
 * waiting to Subprocess. read_for is the polling read that both the first line and callers
 * elsewhere use.
 */
#include "support/sim_process.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <fstream>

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
        // Each attempt waits up to 20 ms in poll; eventually gets a zero interval, so poll alone
        // paces it.
        if (::poll(&p, 1, 20) <= 0) return false;
        std::array<std::uint8_t, 256> buf;  // filled by read
        // Caps the read at what is still missing, so bytes past count stay in the pipe for later
        // calls.
        const ssize_t n = ::read(fd, buf.data(), std::min(buf.size(), count - out.size()));
        // End of file or a read error ends the wait early with what came so far.
        if (n <= 0) return true;
        out.insert(out.end(), buf.begin(), buf.begin() + n);
        return out.size() >= count;
      },
      timeout, 0ms);
  return out;
}

namespace {
std::vector<std::string> sim_argv(const std::string& binary, std::vector<std::string> args) {
  // --headless goes right after the binary, ahead of the caller's arguments.
  args.insert(args.begin(), {binary, "--headless"});
  return args;
}
}  // namespace

SimProcess::SimProcess(const std::string& binary, const fs::path& runtime_dir,
                       std::vector<std::string> args)
    : process_(sim_argv(binary, std::move(args)),
               {.env = {"XDG_RUNTIME_DIR=" + runtime_dir.string()}, .out = Stream::pipe()}) {}

std::string SimProcess::first_line(std::chrono::milliseconds timeout) {
  std::string line;
  for (;;) {
    // One byte at a time, so nothing past the newline leaves the pipe; each byte gets the full
    // timeout again, so the whole wait can run past `timeout`.
    const Bytes b = read_for(process_.out_fd(), 1, timeout);
    // A timeout or end of file returns the partial line; the newline itself is left out.
    if (b.empty() || b[0] == '\n') return line;
    line += static_cast<char>(b[0]);
  }
}

std::optional<int> SimProcess::stop(int sig, std::chrono::milliseconds timeout) {
  process_.signal(sig);
  return wait(timeout);
}

std::optional<int> SimProcess::wait(std::chrono::milliseconds timeout) {
  const std::optional<Ended> ended = process_.wait(timeout);
  // Nothing when the process has not ended within the timeout.
  return ended ? ended->exit_code : std::nullopt;
}

std::vector<std::string> read_lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace quenvaro::testing
