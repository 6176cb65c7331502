/*
 * Reads a running bridge's output file to count phrases and to pull out the path printed after the
 * nth " published as ". It polls every 20 ms until that line is complete or the timeout passes.
 */
#include "support/bridge_output.h"

#include <thread>

namespace quenvaro::testing {

namespace {
const std::string PUBLISHED_AS = " published as ";
}  // namespace

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search restarts one character after each hit, so overlapping occurrences count: "aa"
  // occurs 3 times in "aaaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

std::string published_path(const CtlProcess& bridge, std::size_t nth,
                           std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::string out = bridge.out();
    // Only whole lines: the last one may still be being written.
    std::size_t at = 0;
    std::size_t seen = 0;
    while (seen < nth && (at = out.find(PUBLISHED_AS, at)) != std::string::npos) {
      at += PUBLISHED_AS.size();
      ++seen;
    }
    // A path is returned only once its newline has been written; fewer than nth publishes, or a
    // half-written line, mean another poll, and the result is empty at the deadline.
    const std::size_t end = seen == nth ? out.find('\n', at) : std::string::npos;
    if (end != std::string::npos) return out.substr(at, end - at);
    if (std::chrono::steady_clock::now() >= deadline) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace quenvaro::testing
