// A fast drag on a servo slider through the real window: mouse moves every
// 2 ms for a while (10 s unless told), each one a `direct` frame, then the
// release; the figure is the time from the release until the last frame
// reaches the wire. Frames go out at least 10 ms apart, so what a drag
// queues faster than that is what the hand still gets after the operator
// has let go. The board side is read on a thread of its own throughout.
//
// Usage: drag_release_bench [drag_seconds]
#include <QApplication>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "console/hand_gui.h"
#include "console_fixture.h"
#include "event_loop.h"
#include "session/connection.h"
#include "support/pty_pair.h"
#include "wire_watch.h"

namespace quenvaro::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

int run(int drag_seconds) {
  testing::PtyPair board;
  QWidget window;
  session::Connection connection;
  console::HandGUI gui(&window, connection, [&board] {
    return std::vector<quenvaro::ports::PortInfo>{{board.slave_path()}};
  });
  window.show();
  window.findChild<QPushButton*>(QStringLiteral("connect_btn"))->click();
  board.read(4, 5s);  // the nop
  auto* slider = window.findChild<QSlider*>(QStringLiteral("servo_slider_0"));
  if (!connection.connected() || slider == nullptr) return 1;

  const WireWatch wire(board);
  console_test::Drag drag(slider);
  if (!drag.caught()) return 1;
  // Back and forth across the groove, two pixels a move.
  int moves = 0;
  int direction = 2;
  int offset = 0;
  QTimer mover;
  mover.setTimerType(Qt::PreciseTimer);
  QObject::connect(&mover, &QTimer::timeout, [&] {
    if (offset + direction > slider->width() / 3 || offset + direction < -slider->width() / 3) {
      direction = -direction;
    }
    offset += direction;
    drag.move_by(direction);
    ++moves;
  });
  mover.start(2);
  run_loop_for(drag_seconds * 1000);
  mover.stop();
  drag.release();
  const auto released = Clock::now();

  // Until the wire has been quiet for a second.
  while (Clock::now() - std::max(wire.last_frame(), released) < 1s &&
         Clock::now() - released < 600s) {
    run_loop_for(100);
  }
  const double ms = std::chrono::duration<double, std::milli>(wire.last_frame() - released).count();
  std::printf("drag_%ds_release_to_last_frame: %.4g ms (%d moves, %zu frames on the wire)\n",
              drag_seconds, std::max(0.0, ms), moves, wire.frames());
  return 0;
}

}  // namespace
}  // namespace quenvaro::bench

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return quenvaro::bench::run(argc > 1 ? std::atoi(argv[1]) : 10);
}
