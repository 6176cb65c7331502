// Fuzz target for the session's reader: the input is the session's standard
// input, one request a line, read on one state as `hand_ctl session` reads
// it. Every line is taken or refused with std::invalid_argument (any other
// exception is a crash), and:
//   refused - the state is as before the line, and the reason is UTF-8 text
//             (it goes out in the error object);
//   taken   - at most one step, whose frame is a frame the line can carry
//             (payload of at most 255 bytes) or a move between angles of
//             0 to 180; the angles carried stay within 0 to 180;
// and a line the reader takes as a flat object is JSON with no key twice,
// which reads the same once written again.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <variant>

#include "ctl/json_line.h"
#include "ctl/output.h"
#include "ctl/session_request.h"

namespace quenvaro {
namespace {

using namespace std::chrono_literals;
using ctl::SessionState;

[[noreturn]] void violated(const char* property, std::string_view line) {
  std::fprintf(stderr, "property violated: %s\nline: %.*s\n", property,
               static_cast<int>(line.size()), line.data());
  std::abort();
}

bool same(const SessionState& a, const SessionState& b) {
  return a.control.angles == b.control.angles && a.control.flex == b.control.flex &&
         a.control.base == b.control.base && a.poses == b.poses;
}

bool in_range(const session::JointAngles& angles) {
  for (const auto a : angles) {
    if (a < 0 || a > 180) return false;
  }
  return true;
}

void check_step(const ctl::Step& step, std::string_view line) {
  if (const auto* send = std::get_if<ctl::SendStep>(&step)) {
    if (send->payload.size() > 255) violated("a payload a frame can carry", line);
  } else if (const auto* move = std::get_if<ctl::MoveStep>(&step)) {
    if (!in_range(move->from) || !in_range(move->to)) violated("a move within 0 to 180", line);
  } else {
    violated("a frame or a move", line);
  }
}

// A line the reader takes is JSON with no key twice, and reads the same
// once written as --json writes.
void check_object(std::string_view line) {
  ctl::JsonObject object;
  try {
    object = ctl::parse_json_object(line);
  } catch (const ctl::JsonError&) {
    return;
  }
  std::size_t keys = 0;
  const auto count_keys = [&keys](int depth, nlohmann::json::parse_event_t event,
                                  const nlohmann::json& /*parsed*/) {
    if (depth == 1 && event == nlohmann::json::parse_event_t::key) ++keys;
    return true;
  };
  try {
    [[maybe_unused]] const auto parsed = nlohmann::json::parse(line, count_keys);
  } catch (const nlohmann::json::parse_error&) {
    violated("JSON", line);
  }
  if (keys != object.size()) violated("no key taken twice", line);
  nlohmann::ordered_json written = nlohmann::ordered_json::object();
  for (const auto& [key, value] : object) {
    auto& member = written[key];
    std::visit([&member](const auto& v) { member = v; }, value);
  }
  if (ctl::parse_json_object(ctl::json_text(written)) != object) {
    violated("the object read back as written", line);
  }
}

void take(std::string_view line, SessionState& state) {
  check_object(line);
  const ctl::RunSettings defaults{ctl::Want::Answered, 5000ms};
  const SessionState before = state;
  try {
    const ctl::SessionRequest request = ctl::parse_request(line, state, defaults);
    if (request.steps.size() > 1) violated("at most one step", line);
    for (const ctl::Step& step : request.steps) check_step(step, line);
    if (!in_range(state.control.angles)) violated("angles carried within 0 to 180", line);
  } catch (const std::invalid_argument& e) {
    if (!same(state, before)) violated("a refused line moves nothing", line);
    // Throws (a crash) if the reason is not UTF-8.
    static_cast<void>(nlohmann::json(e.what()).dump());
  }
}

}  // namespace
}  // namespace quenvaro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  quenvaro::ctl::SessionState state;
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    quenvaro::take(input.substr(start, end - start), state);
    start = end + 1;
  }
  return 0;
}
