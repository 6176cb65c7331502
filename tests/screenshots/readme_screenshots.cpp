// Takes the README's screenshots: the real console and the simulated hand's
// window side by side on the whole screen (scripts/readme-screenshots runs it
// on a 1366 x 768 virtual display), connected, after 布 and after a swing,
// with the right and then the left hand. The console is driven through its
// widgets' object names, as the tests drive it.
// Usage: readme_screenshots <directory>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QWidget>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "console/hand_gui.h"
#include "icon/hand_icon.h"
#include "session/connection.h"
#include "sim/io/options.h"
#include "sim/io/sim_host.h"
#include "sim/window/sim_window.h"

namespace {

// Runs the event loop for a while: the board moves, the console polls.
void run_for(int ms) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

template <typename T>
T* control(const QWidget& root, const char* name) {
  auto* found = root.findChild<T*>(QString::fromLatin1(name));
  if (found == nullptr) throw std::runtime_error(std::string("the console has no ") + name);
  return found;
}

void save_screen(const QString& path) {
  run_for(1500);  // the gesture or the swing is done and drawn
  const QPixmap shot = QApplication::primaryScreen()->grabWindow(0);
  if (!shot.save(path)) throw std::runtime_error("cannot write " + path.toStdString());
  std::printf("saved %s (%dx%d)\n", qPrintable(path), shot.width(), shot.height());
}

int take_screenshots(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: readme_screenshots <directory>\n", stderr);
    return 2;
  }
  QApplication app(argc, argv);
  QApplication::setWindowIcon(quenvaro::hand_icon());
  const QString dir = QString::fromLocal8Bit(argv[1]);

  const quenvaro::sim::SimOptions options;
  quenvaro::sim::SimHost host(options);
  quenvaro::sim::SimWindow sim_window(host, options.faults);
  const QRect screen = QApplication::primaryScreen()->geometry();
  sim_window.move(screen.width() - sim_window.width() - 10, 0);
  sim_window.show();

  QWidget root;
  quenvaro::session::Connection connection;
  quenvaro::console::HandGUI gui(&root, connection);
  root.move(0, 0);
  root.show();
  run_for(500);

  control<QPushButton>(root, "refresh_btn")->click();
  auto* ports = control<QComboBox>(root, "port_cb");
  ports->setCurrentIndex(ports->findText(QString::fromStdString(host.published_path())));
  control<QPushButton>(root, "connect_btn")->click();
  run_for(800);

  struct Hand {
    const char* radio;
    const char* name;
  };
  for (const Hand hand : {Hand{"side_R", "right"}, Hand{"side_L", "left"}}) {
    const QString suffix = QString::fromLatin1(hand.name);
    control<QRadioButton>(root, hand.radio)->click();
    control<QPushButton>(root, "gesture_paper")->click();
    save_screen(dir + "/paper-" + suffix + ".png");
    // The index finger swings to 120 (左摆) and the ring finger to 60 (右摆).
    control<QAbstractSlider>(root, "diff_base_slider_0")
        ->triggerAction(QAbstractSlider::SliderToMaximum);
    control<QAbstractSlider>(root, "diff_base_slider_2")
        ->triggerAction(QAbstractSlider::SliderToMinimum);
    save_screen(dir + "/swing-" + suffix + ".png");
    control<QPushButton>(root, "diff_mid_btn")->click();
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return take_screenshots(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "readme_screenshots: %s\n", e.what());
    return 1;
  }
}
