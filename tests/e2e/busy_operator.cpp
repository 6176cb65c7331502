#include "busy_operator.h"

#include <QAbstractButton>
#include <QSlider>
#include <QTest>
#include <array>
#include <random>

#include "session/finger_mixing.h"
#include "session/gesture_table.h"

namespace e2e {

namespace {

using quenvaro::Bytes;
using quenvaro::CMD;
using quenvaro::session::JointAngles;

constexpr int PAUSE_EVERY = 250;

// Drives the console like a busy operator and keeps the frames it owes the
// line: servo sliders and finger sliders, gestures, sides, stop and repeat.
class Operator {
 public:
  explicit Operator(console_test::Console& console) : console_(console) {}

  std::string next(int i) {
    switch (i % 10) {
      case 0:
      case 1:
      case 2:
        return move_servo();
      case 3:
      case 4:
        return move_finger();
      case 5:
      case 6:
        return gesture(i);
      case 7:
        return click(i % 20 == 7 ? "side_L" : "side_R", CMD.at("set_side"),
                     {static_cast<std::uint8_t>(i % 20 == 7 ? 2 : 1)});
      case 8:
        if (!console_.queue_empty()) return {};  // a stop throws the queue away
        return click("stop_btn", CMD.at("stop"));
      default:
        return click("repeat_btn", CMD.at("repeat"));
    }
  }

 private:
  std::string move_servo() {
    const int servo = static_cast<int>(rng_() % quenvaro::hand::SERVO_COUNT);
    const int value = changed(angles_[static_cast<std::size_t>(servo)], quenvaro::hand::ANGLE_MIN,
                              quenvaro::hand::ANGLE_MAX);
    console_.find<QSlider>(QStringLiteral("servo_slider_%1").arg(servo))->setValue(value);
    angles_[static_cast<std::size_t>(servo)] = value;
    return direct();
  }

  std::string move_finger() {
    const int finger = static_cast<int>(rng_() % quenvaro::hand::FINGER_COUNT);
    const auto f = static_cast<std::size_t>(finger);
    if (rng_() % 2 == 0) {
      flex_[f] = changed(flex_[f], -70, 70);
      console_.find<QSlider>(QStringLiteral("diff_flex_slider_%1").arg(finger))->setValue(flex_[f]);
    } else {
      base_[f] = changed(base_[f], 60, 120);
      console_.find<QSlider>(QStringLiteral("diff_base_slider_%1").arg(finger))->setValue(base_[f]);
    }
    const auto mixed = quenvaro::session::mix_finger(base_[f], flex_[f]);
    angles_[quenvaro::hand::joint1_servo(f)] = mixed.joint1;
    angles_[quenvaro::hand::joint2_servo(f)] = mixed.joint2;
    return direct();
  }

  std::string gesture(int i) {
    const auto& gestures = quenvaro::session::GESTURES;
    const std::uint8_t command =
        gestures[static_cast<std::size_t>(i / 10) % gestures.size()].command;
    return click(("gesture_" + quenvaro::command_name(command)).c_str(), command);
  }

  std::string click(const char* button, std::uint8_t command, const Bytes& payload = {}) {
    console_.find<QAbstractButton>(QString::fromLatin1(button))->click();
    return quenvaro::hex_bytes(quenvaro::build_frame(command, payload));
  }

  std::string direct() {
    return quenvaro::hex_bytes(
        quenvaro::build_frame(CMD.at("direct"), quenvaro::session::direct_payload(angles_)));
  }

  // A new value in lo..hi other than `old`: a slider set to its own value reports nothing.
  int changed(int old, int lo, int hi) {
    const int span = hi - lo;
    return lo +
           (old - lo + 1 + static_cast<int>(rng_() % static_cast<unsigned>(span))) % (span + 1);
  }

  console_test::Console& console_;
  std::mt19937 rng_{2024};
  JointAngles angles_ = quenvaro::session::CENTRED_ANGLES;
  std::array<int, quenvaro::hand::FINGER_COUNT> flex_{};
  std::array<int, quenvaro::hand::FINGER_COUNT> base_ = quenvaro::session::CENTRED_SWINGS;
};

}  // namespace

std::vector<std::string> soak_faults() {
  // Split pieces 10 ms apart: far inside the reader's 100 ms wait for the
  // rest of a frame, even when a loaded machine stalls the board.
  return {"--seed",        "17",         "--noise=0.1",  "--split=0.1",   "--split-gap=10",
          "--corrupt=0.1", "--drop=0.1", "--delay=0.02", "--delay-by=150"};
}

std::optional<std::vector<std::string>> drive_busy_operator(SimConsole& link, int commands) {
  Operator op(*link.console);
  std::vector<std::string> frames{"AA 00 00 00"};
  const int log_base = link.console->line_count();
  const std::size_t responses_base = link.responses_sent().size();
  for (int i = 0; i < commands; ++i) {
    frames.push_back(op.next(i));
    QTest::qWait(10);
    if ((i + 1) % PAUSE_EVERY == 0) {
      // The operator pauses: the console shows at most one response per
      // pass and the board may answer a command twice, so the log catches
      // up now and then, as it does between an operator's moves.
      // Sent lines: one per frame the board received (a direct replaced
      // by the next one never goes out).
      const auto caught_up = [&] {
        const auto shown = static_cast<std::size_t>(link.console->line_count() - log_base);
        return link.console->connection.worker().tx_queue.size() == 0 &&
               shown >= link.frames_received().size() - 1 + link.responses_sent().size() -
                            responses_base;
      };
      if (!QTest::qWaitFor(caught_up, 60'000)) return std::nullopt;
    }
  }
  return frames;
}

}  // namespace e2e
