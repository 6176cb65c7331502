#include "ctl/session_loop.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "ctl/command_words.h"
#include "ctl/exit_codes.h"
#include "ctl/session_request.h"
#include "ctl/speed.h"

namespace quenvaro::ctl {

namespace {

class Requests {
 public:
  Requests(Runner& runner, Output& out, const RunSettings& defaults)
      : runner_(runner), out_(out), defaults_(defaults) {}

  // The exit code when the session must end after this line.
  std::optional<int> take(std::string_view line) {
    ++number_;
    // A blank line still takes a number but gets no result.
    if (line.find_first_not_of(" \t\r") == std::string_view::npos) return std::nullopt;
    SessionRequest request;
    try {
      request = parse_request(line, state_, defaults_);
    } catch (const std::invalid_argument& e) {
      out_.error("line " + std::to_string(number_) + ": " + e.what());
      out_.result(number_, code(Exit::Usage));
      return std::nullopt;
    }
    const int result =
        runner_.carry_out(at_speed(Plan{request.steps, {}}, defaults_.speed), request.settings);
    out_.result(number_, result);
    if (result == code(Exit::LinkLost) || result > 128) return result;
    return std::nullopt;
  }

  // A line too long to be a request, once it has ended.
  void refuse_long() {
    ++number_;
    out_.error("line " + std::to_string(number_) + ": longer than " +
               std::to_string(MAX_REQUEST_LINE) + " bytes");
    out_.result(number_, code(Exit::Usage));
  }

 private:
  Runner& runner_;
  Output& out_;
  RunSettings defaults_;
  // Poses and control angles from one request carry into the next for the whole session.
  SessionState state_;
  std::size_t number_ = 0;
};

}  // namespace

int run_session(Runner& runner, Output& out, const RunSettings& defaults, int in_fd) {
  const int probed = runner.probe_board();
  out.result(0, probed);
  if (probed != code(Exit::Done)) return probed;
  Requests requests(runner, out, defaults);
  std::string pending;
  bool too_long = false;  // the rest of a refused line is skipped
  std::array<char, 4096> buffer{};
  for (;;) {
    // When idle_until_readable returns a code, the session ends with it before reading more.
    if (const auto end = runner.idle_until_readable(in_fd)) return *end;
    const ssize_t n = ::read(in_fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero is end of input; any other failed read also leaves the loop, so the unfinished
    // remainder is still handled below.
    if (n <= 0) break;
    pending.append(buffer.data(), static_cast<std::size_t>(n));
    std::size_t newline = 0;
    while ((newline = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, newline);
      pending.erase(0, newline + 1);
      if (too_long) {
        too_long = false;
        requests.refuse_long();
      } else if (const auto end = requests.take(line)) {
        return *end;
      }
    }
    // Checked after all complete lines are taken, so pending holds one unfinished line; dropping
    // it and setting too_long makes its eventual newline produce a single refusal.
    if (pending.size() > MAX_REQUEST_LINE) {
      too_long = true;
      pending.clear();
    }
  }
  // The last line may lack its newline.
  if (too_long) {
    requests.refuse_long();
  } else if (const auto end = requests.take(pending)) {
    return *end;
  }
  return code(Exit::Done);
}

}  // namespace quenvaro::ctl
