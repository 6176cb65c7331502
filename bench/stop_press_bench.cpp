// How soon 停止 reaches the wire through the real window, pressed behind 100
// queued slider steps: by the button's accessible press action (what a
// screen reader or a switch device does) and by a mouse press on it, the
// button released 50 ms later as a quick click would be. The window's event
// loop runs while the board side is read on a thread of its own.
//
// Usage: stop_press_bench [samples]   (20 unless told, for each way)
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>
#include <vector>

#include "console/hand_gui.h"
#include "event_loop.h"
#include "figures.h"
#include "session/connection.h"
#include "support/pty_pair.h"
#include "wire_watch.h"

namespace quenvaro::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

void mouse(QPushButton& button, QEvent::Type type) {
  const QPointF centre = QRectF(button.rect()).center();
  const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
  QMouseEvent event(type, centre, button.mapToGlobal(centre), Qt::LeftButton, held, Qt::NoModifier);
  QApplication::sendEvent(&button, &event);
}

struct Way {
  const char* name;
  std::function<void(QPushButton&)> press;
  std::function<void(QPushButton&)> release;
};

std::vector<double> stop_press_ms(const Way& way, int samples) {
  testing::PtyPair board;
  QWidget window;
  session::Connection connection;
  console::HandGUI gui(&window, connection, [&board] {
    return std::vector<quenvaro::ports::PortInfo>{{board.slave_path()}};
  });
  window.show();
  window.findChild<QPushButton*>(QStringLiteral("connect_btn"))->click();
  board.read(4, 5s);  // the nop
  auto* stop = window.findChild<QPushButton*>(QStringLiteral("stop_btn"));
  auto* slider = window.findChild<QSlider*>(QStringLiteral("servo_slider_0"));
  if (!connection.connected() || stop == nullptr || slider == nullptr) return {};
  const WireWatch wire(board);
  std::mt19937 rng(13);
  std::vector<double> latencies;
  for (int i = 0; i < samples; ++i) {
    const std::size_t before = wire.frames();
    for (int step = 1; step <= 100; ++step) slider->setValue(i % 2 == 0 ? 40 + step : 140 - step);
    while (wire.frames() == before) run_loop_for(1);  // the steps are on the wire
    // Pressed at any moment of the 10 ms between two frames.
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 10000));
    const auto start = Clock::now();
    way.press(*stop);
    QTimer::singleShot(50, stop, [&way, stop] { way.release(*stop); });
    while (wire.last_frame_of(CMD.at("stop")) < start) {
      if (Clock::now() - start > 5s) return {};
      run_loop_for(1);
    }
    latencies.push_back(
        std::chrono::duration<double, std::milli>(wire.last_frame_of(CMD.at("stop")) - start)
            .count());
    run_loop_for(200);  // the release, the rest of the drain
  }
  return latencies;
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  using namespace quenvaro::bench;
  QApplication app(argc, argv);
  const int samples = argc > 1 ? std::atoi(argv[1]) : 20;
  const std::vector<Way> ways{
      {"stop_pressed_accessible_to_wire",
       [](QPushButton& button) {
         QAccessible::queryAccessibleInterface(&button)->actionInterface()->doAction(
             QAccessibleActionInterface::pressAction());
       },
       [](QPushButton& /*button*/) {}},  // it releases itself
      {"stop_pressed_mouse_to_wire",
       [](QPushButton& button) { mouse(button, QEvent::MouseButtonPress); },
       [](QPushButton& button) { mouse(button, QEvent::MouseButtonRelease); }},
  };
  for (const Way& way : ways) {
    const std::vector<double> ms = stop_press_ms(way, samples);
    if (ms.empty()) {
      std::fprintf(stderr, "%s: the stop never reached the wire\n", way.name);
      return 1;
    }
    print_figure(way.name, ms, "ms");
  }
  return 0;
}
