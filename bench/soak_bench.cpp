// The soak as a measurement: the busy operator of the soak test (a command
// every 10 ms through every line fault) for many more commands, with the
// GUI thread's longest block while it runs, and the counts and outcome of
// what reached the board and the log.
// Usage: soak_bench [commands] (default 100000)
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "busy_operator.h"
#include "support/merged_frames.h"

namespace {

// The longest time the GUI thread went without running its event loop.
class BlockWatch {
 public:
  BlockWatch() {
    QObject::connect(&timer_, &QTimer::timeout,
                     [this] { longest_ms_ = std::max(longest_ms_, clock_.restart()); });
    clock_.start();
    timer_.start(5);
  }
  qint64 longest_ms() const { return longest_ms_; }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ms_ = 0;
};

// What went wrong, or nothing when every frame reached the board in order
// and the log shows every frame written and every response.
std::string outcome(const e2e::SimConsole& link, const std::vector<std::string>& frames) {
  const std::vector<std::string> received = link.frames_received();
  if (std::string m = quenvaro::testing::merge_mismatch(frames, received); !m.empty()) return m;
  if (link.sent_lines() != e2e::sent_lines_for(received)) return "the log's sent lines differ";
  const std::vector<std::string> responses = link.responses_sent();
  const QStringList shown = link.response_lines();
  if (shown != e2e::expected_response_lines(responses)) {
    return "the log shows " + std::to_string(shown.size()) + " response lines for " +
           std::to_string(responses.size()) + " responses on the line, or other ones";
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const QApplication app(argc, argv);
  const int commands = argc > 1 ? std::atoi(argv[1]) : 100'000;
  e2e::SimConsole link(e2e::soak_faults());
  if (!link.connect()) {
    std::fprintf(stderr, "soak_bench: the console did not connect to %s\n", link.port.c_str());
    return 1;
  }
  const BlockWatch watch;
  const auto frames = e2e::drive_busy_operator(link, commands);
  if (!frames) {
    std::printf("soak_outcome: the log did not catch up with the line at a pause\n");
    return 1;
  }
  const bool settled = link.settle(600'000);
  std::string wrong = outcome(link, *frames);
  if (!settled) wrong = "not settled within 600 s: " + wrong;
  std::printf("soak_commands: %d commands, %zu frames received, %zu responses on the line\n",
              commands, link.frames_received().size(), link.responses_sent().size());
  std::printf("soak_outcome: %s\n", wrong.empty()
                                        ? "every frame on the line in order, every response shown"
                                        : wrong.c_str());
  std::printf("soak_gui_longest_block: %lld ms (one run)\n",
              static_cast<long long>(watch.longest_ms()));
  return 0;  // a figure, not a verdict: the soak test is the verdict
}
