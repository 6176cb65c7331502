// A recording and its replay as timed frames, for the tests and benchmarks
// that hold a replay to the path a scripted console drew: the frames a
// console sent or hand_ctl --json says it wrote, from the first action on,
// and the recorded drag's path between its frames.
#pragma once

#include <algorithm>
#include <chrono>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "protocol/protocol.h"

namespace quenvaro::testing {

using TimedBytes = std::pair<std::chrono::steady_clock::time_point, Bytes>;
using Ms = std::chrono::duration<double, std::milli>;

struct TimedFrame {
  Ms at;  // since the first action
  Bytes bytes;
  bool direct() const { return bytes[1] == CMD.at("direct"); }
  int angle(std::size_t servo) const { return bytes[3 + servo]; }
};

// The frames other than the console's and the probe's nops, their times
// from the first of them.
inline std::vector<TimedFrame> actions(const std::vector<TimedBytes>& sent) {
  std::vector<TimedFrame> frames;
  std::optional<std::chrono::steady_clock::time_point> first;
  for (const auto& [at, bytes] : sent) {
    if (bytes[1] == CMD.at("nop")) continue;
    if (!first) first = at;
    frames.push_back({at - *first, bytes});
  }
  return frames;
}

// What hand_ctl --json says it wrote, with the monotonic time of each write.
inline std::vector<TimedBytes> written(const std::string& json) {
  std::vector<TimedBytes> out;
  const std::regex tx(R"re(\{"mono":([0-9.]+),.*"kind":"tx","bytes":"([0-9A-F ]+)")re");
  std::istringstream lines(json);
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_search(line, m, tx)) continue;
    const auto at = std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(std::stod(m[1]))));
    Bytes bytes;
    std::istringstream hex(m[2].str());
    for (std::string b; hex >> b;)
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(b, nullptr, 16)));
    out.emplace_back(at, bytes);
  }
  return out;
}

// "A0 A1 … A7" of a direct frame, as a sequence line writes them.
inline std::string angles_text(const TimedFrame& f) {
  std::string text;
  for (std::size_t servo = 0; servo < 8; ++servo) {
    if (servo > 0) text += ' ';
    text += std::to_string(f.angle(servo));
  }
  return text;
}

// The same of the payload of "AA F0 08 5A …" written as hex: "90 …".
inline std::string angles_text(const std::string& hex_payload) {
  std::string text;
  std::istringstream hex(hex_payload);
  for (std::string b; hex >> b;) {
    if (!text.empty()) text += ' ';
    text += std::to_string(std::stoi(b, nullptr, 16));
  }
  return text;
}

// The recorded drag's angle of `servo` at `at`, between its frames linearly.
inline double path_at(const std::vector<TimedFrame>& drag, std::size_t servo, Ms at) {
  if (at <= drag.front().at) return drag.front().angle(servo);
  for (std::size_t i = 1; i < drag.size(); ++i) {
    if (at <= drag[i].at) {
      const double f = (at - drag[i - 1].at) / (drag[i].at - drag[i - 1].at);
      return drag[i - 1].angle(servo) + f * (drag[i].angle(servo) - drag[i - 1].angle(servo));
    }
  }
  return drag.back().angle(servo);
}

// Whether `angle` is within 1 degree of the path somewhere in at ± tolerance.
inline bool near_path(const std::vector<TimedFrame>& drag, std::size_t servo, int angle, Ms at,
                      Ms tolerance) {
  double low = path_at(drag, servo, at - tolerance);
  double high = low;
  for (Ms t = at - tolerance; t <= at + tolerance; t += Ms(0.5)) {
    low = std::min(low, path_at(drag, servo, t));
    high = std::max(high, path_at(drag, servo, t));
  }
  return angle >= low - 1 && angle <= high + 1;
}

}  // namespace quenvaro::testing
