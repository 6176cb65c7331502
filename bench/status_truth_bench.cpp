// How soon the status label tells the truth about the link, through the real
// window against a pseudo-terminal playing the board: after the board goes
// away while nobody touches the console (hang-up → "● 未连接" in red), and
// after a connect to a port where nothing answers (the nop on the wire →
// "(无应答)" in amber).
//
// Usage: status_truth_bench [samples]   (10 unless told; a fresh window and
// pty for each sample)
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <vector>

#include "console/hand_gui.h"
#include "event_loop.h"
#include "figures.h"
#include "session/connection.h"
#include "support/pty_pair.h"

namespace quenvaro::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int GIVE_UP_MS = 5000;

// Calls `changed` each time the label's colour changes, which the window
// does together with its text, and only then.
class PaletteWatch : public QObject {
 public:
  PaletteWatch(QLabel& label, std::function<void()> changed)
      : label_(label), changed_(std::move(changed)) {
    label_.installEventFilter(this);
  }
  ~PaletteWatch() override { label_.removeEventFilter(this); }
  PaletteWatch(const PaletteWatch&) = delete;
  PaletteWatch& operator=(const PaletteWatch&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &label_ && event->type() == QEvent::PaletteChange) changed_();
    return false;
  }

 private:
  QLabel& label_;
  std::function<void()> changed_;
};

// Milliseconds from `start` until the status label shows a text for which
// `wanted` holds, or nothing if it never does.
std::optional<double> until_status(QLabel& status, Clock::time_point start,
                                   const std::function<bool(const QString&)>& wanted) {
  if (wanted(status.text())) return 0.0;
  std::optional<double> ms;
  QEventLoop loop;
  const PaletteWatch watch(status, [&] {
    if (ms || !wanted(status.text())) return;
    ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    loop.quit();
  });
  QTimer::singleShot(GIVE_UP_MS, &loop, &QEventLoop::quit);
  loop.exec();
  return ms;
}

// The real window connected to a pty that plays the board, the nop read
// off the wire.
struct ConnectedWindow {
  testing::PtyPair board;
  QWidget window;
  session::Connection connection;
  console::HandGUI gui{&window, connection, [this] {
                         return std::vector<quenvaro::ports::PortInfo>{{board.slave_path()}};
                       }};
  bool nop_on_wire = false;

  ConnectedWindow() {
    window.show();
    window.findChild<QPushButton*>(QStringLiteral("connect_btn"))->click();
    nop_on_wire = connection.connected() && board.read(4).size() == 4;
  }
  QLabel& status() const { return *window.findChild<QLabel*>(QStringLiteral("status_label")); }
};

// The nop answered, a second of quiet; then the board hangs up.
std::optional<double> unplug_to_red_ms() {
  ConnectedWindow link;
  if (!link.nop_on_wire) return std::nullopt;
  link.board.write(Bytes{0xBB, 0x00, 0x00, 0x00});
  run_loop_for(1000);
  const auto hang_up = Clock::now();
  link.board.close_master();
  return until_status(link.status(), hang_up,
                      [](const QString& text) { return text == QStringLiteral("● 未连接"); });
}

// Nothing answers: from the nop on the wire.
std::optional<double> nop_to_no_answer_ms() {
  ConnectedWindow link;
  if (!link.nop_on_wire) return std::nullopt;
  const auto nop_read = Clock::now();
  return until_status(link.status(), nop_read, [](const QString& text) {
    return text.endsWith(QStringLiteral(" (无应答)"));
  });
}

void print_samples(const char* name, const std::function<std::optional<double>()>& sample,
                   int samples) {
  std::vector<double> values;
  int missed = 0;
  for (int i = 0; i < samples; ++i) {
    if (const auto ms = sample()) {
      values.push_back(*ms);
    } else {
      ++missed;
    }
  }
  if (!values.empty()) print_figure(name, values, "ms");
  if (missed > 0) std::printf("%s: %d of %d samples never showed it\n", name, missed, samples);
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  using namespace quenvaro::bench;
  QApplication app(argc, argv);
  const int samples = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  print_samples("unplug_while_idle_to_red_status", unplug_to_red_ms, samples);
  print_samples("nop_on_wire_to_no_answer_status", nop_to_no_answer_ms, samples);
  return 0;
}
